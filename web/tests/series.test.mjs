// The series panel: the section through one period from the model's
// continuous answer, its peaks marked, and the tide's marker moving along
// it. The peaks are checked against the section's own figures (the same
// inputs run as the tool's `section`), the marker against the series it
// reads, and the export against what the panel draws.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, serve } from './harness.mjs';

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
