// Bundles the explorer into a static page:
//   node build.mjs --core CORE.js --out DIR
// CORE.js is the glue of the wasm preset's module (build/wasm/web/
// zefcalc-core.js, with zefcalc-core.wasm beside it); DIR receives
// index.html, explorer.js (the page's code, uPlot, the glue and the module's
// bytes in one script) and explorer.css. Nothing is fetched when the page
// runs.
import { build } from 'esbuild';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { areaHtml, formHtml } from './src/page.js';

const here = dirname(fileURLToPath(import.meta.url));

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}

const core = resolve(option('--core', join(here, '..', 'build', 'wasm', 'web', 'zefcalc-core.js')));
const out = resolve(option('--out', join(here, '..', 'build', 'web')));
const wasm = core.replace(/\.js$/, '.wasm');
if (!existsSync(core) || !existsSync(wasm)) {
  console.error(`build.mjs: ${core} not found; build it first: cmake --preset wasm && cmake --build --preset wasm`);
  process.exit(2);
}
await mkdir(out, { recursive: true });

await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  target: ['chrome100', 'firefox100', 'safari15'],
  alias: { 'zefcalc-core': core, 'zefcalc-core-wasm': wasm },
  loader: { '.toml': 'text', '.wasm': 'binary' },
  legalComments: 'eof',
  logLevel: 'warning',
  outfile: join(out, 'explorer.js'),
});
// The worker of the slower models' runs (src/worker.js): the glue and the
// module's bytes again, so that it too fetches nothing but itself.
await build({
  entryPoints: [join(here, 'src', 'worker.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  target: ['chrome100', 'firefox100', 'safari15'],
  alias: { 'zefcalc-core': core, 'zefcalc-core-wasm': wasm },
  loader: { '.wasm': 'binary' },
  legalComments: 'eof',
  logLevel: 'warning',
  outfile: join(out, 'explorer-worker.js'),
});
await build({
  entryPoints: [join(here, 'src', 'explorer.css')],
  bundle: true,
  minify: true,
  logLevel: 'warning',
  outfile: join(out, 'explorer.css'),
});

const template = await readFile(join(here, 'src', 'index.html'), 'utf8');
const page = template.replace('<!--FORM-->', formHtml()).replace('<!--AREA-->', areaHtml());
await writeFile(join(out, 'index.html'), page);
console.log(`build.mjs: wrote ${join(out, 'index.html')}`);
