// Speed of the explorer in headless Chromium (a measurement, not a test):
//  - first paint and "ready" (module loaded, both charts drawn) of the page
//    from a local server, over fresh browser contexts;
//  - an input change: from the slider's input event until both charts have
//    drawn the new case (the sweep and the section computed in WebAssembly,
//    the tables and both uPlot charts redrawn), and the two runs alone.
//   node bench/bench.mjs [RUNS]      (after scripts/build-web.sh)
import { launch, serve } from '../tests/harness.mjs';
import { timeRedraws } from './redraws.mjs';

const runs = Number(process.argv[2] || 200);
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${q(0.5).toFixed(2)} ms, 95th percentile ${q(0.95).toFixed(2)} ms, max ${s.at(-1).toFixed(2)} ms (${s.length} runs)`;
};

const server = await serve();
const browser = await launch();
try {
  const paint = [];
  const ready = [];
  for (let i = 0; i < 10; ++i) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.evaluate(() => window.zefcalc.ready);
    const t = await page.evaluate(() => ({
      paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
      ready: performance.getEntriesByName('zefcalc-ready')[0]?.startTime,
    }));
    paint.push(t.paint);
    ready.push(t.ready);
    await context.close();
  }
  console.log(`first contentful paint: ${stats(paint)}`);
  console.log(`ready (diagram and tides drawn): ${stats(ready)}`);

  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.evaluate(() => window.zefcalc.ready);
  const change = await timeRedraws(page, runs, 200, 600);
  console.log(`input change to both charts drawn: ${stats(change)}`);
  const compute = await page.evaluate((n) => {
    const v = (id) => document.getElementById(id).value;
    const c = {};
    for (const el of document.querySelectorAll('#inputs input[name]')) if (!el.closest('[hidden]')) c[el.name] = el.value;
    c.unitSystem = v('f-unitSystem');
    c.relationSet = v('f-relation');
    const { areaScale, ...section } = c;
    section.area = v('f-area');
    const sweep = [];
    const sec = [];
    for (let i = 0; i < n; ++i) {
      let t0 = performance.now();
      window.zefcalc.sweep(c);
      sweep.push(performance.now() - t0);
      t0 = performance.now();
      window.zefcalc.section(section);
      sec.push(performance.now() - t0);
    }
    return { sweep, sec };
  }, runs);
  console.log(`window.zefcalc.sweep alone: ${stats(compute.sweep)}`);
  console.log(`window.zefcalc.section alone: ${stats(compute.sec)}`);

  // The nonlinear model, run in the worker: bursts of five slider moves 60
  // ms apart (each making the run before it stale); from the last move to
  // its diagram drawn, and the longest the page's thread was kept from a
  // frame meanwhile (the gaps between animation frames, and long tasks).
  const nonlinear = await page.evaluate(async (bursts) => {
    document.getElementById('model').value = 'nonlinear';
    document.getElementById('model').dispatchEvent(new Event('change', { bubbles: true }));
    await window.zefcalc.whenDrawn();
    const longTasks = [];
    new PerformanceObserver((l) => l.getEntries().forEach((e) => longTasks.push(e.duration))).observe({ type: 'longtask', buffered: false });
    const latency = [];
    let gap = 0;
    let last = performance.now();
    let watching = true;
    const frame = () => {
      const now = performance.now();
      gap = Math.max(gap, now - last);
      last = now;
      if (watching) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const s = document.getElementById('s-manningN');
    for (let b = 0; b < bursts; ++b) {
      let t0 = 0;
      for (let k = 0; k < 5; ++k) {
        s.value = String(200 + ((b * 53 + k * 29) % 500));
        t0 = performance.now();
        s.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((r) => setTimeout(r, 60));
      }
      await window.zefcalc.whenDrawn();
      latency.push(performance.now() - t0);
    }
    watching = false;
    return { latency, gap, longest: Math.max(0, ...longTasks) };
  }, Math.max(3, Math.round(runs / 20)));
  console.log(`nonlinear: last input to its diagram drawn: ${stats(nonlinear.latency)}`);
  console.log(`nonlinear: longest gap between frames ${nonlinear.gap.toFixed(1)} ms; longest task ${nonlinear.longest.toFixed(1)} ms`);
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
