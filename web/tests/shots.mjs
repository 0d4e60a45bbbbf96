// Screenshots of the typical case on a desktop and a phone-sized window:
//   node tests/shots.mjs [OUTDIR]     (default build/web-shots)
// and the README's picture of the explorer (web/doc/explorer.png):
//   node tests/shots.mjs --doc
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from './harness.mjs';

const doc = process.argv[2] === '--doc';
const out = doc ? join(repo, 'web', 'doc') : process.argv[2] || join(repo, 'build', 'web-shots');
await mkdir(out, { recursive: true });
const server = await serve();
const browser = await launch();
const shots = doc
  ? [['explorer', { width: 1100, height: 860 }, false]]
  : [['desktop', { width: 1280, height: 900 }, true], ['phone', { width: 390, height: 844 }, true]];
try {
  for (const [name, viewport, fullPage] of shots) {
    const { page, context, problems } = await openPage(browser, server.url, { viewport });
    await page.evaluate(() => window.zefcalc.whenDrawn());
    await page.screenshot({ path: join(out, `${name}.png`), fullPage });
    if (problems.length) console.error(problems.join('\n'));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`shots in ${out}`);
