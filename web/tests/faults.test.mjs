// The explorer's faults a class met in its first minutes, each mended and
// held here; and the page's other models and systems of inlets against the
// native tool. Headless Chromium against the native zefcalc, as in
// explorer.test.mjs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from './harness.mjs';
import { cli, compare, native, nativeRefusal, toml, writeCase } from './native.mjs';

const typicalSi = {
  unitSystem: 'SI', relationSet: 0, tideAmp: 0.5, tideAmp2: 0.05, period: 44712, areaScale: 100,
  perimeter: 50, channelLength: 500, manningN: 0.03, lossEntry: 0.1, lossExit: 1.0, bayArea: 5e6,
};
const caseKeys = ['tideAmp', 'tideAmp2', 'period', 'areaScale', 'perimeter', 'channelLength', 'manningN',
  'lossEntry', 'lossExit', 'bayArea'];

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

async function open(options, hash = '') {
  const p = await openPage(browser, server.url + hash, options);
  await p.page.evaluate(() => window.zefcalc.whenDrawn());
  return p;
}
const drawn = (page) => page.evaluate(() => window.zefcalc.whenDrawn());

async function fields(page) {
  return page.evaluate((keys) => {
    const v = (id) => document.getElementById(id).value;
    const o = { unitSystem: v('f-unitSystem'), relation: v('f-relation'), area: v('f-area') };
    for (const k of [...keys, 'prismCoef', 'prismExp']) o[k] = v(`f-${k}`);
    return o;
  }, caseKeys);
}
const numbersOf = (f, keys = caseKeys) => Object.fromEntries(keys.map((k) => [k, Number(f[k])]));
const shownAreas = (page) => page.$$eval('#equilibria tbody tr', (rows) =>
  rows.filter((r) => r.cells.length === 4).map((r) => Number(r.cells[1].dataset.value)));
const text = (page, sel) => page.textContent(sel);
// The tool's equilibrium area as its tables give it (refined where found).
const toolArea = (e) => (Number.isFinite(e.refinedArea) ? e.refinedArea : e.area);

async function typeInto(page, key, value) {
  await page.fill(`#f-${key}`, value);
  await drawn(page);
}

// Loads a file through the page's file field; resolves once the page has
// read it (its notice names the file) and drawn what it gives.
async function loadFile(page, name, data) {
  await page.setInputFiles('#load-file', { name, mimeType: 'text/plain', buffer: Buffer.from(data) });
  await page.waitForFunction((n) => document.getElementById('notice').textContent.includes(n), name);
  await drawn(page);
}

// A download the click offers, or null when none comes within `ms`.
async function downloadOf(page, id, ms = 700) {
  const [d] = await Promise.all([page.waitForEvent('download', { timeout: ms }).catch(() => null), page.click(id)]);
  return d;
}

