// Screenshots of the typical case on a desktop and a phone-sized window, in
// the light and the dark scheme:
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
  : ['light', 'dark'].flatMap((scheme) => [
    [`desktop-${scheme}`, { width: 1400, height: 900 }, false, scheme],
    [`phone-${scheme}`, { width: 390, height: 844 }, false, scheme]]);
try {
  for (const [name, viewport, fullPage, scheme = 'light'] of shots) {
    const { page, context, problems } = await openPage(browser, server.url, { viewport, colorScheme: scheme });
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
