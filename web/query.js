// The page's query as the demo's command line, in one place: index.html loads this file, and
// scripts/web-test.sh runs it with node (`node web/query.js 'w=320&h=240'` prints the arguments,
// one a line) to give the native demo the same command line. w, h and t become -wN, -hN and -tN;
// frames, dt, view and water become --frames=N, --dt=MS, --view=NAME and --water=N, in the
// query's order, so the demo applies its own rules to them. Other names are ignored.
'use strict';

const QUERY_OPTIONS = { w: '-w', h: '-h', t: '-t', frames: '--frames=', dt: '--dt=',
                        view: '--view=', water: '--water=' };

function queryArguments(query) {
  const args = [];
  for (const [name, value] of new URLSearchParams(query)) {
    if (Object.hasOwn(QUERY_OPTIONS, name)) args.push(QUERY_OPTIONS[name] + value);
  }
  return args;
}

if (typeof module !== 'undefined' && require.main === module) {
  for (const arg of queryArguments(process.argv[2] ?? '')) console.log(arg);
}