describe('the explorer\'s faults, mended', () => {
  test('the example list loads on Enter or a click, not while arrows browse it', async () => {
    const { page, context } = await open();
    await page.fill('#f-manningN', '0.031');
    await drawn(page);
    await page.focus('#example');
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
    await drawn(page);
    // Browsed to the third example without loading any: the case is kept.
    assert.equal(await page.inputValue('#example'), 'four');
    assert.equal(await page.inputValue('#f-manningN'), '0.031');
    assert.match(await text(page, '#notice'), /Four equilibria.*press Enter to load it/);
    await page.keyboard.press('Enter');
    await drawn(page);
    assert.match(await text(page, '#notice'), /^Loaded four_equilibria\.toml/);
    assert.equal((await shownAreas(page)).length, 4);
    // A choice made in the list (as a click on an option makes it) loads.
    await page.selectOption('#example', 'si');
    await drawn(page);
    assert.deepEqual(numbersOf(await fields(page)), numbersOf(typicalSi));
    await context.close();
  });

  test('a double click zooms out without moving the chosen area', async () => {
    const { page, context } = await open();
    await page.selectOption('#example', 'four');
    await drawn(page);
    await page.fill('#f-area', '38.291');
    await drawn(page);
    const fate = await text(page, '#fate');
    const over = page.locator('#diagram .u-over');
    await over.scrollIntoViewIfNeeded();
    const box = await over.boundingBox();
    // Zoom in, then a double click far from 38.291 zooms out again.
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await drawn(page);
    assert.equal(await page.isVisible('#unzoom'), true);
    await page.mouse.dblclick(box.x + box.width * 0.1, box.y + box.height / 2);
    await drawn(page);
    assert.equal(await page.isHidden('#unzoom'), true);
    assert.equal(await page.inputValue('#f-area'), '38.291');
    assert.equal(await text(page, '#fate'), fate);
    await context.close();
  });

  test('the diagram zooms by keyboard too, about the chosen area', async () => {
    const { page, context } = await open();
    await page.focus('#diagram');
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await drawn(page);
    assert.equal(await page.isVisible('#unzoom'), true);
    const svg = (await (await downloadOf(page, '#svg', 5000)).path());
    const [, from, to] = readFileSync(svg, 'utf8').match(/areas ([\d.]+) to ([\d.]+) m²/);
    // A quarter of the decades in view, the chosen 269.97 m² in their middle
    // (the SVG's figures to four digits).
    assert.ok(Math.abs(Math.sqrt(from * to) / 269.97 - 1) < 2e-3, `${from} to ${to}`);
    assert.ok(Math.log10(to / from) < 0.3 * Math.log10(876.6 / 0.0983), `${from} to ${to}`);
    await page.focus('#diagram');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('0');
    await drawn(page);
    assert.equal(await page.isHidden('#unzoom'), true);
    assert.equal(await page.inputValue('#f-area'), '269.97');
    await context.close();
  });

  test('text the checks refuse (hex, binary, octal literals) is used nowhere', async () => {
    const { page, context } = await open();
    for (const literal of ['0x10', '0b101', '0o17']) {
      await typeInto(page, 'area', literal);
      assert.equal(await text(page, '#e-area'), `area: not a number: "${literal}"`);
      assert.equal(await text(page, '#fate'), '', `${literal}: no fate of a refused area`);
      assert.equal(await page.getAttribute('#s-area', 'aria-valuetext'), `${literal} m²`);
      await typeInto(page, 'perimeter', literal);
      assert.equal(await text(page, '#e-perimeter'), `perimeter: not a number: "${literal}"`);
      assert.ok(await page.evaluate(() => document.body.classList.contains('stale')));
      // Kept as typed through a unit switch, and said so.
      await page.selectOption('#f-unitSystem', 'English');
      await drawn(page);
      assert.equal(await page.inputValue('#f-perimeter'), literal);
      assert.equal(await page.inputValue('#f-area'), literal);
      assert.match(await text(page, '#notice'), /Kept as typed, being refused: perimeter, area\./);
      await page.selectOption('#f-unitSystem', 'SI');
      await typeInto(page, 'perimeter', '50');
    }
    // The tool refuses the same text given on its command line.
    const r = spawnSync(cli, ['section', join(repo, 'examples', 'typical_si_section.toml'), '--set', 'area=0x10'], { encoding: 'utf8' });
    assert.equal(r.status, 2);
    assert.match(r.stderr, /area: not a number: "0x10"/);
    await context.close();
  });

  test('a partial link fills the rest from the default case and says what it set; a refused value is said', async () => {
    let { page, context } = await open(undefined, '#tideAmp=0.6');
    const f = await fields(page);
    assert.deepEqual(numbersOf(f), numbersOf({ ...typicalSi, tideAmp: 0.6 }));
    assert.equal(await page.isHidden('#problems'), true);
    assert.match(await text(page, '#notice'), /^The link set tideAmp; unitSystem, relationSet, tideAmp2, .* are the default case’s \(typical_si_inlet\.toml\)\./);
    const n = native('sweep', { ...typicalSi, tideAmp: 0.6 });
    (await shownAreas(page)).forEach((a, i) => assert.ok(Math.abs(a / toolArea(n.equilibria[i]) - 1) < 1e-9, `${a}`));
    assert.equal((await shownAreas(page)).length, n.equilibria.length);
    await context.close();

    ({ page, context } = await open(undefined, '#unitSystem=banana'));
    assert.equal(await page.inputValue('#f-unitSystem'), 'SI');
    assert.deepEqual(numbersOf(await fields(page)), numbersOf(typicalSi));
    assert.match(await text(page, '#notice'), /The link’s unitSystem was refused \(unitSystem: .*banana.*\); the page uses SI\./);
    await context.close();

    ({ page, context } = await open(undefined, '#unitSystem=English&period=50000'));
    assert.equal(await page.inputValue('#f-unitSystem'), 'English');
    assert.equal(await page.inputValue('#f-tideAmp'), '1.64');
    assert.equal(await page.inputValue('#f-period'), '50000');
    assert.match(await text(page, '#notice'), /^The link set unitSystem, period; .*typical_english_inlet\.toml/);
    await context.close();
  });

  test('a case file with keys the model does not take opens with a model that takes them, or is refused in the tool\'s words', async () => {
    const { page, context } = await open();
    // A river flow: the nonlinear model takes it, and is chosen.
    await loadFile(page, 'river.toml', `${toml(typicalSi)}riverFlow = 20\n`);
    assert.equal(await page.inputValue('#model'), 'nonlinear');
    assert.equal(await page.inputValue('#f-riverFlow'), '20');
    assert.match(await text(page, '#notice'), /^Loaded river\.toml\. The nonlinear model is chosen for it: the linear model: riverFlow/);
    // Keys that no model takes: refused as the tool refuses them.
    await page.selectOption('#model', 'linear');
    await drawn(page);
    const before = await fields(page);
    const body = `${toml(typicalSi)}riverFlow = -1\n`;
    const path = writeCase(body);
    const tool = nativeRefusal('sweep', path);
    assert.equal(tool.status, 2);
    await loadFile(page, 'bad-river.toml', body);
    assert.deepEqual(await page.$$eval('#problems p', (ps) => ps.map((p) => p.textContent)),
      tool.messages.map((m) => m.split(path).join('bad-river.toml')));
    assert.deepEqual(await fields(page), before);
    // A value beyond the nonlinear model's bounds: refused as the tool
    // refuses it under that model, not opened with another model.
    await page.selectOption('#model', 'nonlinear');
    await drawn(page);
    const kept = await fields(page);
    const tall = `${toml({ ...typicalSi, tideAmp: 200 })}`;
    const tallPath = writeCase(tall);
    const refusal = nativeRefusal('sweep', tallPath, '--model', 'nonlinear');
    assert.equal(refusal.status, 2);
    assert.doesNotMatch(refusal.messages.join('\n'), /--model/);
    await loadFile(page, 'tall.toml', tall);
    assert.equal(await page.inputValue('#model'), 'nonlinear');
    assert.deepEqual(await page.$$eval('#problems p', (ps) => ps.map((p) => p.textContent)),
      refusal.messages.map((m) => m.split(tallPath).join('tall.toml')));
    assert.deepEqual(await fields(page), kept);
    await context.close();
  });

  test('the PNG and SVG exports refuse while an input is refused', async () => {
    const { page, context } = await open();
    for (const [key, bad, good] of [['manningN', '-1', '0.03'], ['area', '0x10', '269.97']]) {
      await typeInto(page, key, bad);
      for (const id of ['#png', '#svg']) {
        assert.equal(await downloadOf(page, id), null, `${id} with ${key} = ${bad}`);
        assert.match(await text(page, '#notice'), /^The diagram was not exported: some inputs are refused/);
      }
      await typeInto(page, key, good);
    }
    assert.notEqual(await downloadOf(page, '#svg', 5000), null);
    await context.close();
  });

  test('unit switches round-trip exactly and convert a custom relation\'s c with its m', async () => {
    const { page, context } = await open();
    const start = await fields(page);
    await page.selectOption('#f-unitSystem', 'English');
    await drawn(page);
    assert.equal(await page.inputValue('#f-areaScale'), '1076.39');
    assert.match(await text(page, '#notice'), /^Switched to English units: tideAmp, tideAmp2, areaScale, perimeter, channelLength, bayArea, area converted .* Kept: period, manningN, lossEntry, lossExit \(the same in both systems\)\.$/);
    await page.selectOption('#f-unitSystem', 'SI');
    await drawn(page);
    assert.deepEqual(await fields(page), start);

    // A = c·Pᵐ in the case's units: c in feet is c in metres times
    // 0.3048^(3m − 2), which keeps the inlet's equilibria where they were
    // (the library's English constants aside).
    await page.selectOption('#f-relation', 'custom');
    await page.fill('#f-prismCoef', '5e-5');
    await typeInto(page, 'prismExp', '1');
    const si = await shownAreas(page);
    await page.selectOption('#f-unitSystem', 'English');
    await drawn(page);
    assert.equal(await page.inputValue('#f-prismCoef'), String(Number((5e-5 * 0.3048).toPrecision(6))));
    const english = (await shownAreas(page)).map((a) => a * 0.3048 * 0.3048);
    assert.equal(english.length, si.length);
    english.forEach((a, i) => assert.ok(Math.abs(a / si[i] - 1) < 0.01, `${a} m² in feet against ${si[i]} m²`));
    await page.selectOption('#f-unitSystem', 'SI');
    await drawn(page);
    assert.equal(await page.inputValue('#f-prismCoef'), '5e-5');
    await context.close();
  });

  test('loading a file replaces the whole case, the area scale too', async () => {
    const { page, context } = await open();
    await typeInto(page, 'areaScale', '3');
    const section = readFileSync(join(repo, 'examples', 'typical_si_section.toml'), 'utf8');
    await loadFile(page, 'section.toml', section);
    assert.equal(await page.inputValue('#f-areaScale'), '100');
    assert.match(await text(page, '#notice'), /area scale, which a section case has not, is the default case’s 100 m²/);
    // An area the default sweep does not reach: the area scale is the area.
    await loadFile(page, 'big.toml', section.replace(/^area = .*$/m, 'area = 5000'));
    assert.equal(await page.inputValue('#f-areaScale'), '5000');
    assert.equal(await page.inputValue('#f-area'), '5000');
    // A sweep of areaScale 5000 has three samples, too few to show the
    // curves: no verdict, so no fate, and a smaller areaScale that does.
    assert.equal(await text(page, '#fate'), '');
    assert.match(await text(page, '#reading'), /no verdict\. Sweep again with a smaller areaScale/);
    await context.close();
  });

  test('a refused file clears the notice of the last one; 30,000 unknown keys are not 30,000 lines', async () => {
    const { page, context } = await open();
    const good = readFileSync(join(repo, 'examples', 'four_equilibria.toml'));
    await loadFile(page, 'four.toml', good);
    assert.match(await text(page, '#notice'), /^Loaded four\.toml/);
    const many = toml(typicalSi) + Array.from({ length: 30000 }, (_, i) => `unknown${i} = 1`).join('\n');
    await loadFile(page, 'many.toml', many);
    assert.equal(await text(page, '#notice'), 'many.toml was not loaded; the inputs are as they were.');
    const lines = await page.$$eval('#problems p', (ps) => ps.map((p) => p.textContent));
    assert.equal(lines.length, 21);
    assert.equal(lines[0], 'many.toml:13: unknown0: unknown key');
    assert.equal(lines[20], '… and 29980 more problems (the first 20 are listed).');
    await context.close();
  });

  test('a legend entry hides its curve and shows it again, by click or keyboard', async () => {
    const { page, context } = await open();
    const entry = page.locator('#diagram .u-legend .u-series').nth(1);
    assert.equal(await entry.getAttribute('aria-pressed'), 'true');
    await entry.click();
    assert.equal(await entry.getAttribute('aria-pressed'), 'false');
    await entry.click();
    assert.equal(await entry.getAttribute('aria-pressed'), 'true');
    await entry.focus();
    await page.keyboard.press('Enter');
    assert.equal(await entry.getAttribute('aria-pressed'), 'false');
    await page.keyboard.press(' ');
    assert.equal(await entry.getAttribute('aria-pressed'), 'true');
    assert.doesNotMatch(await entry.getAttribute('class'), /u-off/);
    await context.close();
  });

  test('the diagram stays in view while the lowest sliders move, on a wide screen and on a phone', async () => {
    for (const viewport of [{ width: 1400, height: 900 }, { width: 360, height: 740 }]) {
      const { page, context } = await open({ viewport });
      for (const key of ['lossExit', 'bayArea']) {
        await page.focus(`#s-${key}`);
        await page.keyboard.press('ArrowLeft');
        await drawn(page);
        const [chart, slider] = await page.evaluate((k) => [document.querySelector('#diagram canvas'), document.getElementById(`s-${k}`)]
          .map((el) => { const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; }), key);
        assert.ok(chart.top >= 0 && chart.bottom <= viewport.height, `${viewport.width} px, ${key}: diagram at ${chart.top} to ${chart.bottom}`);
        assert.ok(slider.top >= chart.bottom || slider.bottom <= chart.top, `${viewport.width} px: the slider is not under the diagram`);
      }
      // A field's error in view beside it, with the diagram.
      await page.focus('#f-manningN');
      await page.fill('#f-manningN', '-1');
      await drawn(page);
      const error = await page.evaluate(() => document.getElementById('e-manningN').getBoundingClientRect().bottom);
      assert.ok(error <= viewport.height, `${viewport.width} px: error at ${error}`);
      await context.close();
    }
  });

  test('the tide summary gives the flood and the ebb peak, the study layer\'s', async () => {
    const { page, context } = await open();
    await typeInto(page, 'area', '38.29');
    const { areaScale, ...rest } = typicalSi;
    const n = native('section', { ...rest, area: 38.29 });
    const summary = await text(page, '#tides-summary');
    const g = (v) => Number(v.toPrecision(6)).toString();
    assert.match(summary, new RegExp(`flood peak velocity \\(into the bay, the diagram's curve\\) ${g(n.floodPeakVel)} m/s, ebb peak velocity \\(out of it\\) ${g(n.ebbPeakVel)} m/s`));
    assert.ok(n.ebbPeakVel > n.floodPeakVel);
    await context.close();
  });
});

