// The series panel: the section through one period from the model's
// continuous answer, its peaks marked, and the tide's marker moving along
// it. The peaks are checked against the section's own figures (the same
// inputs run as the tool's `section`), the marker against the series it
// reads, and the export against what the panel draws.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { launch, openPage, serve } from './harness.mjs';
import { cli, writeCase } from './native.mjs';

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

async function open() {
  const p = await openPage(browser, server.url);
  await p.page.evaluate(() => window.zefcalc.whenDrawn());
  return p;
}
const near = (a, b, rel, what) =>
  assert.ok(Math.abs(a - b) <= rel * Math.abs(b), `${what}: ${a} against ${b} (relative ${rel})`);

describe('the series through one period', () => {
  // The harmonic model's peaks are its continuous curves' turning points,
  // the nonlinear model's the extrema of its periodic state (to its
  // tolerance, a relative 1e-8).
  for (const [model, rel] of [['harmonic', 1e-13], ['nonlinear', 1e-8]]) {
    test(`${model}: its peaks are the section's figures`, async () => {
      const { page, context, problems } = await open();
      await page.evaluate((m) => window.zefcalc.setState({ model: m }), model);
      const { series, section } = await page.evaluate(async () => {
        const st = window.zefcalc.state();
        const { areaScale, ...inputs } = st.inputs;
        return { series: window.zefcalc.series(), section: window.zefcalc.section(inputs, { model: st.model }) };
      });
      assert.equal(series.model, model);
      assert.equal(series.continuous, true);
      assert.equal(series.hours.length, series.points + 1);
      near(series.periodHours, 44712 / 3600, 1e-12, 'period');
      near(series.marks.flood.value, section.floodPeakVel, rel, 'flood peak');
      near(-series.marks.ebb.value, section.ebbPeakVel, rel, 'ebb peak');
      near(series.marks.bayHigh.value - series.marks.bayLow.value, section.bayRange, rel, 'bay range');
      // The panel says so, in the case's units.
      const summary = await page.textContent('#period-summary');
      assert.match(summary, new RegExp(`continuous answer at ${series.points} points a period`));
      assert.match(summary, /flood peak [\d.]+ m\/s at [\d.]+ h/);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('the marker moves along the continuous series, period after period', async () => {
    const { page, context, problems } = await open();
    await page.evaluate(() => window.zefcalc.setState({ model: 'nonlinear' }));
    const s = await page.evaluate(() => window.zefcalc.series());
    const flood = s.marks.flood;
    // At the flood peak, in the first period and in the third: the marker
    // reads the peak (between two points a minute apart, to about 1e-5).
    for (const hours of [flood.hours, flood.hours + 2 * s.periodHours]) {
      const at = await page.evaluate((h) => window.zefcalc.tideAt(h), hours);
      near(at.hours, hours, 1e-15, 'marker time');
      near(at.phaseHours, flood.hours, 1e-12, 'time within the period');
      near(at.velocity, flood.value, 1e-5, 'velocity at the flood peak');
      assert.ok(at.velocity <= flood.value * (1 + 1e-12), 'no higher than the peak');
    }
    // At a point of the series, its values; the slider and the text show it.
    const k = 180;
    const at = await page.evaluate((h) => window.zefcalc.tideAt(h), s.hours[k]);
    near(at.sea, s.seaTide[k], 1e-12, 'sea');
    near(at.bay, s.bayTide[k], 1e-12, 'bay');
    near(at.velocity, s.velocity[k], 1e-12, 'velocity');
    // The slider, in its steps of 0.05 h.
    assert.ok(Math.abs(Number(await page.inputValue('#tide-time')) - s.hours[k]) <= 0.025);
    assert.match(await page.textContent('#tide-now'), /from the model’s continuous answer/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the export is the series the panel draws', async () => {
    const { page, context, problems } = await open();
    const { csv, s } = await page.evaluate(async () => ({
      csv: await window.zefcalc.exportData('series-csv'), s: window.zefcalc.series() }));
    // Under its caption (tests/csv.test.mjs): the period, and the header.
    assert.match(csv, /^# ZefCalc explorer, case typical_si_inlet\.toml: one period \(12\.42 h\) of the section from the model’s continuous answer, 720 points/);
    const lines = csv.trim().split('\n').filter((l) => !l.startsWith('#'));
    assert.equal(lines[0], 'hours,seaTide_m,bayTide_m,velocity_m/s');
    assert.equal(lines.length, 1 + s.points + 1);
    const row = lines[1 + 360].split(',').map(Number);
    assert.deepEqual(row, [s.hours[360], s.seaTide[360], s.bayTide[360], s.velocity[360]]);
    // The linear model's continuous flood peak lies above its largest
    // half-hourly sample (the section's figure), by under 1 %.
    const section = await page.evaluate(() => {
      const { areaScale, ...inputs } = window.zefcalc.state().inputs;
      return window.zefcalc.section(inputs);
    });
    assert.ok(s.marks.flood.value >= section.floodPeakVel);
    near(s.marks.flood.value, section.floodPeakVel, 0.01, 'continuous against sampled');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the series is computed when what it is of changes', () => {
  // The page counts its computations of the panel's series: a redraw that
  // leaves the section's inputs and the model as they were reuses the
  // last series; any change of them computes it again, for the linear
  // models on the page's thread and for the nonlinear one in the worker.
  const cases = [
    ['the area scale', { inputs: { areaScale: '120' } }, 0],
    ['the criterion', { criterion: 'ebb' }, 0],
    ['a model drawn beside it', { compare: ['harmonic'] }, 0],
    ['the pointed area', { inputs: { area: '310' } }, 1],
    ['an input of the section', { inputs: { manningN: '0.031' } }, 1],
    ['the model', { model: 'harmonic' }, 1],
  ];
  for (const model of ['linear', 'nonlinear']) {
    test(`${model}: a redraw computes it again only where its inputs change`, async () => {
      const { page, context, problems } = await open();
      await page.evaluate((m) => window.zefcalc.setState({ model: m, criterion: 'flood', compare: [] }), model);
      for (const [what, change, more] of cases) {
        const { before, after, same } = await page.evaluate(async (c) => {
          const z = window.zefcalc;
          const s = z.series();
          const n = z.seriesRuns();
          await z.setState(c);
          return { before: n, after: z.seriesRuns(), same: z.series() === s };
        }, change);
        assert.equal(after - before, more, `${model}, ${what}: ${after - before} computations of the series`);
        assert.equal(same, more === 0, `${model}, ${what}: the series drawn is ${same ? 'the last one' : 'a new one'}`);
      }
      // What is drawn after the changes is the series of the inputs now,
      // as its export computes it afresh.
      const { csv, s } = await page.evaluate(async () => ({ csv: await window.zefcalc.exportData('series-csv'), s: window.zefcalc.series() }));
      const rows = csv.trim().split('\n').filter((l) => !l.startsWith('#')).slice(1).map((l) => l.split(',').map(Number));
      assert.equal(s.model, 'harmonic');
      assert.deepEqual(rows.map((r) => r[3]), s.velocity);
      assert.deepEqual(rows.map((r) => r[2]), s.bayTide);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

describe('the section’s warnings beside the tides and the series', () => {
  // What the tool's `section` warns of for the pointed section (its
  // standard error, after the file's name), against what the page shows
  // under the tides; the sweep's warnings stay where they were.
  const typical = {
    unitSystem: 'SI', relationSet: 0, tideAmp: 0.5, tideAmp2: 0.05, period: 44712, area: 300, perimeter: 50,
    channelLength: 500, manningN: 0.03, lossEntry: 0.1, lossExit: 1.0, bayArea: 5e6,
  };
  const toolWarnings = (inputs, model) => {
    const path = writeCase(inputs);
    const r = spawnSync(cli, ['section', path, '--format', 'json', '--model', model], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    return r.stderr.split('\n').filter((l) => l.startsWith('zefcalc: warning: '))
      .map((l) => l.slice('zefcalc: warning: '.length).replace(`${path}: `, '').replace(/\^2/g, '²').replace(/\^3/g, '³'));
  };
  const cases = [
    ['the library\'s model with an overtide', typical, 'linear', 1],
    ['the library\'s model without one', { ...typical, tideAmp2: 0 }, 'linear', 0],
    ['the harmonic model', typical, 'harmonic', 0],
    ['the nonlinear model', typical, 'nonlinear', 0],
    ['the library\'s model in feet', {
      ...typical, unitSystem: 'English', tideAmp: 1.64, tideAmp2: 0.164, area: 3229, perimeter: 164, channelLength: 1640, bayArea: 5.38e7,
    }, 'linear', 2],
  ];
  test('shown where the tool’s section gives them, and absent where not', async () => {
    const { page, context, problems } = await open();
    for (const [what, inputs, model, count] of cases) {
      const expected = toolWarnings(inputs, model);
      assert.equal(expected.length, count, `${what}: the tool's warnings ${JSON.stringify(expected)}`);
      const { unitSystem, relationSet, ...rest } = inputs;
      const texts = Object.fromEntries(Object.entries(rest).map(([k, v]) => [k, String(v)]));
      await page.evaluate((st) => window.zefcalc.setState(st), { model, unitSystem, inputs: { ...texts, areaScale: unitSystem === 'SI' ? '100' : '1076' } });
      const shown = await page.evaluate(() => {
        const box = document.getElementById('section-warning');
        return { hidden: box.hidden || box.offsetParent === null, texts: [...box.querySelectorAll('p')].map((p) => p.textContent) };
      });
      assert.deepEqual(shown.texts, expected.map((w) => `Warning: ${w}`), what);
      assert.equal(shown.hidden, count === 0, `${what}: the box is ${shown.hidden ? 'hidden' : 'shown'}`);
      // Not among the sweep's on-screen warnings.
      const sweepBox = await page.textContent('#warning');
      for (const w of expected) assert.ok(!sweepBox.includes(w), `${what}: also with the sweep's warnings`);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
});
