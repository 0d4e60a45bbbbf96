// How the explorer answers while it is used (a measurement, not a test), in
// headless Chromium from a local server, for the typical inlet, the
// four-equilibria example and a two-inlet system:
//  - redraw: an input changed to both charts drawn, the linear model (for
//    the system: a click's trajectory to the flow diagram drawn again);
//  - the nonlinear result after the last input: a slider dragged through
//    20 steps, 16 ms apart, from its last step until the result is drawn
//    (for the system: a change of criterion until its equilibria and flow
//    diagram are drawn);
//  - the longest main-thread task during each (PerformanceObserver's long
//    tasks, 50 ms and over; "none" when no task took that long), the
//    exports of the nonlinear case (CSV, PNG, SVG, JSON) among them.
//   node bench/views.mjs [RUNS]      (after scripts/build-web.sh)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from '../tests/harness.mjs';
import { timeRedraws } from './redraws.mjs';

const runs = Number(process.argv[2] || 40);
const q = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const ms = (v) => (v === null || v === undefined ? 'none' : `${v.toFixed(0)} ms`);

// Watches long tasks on the page; `longest()` the longest since `reset()`.
async function watchTasks(page) {
  await page.evaluate(() => {
    window.benchTasks = [];
    new PerformanceObserver((l) => window.benchTasks.push(...l.getEntries().map((e) => e.duration)))
      .observe({ type: 'longtask', buffered: false });
  });
  return {
    reset: () => page.evaluate(() => { window.benchTasks = []; }),
    longest: () => page.evaluate(() => new Promise((r) => setTimeout(() => r(window.benchTasks.length ? Math.max(...window.benchTasks) : null), 100))),
  };
}

async function inletCase(browser, server, example) {
  const { page, context } = await openPage(browser, server.url);
  await page.evaluate(() => window.zefcalc.whenDrawn());
  if (example) {
    await page.selectOption('#example', example);
    await page.evaluate(() => window.zefcalc.whenDrawn());
  }
  const tasks = await watchTasks(page);
  const redraw = await timeRedraws(page, runs, 400, 200);
  const linearTask = await tasks.longest();
  await page.evaluate(() => window.zefcalc.setState({ model: 'nonlinear' }));
  await tasks.reset();
  const after = [];
  for (let k = 0; k < 3; ++k) {
    after.push(await page.evaluate(async (k) => {
      const s = document.getElementById('s-manningN');
      let last = 0;
      for (let i = 0; i < 20; ++i) {
        s.value = String(450 + 2 * i + k);
        last = performance.now();
        s.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((r) => setTimeout(r, 16));
      }
      await window.zefcalc.whenDrawn();
      return performance.now() - last;
    }, k));
  }
  const dragTask = await tasks.longest();
  await tasks.reset();
  for (const kind of ['csv', 'png', 'svg', 'json']) await page.evaluate((k) => window.zefcalc.exportData(k), kind);
  const exportTask = await tasks.longest();
  await context.close();
  return { redraw, after, linearTask, dragTask, exportTask };
}

async function systemCase(browser, server) {
  const { page, context } = await openPage(browser, server.url, { viewport: { width: 1300, height: 1000 } });
  await page.evaluate(() => window.zefcalc.whenDrawn());
  const file = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
  const tasks = await watchTasks(page);
  const opened = await page.evaluate(async (t) => {
    const t0 = performance.now();
    await window.zefcalc.open(t, 'two_inlet_bay_system.toml');
    return performance.now() - t0;
  }, file);
  const after = [];
  for (const c of ['ebb', 'max', 'flood']) {
    after.push(await page.evaluate(async (crit) => {
      const list = document.getElementById('system-criterion');
      list.value = crit;
      const t0 = performance.now();
      list.dispatchEvent(new Event('change', { bubbles: true }));
      await window.zefcalc.whenDrawn();
      return performance.now() - t0;
    }, c));
  }
  const searchTask = await tasks.longest();
  await tasks.reset();
  const redraw = [];
  let hits = 0;
  for (let i = 0; i < runs; ++i) {
    // (The notice above moves the diagram: its place is read each time.)
    await page.locator('#flow svg').scrollIntoViewIfNeeded();
    const box = await page.locator('#flow svg').boundingBox();
    const t0 = Date.now();
    await page.mouse.click(box.x + box.width * (0.15 + 0.4 * ((i * 7) % 10) / 10), box.y + box.height * (0.2 + 0.5 * ((i * 3) % 10) / 10));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    redraw.push(Date.now() - t0);
    hits += (await page.evaluate(() => document.querySelectorAll('#flow .mine').length)) > 0 ? 1 : 0;
    if (i % 8 === 7) await page.evaluate(() => document.getElementById('flow-clear').click());
  }
  if (hits === 0) throw new Error('no click drew a trajectory');
  const clickTask = await tasks.longest();
  await context.close();
  return { opened, after, redraw, searchTask, clickTask, hits };
}

const server = await serve();
const browser = await launch();
try {
  for (const [name, example] of [['typical inlet', null], ['four equilibria', 'four']]) {
    const r = await inletCase(browser, server, example);
    console.log(`${name}: redraw (linear) median ${q(r.redraw, 0.5).toFixed(1)} ms, p95 ${q(r.redraw, 0.95).toFixed(1)} ms; `
      + `longest task ${ms(r.linearTask)}`);
    console.log(`${name}: nonlinear result after the last of 20 drag steps ${r.after.map((v) => v.toFixed(0)).join(', ')} ms; `
      + `longest task during the drags ${ms(r.dragTask)}, during its exports ${ms(r.exportTask)}`);
  }
  const s = await systemCase(browser, server);
  console.log(`two-inlet system: opened to equilibria and flow diagram drawn ${s.opened.toFixed(0)} ms; `
    + `after a change of criterion ${s.after.map((v) => v.toFixed(0)).join(', ')} ms; longest task ${ms(s.searchTask)}`);
  console.log(`two-inlet system: a click's trajectory drawn, median ${q(s.redraw, 0.5).toFixed(1)} ms, p95 ${q(s.redraw, 0.95).toFixed(1)} ms `
    + `(with the test driver's round trip; ${s.hits} of ${runs} clicks drew one); longest task ${ms(s.clickTask)}`);
} finally {
  await browser.close();
  await server.close();
}