// The nonlinear model iterates to its periodic state (Newton corrections
// to 1e-10 of the dimensionless state, the integrator at 1e-10 a step:
// nonlinear/solver_options.h), which leaves every figure converged to 1e-8
// of its scale (nonlinear/README.md, checked there by tightening every
// tolerance a hundredfold). The page's build and the tool's run that
// iteration with different math libraries (musl's sin and pow, glibc's),
// whose last bits may flip a step of the integrator or of Newton's method,
// so the two answers may differ by as much as that convergence leaves open
// and no more: each figure within 1e-8 of its scale. The scale is the
// figure's own size for a peak, an amplitude, a prism or a per-step figure
// of a sweep; for a sample of the tides or the velocity (which pass through
// zero, where a relative difference means nothing) the largest of its
// series; the tide's period for the lag of high water; the bay's range for
// its mean level and the largest velocity for the mean velocity (both zero
// to that accuracy without a river).
const NonlinearConverged = 1e-8;
const tideSeries = new Set(['timeAxis', 'seaTide', 'bayTide', 'velocity']);

// The largest difference of two nonlinear answers in units of each
// figure's scale (as above), and the figures beyond `tol` of theirs.
function convergedProblems(mine, theirs, tol) {
  const out = { worst: 0, where: '', problems: [] };
  const walk = (x, y, path, scale) => {
    if (typeof x === 'number' && typeof y === 'number') {
      const s = scale ?? Math.max(Math.abs(x), Math.abs(y));
      const d = x === y ? 0 : Math.abs(x - y) / s;
      if (d > out.worst) Object.assign(out, { worst: d, where: path });
      if (!(d <= tol)) out.problems.push(`${path}: ${x} vs ${y} (${d} of its scale ${s})`);
      return;
    }
    if (Array.isArray(x) && Array.isArray(y) && x.length === y.length) {
      y.forEach((v, i) => walk(x[i], v, `${path}[${i}]`, scale));
      return;
    }
    if (x && y && typeof x === 'object' && typeof y === 'object' && !Array.isArray(x) && !Array.isArray(y)) {
      if (Object.keys(x).join() !== Object.keys(y).join()) {
        out.problems.push(`${path}: keys ${Object.keys(x)} vs ${Object.keys(y)}`);
        return;
      }
      // (A sweep's crossing has its figures in an object of their own,
      // its series beside it.)
      const largest = (k) => Math.max(...(Array.isArray(y[k]) ? y[k] : theirs[k]).map(Math.abs));
      for (const k of Object.keys(y)) {
        let s = null;
        if (tideSeries.has(k) && Array.isArray(y[k])) s = largest(k);
        else if (k === 'lagHighWater') s = theirs.inputs.period / 3600;
        else if (k === 'meanBayLevel') s = y.bayRange;
        else if (k === 'meanVelocity') s = largest('velocity');
        walk(x[k], y[k], `${path}.${k}`, s);
      }
      return;
    }
    if (x !== y) out.problems.push(`${path}: ${JSON.stringify(x)} vs ${JSON.stringify(y)}`);
  };
  walk(mine, theirs, '$', null);
  return out;
}

