// Screenshots of the typical case on a desktop and a phone-sized window:
//   node tests/shots.mjs [OUTDIR]     (default build/web-shots)
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from './harness.mjs';

const out = process.argv[2] || join(repo, 'build', 'web-shots');
await mkdir(out, { recursive: true });
const server = await serve();
const browser = await launch();
try {
  for (const [name, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
    const { page, context, problems } = await openPage(browser, server.url, { viewport });
    await page.evaluate(() => window.zefcalc.whenDrawn());
    await page.screenshot({ path: join(out, `${name}.png`), fullPage: true });
    if (problems.length) console.error(problems.join('\n'));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`shots in ${out}`);
