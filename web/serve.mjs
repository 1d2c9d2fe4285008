// A static file server for the built page, on 127.0.0.1 only.
//   node web/serve.mjs DIR [PORT]     serves DIR until stopped (PORT 0: any free port)
// scripts/web.sh serve runs it; web/check.mjs starts and stops one of its own through serve().
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',  // the type WebAssembly's streaming compilation asks for
};

// Resolves with the listening server and its address once it accepts connections.
export function serve(dir, port = 0) {
  const root = resolve(dir);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
    const found = file.startsWith(root + sep) &&
      await stat(file).then((s) => s.isFile(), () => false);
    if (request.method !== 'GET' || !found) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      done({ server, address: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, port = '8080'] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node web/serve.mjs DIR [PORT]');
    process.exit(2);
  }
  serve(dir, Number(port)).then(({ address }) => {
    console.log(`Serving ${resolve(dir)} at ${address} (Ctrl-C stops it)`);
  }, (error) => {
    console.error(`kelvaron: cannot serve on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