// A system's eigenvalues, page against tool: each difference over the
// equilibrium's largest finite |λ| (a closed inlet that reopens has an
// infinite one, re null, which must be the same).
function eigenvalueDifferences(mine, theirs) {
  return theirs.equilibria.flatMap((e, i) => {
    const finite = e.eigenvalues.filter((l) => l.re !== null);
    const scale = Math.max(...finite.map((l) => Math.hypot(l.re, l.im)));
    return e.eigenvalues.map((l, j) => {
      const m = mine.equilibria[i]?.eigenvalues[j];
      if (!m) return { at: `${i + 1}.${j + 1}`, d: Infinity };
      if (l.re === null || m.re === null) return { at: `${i + 1}.${j + 1}`, d: l.re === m.re ? 0 : Infinity };
      return { at: `${i + 1}.${j + 1}`, d: Math.hypot(l.re - m.re, l.im - m.im) / scale, l, m };
    });
  });
}
const eigenvalueWorst = (mine, theirs) => Math.max(0, ...eigenvalueDifferences(mine, theirs).map((x) => x.d));
const eigenvalueProblems = (mine, theirs, tol) => eigenvalueDifferences(mine, theirs)
  .filter((x) => !(x.d <= tol)).map((x) => `equilibrium ${x.at}: ${JSON.stringify(x.m)} vs ${JSON.stringify(x.l)} (${x.d} of the scale)`);

