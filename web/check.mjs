// Runs the built page in headless Chromium, served from 127.0.0.1 by a server of its own, and
// checks it against the native demo:
//   node web/check.mjs DIR (picture QUERY EXPECTED.png | refusal QUERY EXPECTED.txt |
//                           quit QUERY Escape|button | hold QUERY KEY) ...
// picture: the page with QUERY (frames given) must end with the title "done" and a canvas equal
// to the PNG (8-bit RGB, as the native --screenshot writes it) pixel for pixel; its average
// frame rate is printed. refusal: the page must not start the demo and must show exactly the
// lines of the text file (what the native demo printed for the same options). quit: the running
// demo must end by the Escape key or the on-screen quit button and show its average frame rate
// and the end's message in sight in a window of 1024 x 768, in place of the canvas, with the
// frame rate gone.
// hold: with the intro ended (the flat view), touching and holding the press-and-hold button of
// KEY (Tilt down: ArrowDown) must tilt the view into perspective, whose bottom row is black.
// Exits 1 when a check fails. CHROMIUM names the browser (default: chromium).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

import { serve } from './serve.mjs';

const PAGE_SECONDS = 120;  // a run that takes longer has hung

// --- PNG: the 8-bit RGB, non-interlaced images libpng's simplified writer makes ---

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Returns { width, height, rgb } with rgb packed row after row.
function readPng(path) {
  const data = readFileSync(path);
  if (!data.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))) {
    throw new Error(`${path} is not a PNG`);
  }
  let width = 0, height = 0;
  const compressed = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) {
        throw new Error(`${path}: only 8-bit RGB without interlacing is read`);
      }
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let x = 0; x < stride; x++) {
      const left = x >= 3 ? rgb[out + x - 3] : 0;
      const up = y > 0 ? rgb[out - stride + x] : 0;
      const corner = x >= 3 && y > 0 ? rgb[out - stride + x - 3] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, corner)][filter];
      rgb[out + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width, height, rgb };
}

// --- Chromium through its DevTools protocol on a pipe (file descriptors 3 and 4) ---

class Chromium {
  constructor() {
    this.profile = mkdtempSync(join(tmpdir(), 'kelvaron-chromium-'));
    const flags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
      '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', `--user-data-dir=${this.profile}`, '--remote-debugging-pipe',
      // Animation frames as fast as the page draws them, not at the display's rate, so that
      // the frame rate measures the demo.
      '--disable-frame-rate-limit', '--disable-gpu-vsync', 'about:blank'];
    this.process = spawn(process.env.CHROMIUM || 'chromium', flags,
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.errors = '';
    this.process.stdio[2].on('data', (chunk) => { this.errors += chunk; });
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let pending = '';
    this.process.stdio[4].on('data', (chunk) => {
      const parts = (pending + chunk).split('\0');
      pending = parts.pop();
      for (const part of parts) this.receive(JSON.parse(part));
    });
    this.exited = new Promise((done) => this.process.on('exit', done));
    this.process.on('error', (error) => {
      for (const { fail } of this.waiting.values()) fail(error);
    });
  }

  receive(message) {
    if (message.id === undefined) {
      for (const listener of this.listeners) listener(message);
      return;
    }
    const call = this.waiting.get(message.id);
    this.waiting.delete(message.id);
    if (message.error) call.fail(new Error(`${call.method}: ${message.error.message}`));
    else call.done(message.result);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.process.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((done, fail) => this.waiting.set(id, { method, done, fail }));
  }

