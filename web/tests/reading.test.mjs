// The page shows the study layer's reading as the tool's JSON gives it: the
// verdict (and no finding of the curves where the samples cannot carry
// one), and the notes under it. Headless Chromium against the native
// zefcalc, as in explorer.test.mjs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from './harness.mjs';
import { cli } from './native.mjs';
import { unitText } from '../src/format.js';

const example = join(repo, 'examples', 'typical_si_inlet.toml');

// The tool's reading of the example with `sets` by `model`.
function toolReading(model, sets) {
  const args = ['sweep', example, '--model', model, '--format', 'json'];
  for (const s of sets) args.push('--set', s);
  const r = spawnSync(cli, args, { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout).reading;
}

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The thin sweep (2 samples, 10 and 1010 m^2) carries no verdict; with a
// river the larger peak reads otherwise, and some areas cannot carry it.
const cases = [
  { name: 'thin sweep', model: 'linear', fields: { areaScale: '10000' }, resolved: false },
  { name: 'river', model: 'nonlinear', fields: { riverFlow: '50' }, resolved: true },
  // examples/last_crossing_unstable.toml: its stable equilibrium is a jump
  // of the library's peak curve across the equilibrium velocity.
  {
    name: 'jump of the peak',
    model: 'linear',
    fields: { tideAmp: '0.2', tideAmp2: '1', areaScale: '5', perimeter: '20', channelLength: '3000', bayArea: '1e6' },
    resolved: true,
  },
];

for (const c of cases) {
  test(`the page shows the tool's reading and its notes: ${c.name}`, async () => {
    const want = toolReading(c.model, Object.entries(c.fields).map(([k, v]) => `${k}=${v}`));
    assert.equal(want.resolved, c.resolved);
    const { page, context } = await openPage(browser, server.url);
    await page.evaluate(() => window.zefcalc.whenDrawn());
    if (c.model !== 'linear') {
      await page.selectOption('#model', c.model);
      await page.evaluate(() => window.zefcalc.whenDrawn());
    }
    for (const [k, v] of Object.entries(c.fields)) {
      await page.fill(`#f-${k}`, v);
      await page.evaluate(() => window.zefcalc.whenDrawn());
    }
    const reading = (await page.textContent('#reading')).trim();
    assert.equal(reading, `Reading: ${unitText(want.verdict)}.`);
    assert.equal(await page.$eval('#reading', (e) => e.classList.contains('unresolved')), !c.resolved);
    const notes = await page.$$eval('#reading-notes li', (li) => li.map((l) => l.textContent));
    const wantNotes = [...(want.river ? [want.river] : []), ...want.notes];
    assert.deepEqual(notes, wantNotes.map((n) => `Note: ${unitText(n)}.`));
    if (c.name === 'river') assert.equal(notes.length, 2);
    if (c.name === 'jump of the peak') {
      assert.match(notes[0], /jumps across the equilibrium velocity at 24\.16 m²/);
      const kinds = await page.$$eval('#equilibria tbody td:nth-child(4)', (td) => td.map((d) => d.textContent));
      assert.deepEqual(kinds.slice(0, 2), ['unstable', 'stable (the peak jumps across it)']);
      assert.ok(kinds[2].startsWith('unstable ('), kinds[2]);
    }
    await context.close();
  });
}