describe('every model and systems of inlets, against the native tool', () => {
  // The linear models (the library's and the harmonic) to 1e-12, as
  // everywhere; the nonlinear model to what its periodic state is
  // converged to (above).
  test('window.zefcalc.sweep and section with a model and criterion agree with the tool', async (t) => {
    const { page, context } = await open();
    const { areaScale, ...rest } = typicalSi;
    const cases = [
      ['sweep', typicalSi, 'linear', 'ebb'],
      ['sweep', typicalSi, 'linear', 'max'],
      ['sweep', typicalSi, 'nonlinear', 'flood'],
      ['sweep', { ...typicalSi, riverFlow: 30, bayArea: 2e7 }, 'nonlinear', 'max'],
      ['section', { ...rest, area: 300 }, 'nonlinear', undefined],
      ['sweep', typicalSi, 'harmonic', 'flood'],
      ['sweep', { ...typicalSi, relationSet: 4, prismCoef: 5e-5, prismExp: 1 }, 'harmonic', 'ebb'],
      ['section', { ...rest, area: 150 }, 'harmonic', undefined],
    ];
    let worst = 0;
    for (const [command, inputs, model, criterion] of cases) {
      const mine = await page.evaluate(([cmd, c, o]) => window.zefcalc[cmd](c, o), [command, inputs, { model, criterion }]);
      const args = [command, writeCase(inputs), '--format', 'json', '--model', model, ...(criterion ? ['--criterion', criterion] : [])];
      const theirs = JSON.parse(execFileSync(cli, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
      // Equilibria refined on a model's continuous curves are roots found
      // to 2^-34 (6e-11) of their bracket: the solver's path, which the math
      // library's last bits steer, moves them by up to that; held to 1e-9.
      const refined = (r) => ({ ...r, equilibria: r.equilibria?.map(({ refinedArea, refinedVelocity, ...e }) => e) });
      const s = model !== 'nonlinear' ? compare(refined(mine), refined(theirs)) : convergedProblems(mine, theirs, NonlinearConverged);
      if (mine.equilibria) assert.deepEqual(compare(mine.equilibria, theirs.equilibria, 1e-9).problems, [], `${command} ${model} ${criterion}`);
      assert.deepEqual(s.problems, [], `${command} ${model} ${criterion}`);
      if (model !== 'nonlinear') worst = Math.max(worst, s.maxRel);
    }
    t.diagnostic(`linear models: largest relative difference ${worst}`);
    await context.close();
  });

  // The nonlinear section through the range of a sweep, with a river and
  // without the overtide: the tides and the velocity sample by sample
  // (they cross zero, where the relative difference of a sample is
  // meaningless: 5e-8 on the bay's tide and 2.5e-6 on the velocity were
  // seen there), every figure within the convergence of its scale.
  // Measured: 8.2e-10 of the largest velocity at worst, 6.1e-11 of the
  // bay's tide, 3e-11 on the peaks, 4e-10 of a tide on the lag.
  test('the nonlinear section agrees with the tool to what its periodic state is converged to', async (t) => {
    const { page, context } = await open();
    const { areaScale, ...rest } = typicalSi;
    let worst = { worst: 0 };
    for (const area of [30, 100, 150, 300, 800]) {
      for (const extra of [{}, { riverFlow: 10 }, { tideAmp2: 0 }]) {
        const inputs = { ...rest, ...extra, area };
        const mine = await page.evaluate((c) => window.zefcalc.section(c, { model: 'nonlinear' }), inputs);
        const theirs = JSON.parse(execFileSync(cli, ['section', writeCase(inputs), '--format', 'json', '--model', 'nonlinear'],
          { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
        const s = convergedProblems(mine, theirs, NonlinearConverged);
        assert.deepEqual(s.problems, [], `area ${area} ${JSON.stringify(extra)}`);
        if (s.worst > worst.worst) worst = { ...s, area, extra };
      }
    }
    t.diagnostic(`largest difference ${worst.worst} of its scale, at ${worst.where} (area ${worst.area} ${JSON.stringify(worst.extra)})`);
    await context.close();
  });

  test('the page\'s nonlinear model runs beside it, a stale run is cancelled, and its equilibria are the tool\'s', async () => {
    const { page, context, problems } = await open();
    // The registry's models, in its order.
    const models = execFileSync(cli, ['sweep', '--help'], { encoding: 'utf8' }).match(/--model MODEL[^\n]*/)[0];
    const offered = await page.$$eval('#model option', (os) => os.map((o) => o.value));
    assert.ok(offered.includes('linear') && offered.includes('nonlinear') && offered.includes('harmonic'), offered.join());
    for (const m of offered) assert.match(models, new RegExp(m));
    assert.equal(await page.isHidden('#f-riverFlow'), true);
    await page.selectOption('#model', 'nonlinear');
    await page.selectOption('#criterion', 'max');
    assert.equal(await page.isVisible('#f-riverFlow'), true);
    // A river flow of 5 m³/s takes the nonlinear sweep minutes (its
    // periodic states are hard to find); 0 again at once makes that run
    // stale, and it is ended: the answer comes in a second.
    await drawn(page);
    await page.fill('#f-riverFlow', '5');
    assert.match(await text(page, '#computing'), /^Computing the nonlinear model’s sweep/);
    await page.waitForTimeout(200);
    await page.fill('#f-riverFlow', '0');
    await drawn(page);
    assert.equal(await text(page, '#computing'), '');
    const n = JSON.parse(execFileSync(cli, ['sweep', writeCase(typicalSi), '--format', 'json',
      '--model', 'nonlinear', '--criterion', 'max'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
    const shown = await shownAreas(page);
    assert.equal(shown.length, n.equilibria.length);
    shown.forEach((a, i) => assert.ok(Math.abs(a / toolArea(n.equilibria[i]) - 1) < 1e-9, `${a} vs ${toolArea(n.equilibria[i])}`));
    assert.match(await page.$eval('#equilibria tbody tr:last-child', (r) => r.textContent), /\(the crossing\)$/);
    // The library's model refuses the river flow, in the tool's words.
    await page.selectOption('#model', 'linear');
    await drawn(page);
    assert.equal(await page.isHidden('#f-riverFlow'), true);
    assert.deepEqual(problems, []);
    await context.close();
  });

  // A system's equilibria are roots found to max |r| < 1e-8 and their
  // eigenvalues central differences of the rates (step h = 1e-3 in ln A):
  // the math library's last bits move the areas by about 1e-10, and the
  // residuals are noise below the tolerance. So: the same equilibria,
  // kinds and keys; the figures at the given areas to 1e-8, the accuracy
  // they are converged to (the integrals move by up to 1.1e-9 between the
  // two builds), the equilibrium areas to 1e-9; residuals, both below 1e-8,
  // to 1e-8 apart; the search's counts are the solver's path and may
  // differ.
  //
  // The eigenvalues are converged to 1e-6 of their scale (the equilibrium's
  // largest |λ|: study/systems/system_equilibria.h, checked there against
  // every tolerance tightened a hundredfold): the step's own error, of
  // order h² r''', which both builds share (the same step at the same
  // points), and the rates' own error over h. Only the latter can differ
  // between the builds: the rates' last digits (the peak velocities agree
  // to about 3e-11) over h = 1e-3, times the law's exponent, is the 6e-8
  // measured on the split bay. Held to 1e-6 of the scale, as converged.
  test('a system file loads as a system, its equilibria the tool\'s', async () => {
    const { page, context } = await open();
    for (const file of ['two_inlet_bay_system.toml', 'split_bay_system.toml']) {
      const path = join(repo, 'examples', file);
      const theirs = JSON.parse(execFileSync(cli, ['system', path, '--format', 'json'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
      const mine = await page.evaluate((t) => window.zefcalc.system(t), readFileSync(path, 'utf8'));
      // (The search's counts of network solves are the solver's path, not results.)
      const { search: a, ...mineRest } = mine;
      const { search: b, ...theirsRest } = theirs;
      assert.deepEqual(Object.keys(a), Object.keys(b));
      const noEigenvalues = (r) => ({ ...r, equilibria: r.equilibria.map(({ eigenvalues, ...e }) => e) });
      assert.deepEqual(compare(noEigenvalues(mineRest), noEigenvalues(theirsRest), 1e-6, 1e-8).problems, [], file);
      assert.deepEqual(eigenvalueProblems(mine, theirs, 1e-6), [], file);
      assert.deepEqual(compare(mine.channels, theirs.channels, 1e-8).problems, [], file);
      assert.deepEqual(compare(mine.equilibria.map((e) => e.areas), theirs.equilibria.map((e) => e.areas), 1e-9).problems, [], file);
      if (file !== 'two_inlet_bay_system.toml') continue;  // (the page's panel once: its search takes seconds)
      await loadFile(page, file, readFileSync(path));
      await page.waitForFunction(() => document.querySelectorAll('#system-equilibria tbody tr').length > 0);
      assert.equal(await page.isHidden('#problems'), true);
      assert.match(await text(page, '#notice'), new RegExp(`^Loaded ${file.replace('.', '\\.')}, a system of inlets\\.`));
      const kinds = await page.$$eval('#system-equilibria tbody tr', (rows) => rows.map((r) => r.cells[1].textContent));
      assert.deepEqual(kinds, theirs.equilibria.map((e) => e.kind));
      await page.click('#system-close');
      await page.waitForFunction(() => document.getElementById('system').hidden);
    }
    await context.close();
  });

  // The eigenvalues by each criterion (which moves the equilibria and their
  // stability), to the convergence above; measured: 6.1e-8 of the scale.
  test('a system\'s eigenvalues agree with the tool to what their differences are converged to', async (t) => {
    const { page, context } = await open();
    let worst = 0;
    for (const file of ['two_inlet_bay_system.toml', 'split_bay_system.toml']) {
      const path = join(repo, 'examples', file);
      for (const criterion of ['ebb', 'max']) {
        const theirs = JSON.parse(execFileSync(cli, ['system', path, '--criterion', criterion, '--format', 'json'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
        const mine = await page.evaluate(([text, c]) => window.zefcalc.system(text, { criterion: c }), [readFileSync(path, 'utf8'), criterion]);
        assert.deepEqual(mine.equilibria.map((e) => e.kind), theirs.equilibria.map((e) => e.kind), `${file} ${criterion}`);
        assert.deepEqual(eigenvalueProblems(mine, theirs, 1e-6), [], `${file} ${criterion}`);
        worst = Math.max(worst, eigenvalueWorst(mine, theirs));
      }
    }
    t.diagnostic(`largest eigenvalue difference ${worst} of its equilibrium's largest |λ|`);
    await context.close();
  });

  // The study layer's caps reach the page as they reach the tool: the same
  // refusal, in the same words, before any work.
  test('a system beyond a cap is refused as the tool refuses it', async () => {
    const { page, context } = await open();
    const given = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    const inlet = given.slice(given.indexOf('[[channel]]'), given.lastIndexOf('[[channel]]'));
    const eight = given.slice(0, given.indexOf('[[channel]]')) +
      Array.from({ length: 8 }, (_, k) => inlet.replace('"west inlet"', `"inlet ${k}"`)).join('');
    const huge = given.slice(0, given.lastIndexOf('area = 300')) + 'area = 1e200' +
      given.slice(given.lastIndexOf('area = 300') + 'area = 300'.length);
    for (const [what, textOf, phrase] of [
      ['eight inlets', eight, '8 inlets would make 6060929 network solves'],
      ['an area of 1e200', huge, 'area: 1e+200 m^2 is more than the surface of the basin it joins'],
    ]) {
      const path = writeCase(textOf);
      const tool = spawnSync(cli, ['system', path], { encoding: 'utf8' });
      assert.equal(tool.status, 2, what);
      assert.ok(tool.stderr.includes(phrase), tool.stderr);
      const mine = await page.evaluate(async (t) => {
        try {
          await window.zefcalc.system(t);
          return '';
        } catch (e) {
          return e.message;
        }
      }, textOf);
      assert.ok(mine.includes(phrase), `${what}: ${mine}`);
    }
    await context.close();
  });
});