  // A new tab showing url; evaluate(expression) runs in it and gives the value.
  async open(url) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const exceptions = [];
    this.listeners.push((message) => {
      if (message.sessionId === sessionId && message.method === 'Runtime.exceptionThrown') {
        exceptions.push(message.params.exceptionDetails.exception?.description ??
                        message.params.exceptionDetails.text);
      }
    });
    await this.send('Runtime.enable', {}, sessionId);
    await this.send('Page.navigate', { url }, sessionId);
    return {
      exceptions,
      send: (method, params) => this.send(method, params, sessionId),
      evaluate: async (expression) => {
        const { result, exceptionDetails } = await this.send('Runtime.evaluate',
          { expression, returnByValue: true, awaitPromise: true }, sessionId);
        if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
        return result.value;
      },
      close: () => this.send('Target.closeTarget', { targetId }),
    };
  }

  async close() {
    await this.send('Browser.close').catch(() => {});
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// --- The checks ---

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Waits until the page's state (an expression) is one of the wanted values.
async function waitFor(tab, expression, wanted) {
  const end = Date.now() + PAGE_SECONDS * 1000;
  for (;;) {
    const state = await tab.evaluate(expression);
    if (wanted.includes(state)) return state;
    if (tab.exceptions.length > 0) throw new Error(`the page failed: ${tab.exceptions.join('; ')}`);
    if (Date.now() > end) throw new Error(`the page is still "${state}" after ${PAGE_SECONDS} s`);
    await sleep(50);
  }
}

const state = `document.title === 'done' ? 'done' :
  document.body?.classList.contains('refused') ? 'refused' : 'running'`;
const logText = `document.getElementById('log').textContent`;
// The frame rate appears once the demo has run for half a second.
const framesShown = `(document.getElementById('fps')?.textContent ?? '') === '' ? 'starting' :
  'running'`;
// The canvas as RGBA bytes in base64.
const canvasPixels = `(() => {
  const canvas = document.getElementById('canvas');
  const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
})()`;

// Null when the canvas equals the picture, else what differs.
function compare(canvas, picture) {
  if (canvas.width !== picture.width || canvas.height !== picture.height) {
    return `canvas ${canvas.width} x ${canvas.height}, native ${picture.width} x ${picture.height}`;
  }
  const rgba = Buffer.from(canvas.rgba, 'base64');
  let differing = 0, first = null;
  for (let k = 0; k < canvas.width * canvas.height; k++) {
    const a = rgba.subarray(k * 4, k * 4 + 3), b = picture.rgb.subarray(k * 3, k * 3 + 3);
    if (!a.equals(b) || rgba[k * 4 + 3] !== 255) {
      differing++;
      first ??= `(${k % canvas.width}, ${Math.floor(k / canvas.width)}): canvas ` +
                `${[...rgba.subarray(k * 4, k * 4 + 4)]} (RGBA), native ${[...b]}`;
    }
  }
  return differing === 0 ? null : `${differing} pixels differ, the first at ${first}`;
}

async function checkPicture(tab, query, png) {
  if ((await waitFor(tab, state, ['done', 'refused'])) === 'refused') {
    return `the demo did not start: ${await tab.evaluate(logText)}`;
  }
  const difference = compare(await tab.evaluate(canvasPixels), readPng(png));
  const average = (await tab.evaluate(logText)).match(/Average fps: .*/)?.[0] ?? 'no average';
  console.log(`${query}: ${difference ?? 'the canvas equals the native screenshot'}; ${average}`);
  return difference;
}

async function checkRefusal(tab, query, expectedFile) {
  if ((await waitFor(tab, state, ['done', 'refused'])) === 'done') return 'the demo ran';
  const shown = (await tab.evaluate(logText)).trimEnd();
  const expected = readFileSync(expectedFile, 'utf8').trimEnd();
  console.log(`${query}: refused with ${JSON.stringify(shown)}`);
  return shown === expected ? null : `the page shows ${JSON.stringify(shown)}, ` +
                                     `the command line ${JSON.stringify(expected)}`;
}

// The page once the demo has ended: the frame rate, whether the canvas shows, the log's text and
// where its bottom lies against the window's height.
const afterTheEnd = `(() => {
  const log = document.getElementById('log');
  return { fps: document.getElementById('fps').textContent, text: log.textContent,
           screen: getComputedStyle(document.getElementById('screen')).display,
           bottom: log.getBoundingClientRect().bottom, height: window.innerHeight };
})()`;

// The running demo ends by the Escape key or by the on-screen quit button, in a window of
// 1024 x 768. The page then shows the average frame rate and the end's message in sight, where
// the canvas was, and no frame rate any more.
async function checkQuit(tab, query, how) {
  await tab.send('Emulation.setDeviceMetricsOverride',
                 { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  await waitFor(tab, framesShown, ['running']);
  if (how === 'Escape') {
    const key = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 };
    await tab.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await sleep(200);  // held over a few frames, as a hand holds it
    await tab.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  } else {
    await tab.evaluate(`document.querySelector('#buttons [data-button="9"]').click()`);
  }
  await waitFor(tab, `/Average fps: .*/.test(${logText}) ? 'ended' : 'running'`, ['ended']);
  const after = await tab.evaluate(afterTheEnd);
  if (after.fps !== '') return `the frame rate still shows "${after.fps}"`;
  if (after.screen !== 'none') return 'the canvas still shows';
  if (!after.text.includes('The demo has ended') || after.bottom > after.height) {
    return `the end's message is not in sight: the log ends at ${after.bottom} of ${after.height}`;
  }
  console.log(`${query}: ${how} ended the demo: ${after.text.match(/Average fps: .*/)[0]}; ` +
              'the message in sight where the canvas was');
  return null;
}

// Whether the canvas's bottom row is all black, as the perspective view draws it: the landscape's
// front face. The flat view shows the lit ground there.
const bottomRowBlack = `(() => {
  const canvas = document.getElementById('canvas');
  const row = canvas.getContext('2d').getImageData(0, canvas.height - 1, canvas.width, 1).data;
  for (let at = 0; at < row.length; at += 4) {
    if (row[at] !== 0 || row[at + 1] !== 0 || row[at + 2] !== 0) return 'lit';
  }
  return 'black';
})()`;

// A touch on the press-and-hold button for key, held for ms milliseconds.
async function touchAndHold(tab, key, ms) {
  const centre = await tab.evaluate(`(() => {
    const box = document.querySelector('#holds [data-key="${key}"]').getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  })()`);
  await tab.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  await tab.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [centre] });
  await sleep(ms);
  await tab.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The intro ended by its on-screen button shows the flat view; a held Tilt down button then
// lowers the tilt below 90 degrees for as long as it is held, into the perspective view.
async function checkHold(tab, query, key) {
  await waitFor(tab, framesShown, ['running']);
  await tab.evaluate(`document.querySelector('#buttons [data-button="11"]').click()`);
  if ((await waitFor(tab, bottomRowBlack, ['lit'])) !== 'lit') return 'no flat view';
  await touchAndHold(tab, key, 500);
  await waitFor(tab, bottomRowBlack, ['black']);
  console.log(`${query}: holding the ${key} button tilted the view into perspective`);
  return null;
}

const checks = { picture: checkPicture, refusal: checkRefusal, quit: checkQuit, hold: checkHold };
const [dir, ...cases] = process.argv.slice(2);
if (!dir || cases.length === 0 || cases.length % 3 !== 0 ||
    cases.some((kind, k) => k % 3 === 0 && !Object.hasOwn(checks, kind))) {
  console.error('usage: node web/check.mjs DIR (picture QUERY EXPECTED.png | ' +
                'refusal QUERY EXPECTED.txt | quit QUERY Escape|button | hold QUERY KEY)...');
  process.exit(2);
}
const { server, address } = await serve(dir);
const browser = new Chromium();
let failures = 0;
try {
  for (let k = 0; k < cases.length; k += 3) {
    const [kind, query, expected] = cases.slice(k, k + 3);
    const tab = await browser.open(`${address}index.html?${query}`);
    const failure = await checks[kind](tab, query, expected).catch((error) => error.message);
    if (failure) {
      console.log(`${query}: FAILED: ${failure}`);
      failures++;
    }
    await tab.close();
  }
} catch (error) {
  console.log(`the browser failed: ${error.message}\n${browser.errors}`);
  failures++;
} finally {
  await browser.close();
  server.close();
}
console.log(`${cases.length / 3 - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
