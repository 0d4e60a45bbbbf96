// How far the browser's numbers are from the native tool's (a measurement;
// the browser tests check a table of cases to 1e-12): window.zefcalc.sweep
// against `zefcalc sweep --format json` on random cases around the typical
// inlet (both unit systems, every relation set, a custom one), counting the
// numbers that are not the same double, their largest distance in units in
// the last place and their largest relative difference.
//   node bench/agreement.mjs [CASES]      (after scripts/test.d/80-web.sh)
import { launch, openPage, serve } from '../tests/harness.mjs';
import { native } from '../tests/native.mjs';

const count = Number(process.argv[2] || 200);
const typical = {
  unitSystem: 'SI', relationSet: 0, tideAmp: 0.5, tideAmp2: 0.05, period: 44712, areaScale: 100,
  perimeter: 50, channelLength: 500, manningN: 0.03, lossEntry: 0.1, lossExit: 1.0, bayArea: 5e6,
};
let seed = 20260101;
const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
const ulps = (a, b) => {
  const bits = new BigInt64Array(new Float64Array([a, b]).buffer);
  const d = bits[0] - bits[1];
  return Number(d < 0n ? -d : d);
};

const server = await serve();
const browser = await launch();
try {
  const { page } = await openPage(browser, server.url);
  let numbers = 0;
  let differing = 0;
  let worstUlps = 0;
  let worstRel = [0];
  let shapes = 0;
  const byKey = {};
  for (let k = 0; k < count; ++k) {
    const c = {
      ...typical,
      tideAmp: 0.1 + 2 * random(), tideAmp2: 0.3 * random(), manningN: 0.01 + 0.05 * random(),
      bayArea: 10 ** (5 + 3 * random()), channelLength: 10 ** (2 + 2 * random()), perimeter: 10 + 200 * random(),
      unitSystem: random() < 0.3 ? 'English' : 'SI', relationSet: Math.floor(random() * 5),
    };
    if (c.relationSet === 4) Object.assign(c, { prismCoef: 1e-5 + 1e-4 * random(), prismExp: 0.8 + 0.3 * random() });
    const mine = await page.evaluate((x) => window.zefcalc.sweep(x), c);
    const theirs = native('sweep', c);
    const kinds = (r) => r.equilibria.map((e) => e.kind).join(',');
    if (mine.steps !== theirs.steps || kinds(mine) !== kinds(theirs)) shapes += 1;
    const flat = (r, key) => (key === 'equilibria' ? r[key].flatMap((e) => [e.area, e.velocity]) : [].concat(r[key] ?? []));
    for (const key of Object.keys(theirs)) {
      const a = flat(mine, key);
      const b = flat(theirs, key);
      a.forEach((v, i) => {
        if (typeof v !== 'number' || typeof b[i] !== 'number') return;
        numbers += 1;
        if (v === b[i]) return;
        differing += 1;
        const rel = Math.abs(v - b[i]) / Math.max(Math.abs(v), Math.abs(b[i]));
        const entry = (byKey[key] ??= { count: 0, rel: 0 });
        entry.count += 1;
        entry.rel = Math.max(entry.rel, rel);
        worstUlps = Math.max(worstUlps, ulps(v, b[i]));
        if (rel > worstRel[0]) worstRel = [rel, `${key}[${i}] ${v} vs ${b[i]}`];
      });
    }
  }
  console.log(`${count} sweeps, ${numbers} numbers: ${differing} not the same double (${(100 * differing / numbers).toFixed(2)} %)`);
  console.log(`by output (count, largest relative difference): ${Object.entries(byKey).map(([k, e]) => `${k} ${e.count} ${e.rel.toExponential(1)}`).join(', ')}`);
  console.log(`cases whose step count or equilibria (number, kinds) differ: ${shapes}`);
  console.log(`largest difference ${worstUlps} units in the last place; largest relative difference ${worstRel[0]} (${worstRel[1] ?? '-'})`);
} finally {
  await browser.close();
  await server.close();
}
