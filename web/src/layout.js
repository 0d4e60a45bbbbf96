// What the stability diagram on the page and its SVG picture share, as the
// tool's plot draws it: where the curves are broken, and where the numbers
// of the equilibria go.

// The curves join neighbouring sweep steps only where they are close on the
// log area axis. The sweep's first interval, 0.001 to 0.101 of the area
// scale, spans two decades, and a segment across it would look like data
// the sweep never computed; the later steps are at most 0.3 decade apart
// (0.101 to 0.201), so half a decade separates the two kinds.
export const GapDecades = 0.5;

// The indices i whose step and the next, i + 1, are not to be joined.
export function wideGaps(areas) {
  const out = [];
  for (let i = 0; i + 1 < areas.length; ++i) {
    const a = areas[i];
    const b = areas[i + 1];
    if (a > 0 && b > 0 && Math.log10(b / a) > GapDecades) out.push(i);
  }
  return out;
}

const overlaps = (a, b) => a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;

// Places a tag (a box of w by h pixels) beside each marker (centre x, y,
// half-size r), so that no tag meets a marker, another tag or one of the
// boxes in `avoid`, and each stays inside `bounds` ({x0, y0, x1, y1}): the
// first free place of rings of places around the marker, going outwards.
// Returns the tags' centres, in the markers' order; `far` is true where the
// tag is not next to its marker (a leader line then shows which it is).
export function placeTags(markers, { w, h, bounds, avoid = [], pad = 2 }) {
  const taken = [
    ...avoid,
    ...markers.map((m) => ({ x0: m.x - m.r, y0: m.y - m.r, x1: m.x + m.r, y1: m.y + m.r })),
  ];
  // Above, below, the four diagonals, right, left; y grows downwards.
  const dirs = [[0, -1], [0, 1], [1, -1], [-1, -1], [1, 1], [-1, 1], [1, 0], [-1, 0]];
  const inside = (b) => b.x0 >= bounds.x0 && b.x1 <= bounds.x1 && b.y0 >= bounds.y0 && b.y1 <= bounds.y1;
  return markers.map((m) => {
    let chosen = null;
    let fallback = null;
    for (let ring = 1; ring <= 6 && !chosen; ++ring) {
      for (const [dx, dy] of dirs) {
        const cx = m.x + dx * (m.r + pad + w / 2) * ring;
        const cy = m.y + dy * (m.r + pad + h / 2) * ring;
        const box = { x0: cx - w / 2 - pad, y0: cy - h / 2 - pad, x1: cx + w / 2 + pad, y1: cy + h / 2 + pad };
        if (!inside(box)) continue;
        fallback ??= { x: cx, y: cy, box, far: ring > 1 };
        if (taken.every((t) => !overlaps(box, t))) {
          chosen = { x: cx, y: cy, box, far: ring > 1 };
          break;
        }
      }
    }
    const tag = chosen ?? fallback ?? { x: m.x, y: m.y - m.r - h, far: false };
    if (tag.box) taken.push(tag.box);
    return { x: tag.x, y: tag.y, far: tag.far };
  });
}

// The ticks of the log area axis from `min` to `max`: 1 to 9 times each
// decade, or, zoomed in to less than one decade, round steps of 1, 2 or 5
// times a power of ten. `decade` is the power of ten a tick is (or null);
// `label` whether it is written: the decades, zoomed in to less than two
// decades also 2 and 5 times them, and to less than one every tick.
export function areaTicks(min, max) {
  if (!(min > 0) || !(max > min)) return [];
  const span = Math.log10(max / min);
  const out = [];
  const tick = (value, label) => {
    const e = Math.log10(value);
    const decade = Math.abs(e - Math.round(e)) < 1e-9 ? Math.round(e) : null;
    out.push({ value, decade, label: label || decade !== null });
  };
  if (span >= 1) {
    for (let e = Math.floor(Math.log10(min)); e <= Math.ceil(Math.log10(max)); ++e)
      for (let m = 1; m <= 9; ++m) {
        const v = Number((m * 10 ** e).toPrecision(12));
        if (v >= min && v <= max) tick(v, span < 2 && (m === 2 || m === 5));
      }
    return out;
  }
  const rough = (max - min) / 5;
  const p = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * p).find((v) => v >= rough);
  for (let i = Math.ceil(min / step); i * step <= max; ++i) tick(Number((i * step).toPrecision(12)), true);
  return out;
}

// The largest velocity the diagram's axis must show over the steps whose
// area is in [lo, hi] (the view), as the tool's plot chooses it: the curve
// the equilibria are read from (the criterion's) and the flood peak, and
// the equilibria themselves. The other curves (the equilibrium velocity's
// steep start at small areas, the ebb peak that a river flow drives to
// tens or hundreds of m/s through the smallest areas) count up to twice
// that, so that they stay in view where they are near it without
// flattening the rest; above it they leave the plot at its top.
export function velocityTop(result, lo = 0, hi = Infinity) {
  const n = result.steps;
  const xs = result.sweepArea.slice(0, n);
  const ebbRead = result.criterion === 'ebb' || result.criterion === 'max';
  const carries = result.carriesRiver;
  let main = 0;
  let other = 0;
  for (let i = 0; i < n; ++i) {
    if (!(xs[i] >= lo && xs[i] <= hi)) continue;
    const flood = result.peakVel[i];
    const ebb = result.peakEbbVel ? result.peakEbbVel[i] : NaN;
    const equil = result.equilVel[i];
    // A step whose area cannot pass the river sets no scale.
    const river = carries ? carries[i] !== false : true;
    if (Number.isFinite(flood) && river) main = Math.max(main, flood);
    if (Number.isFinite(ebb)) {
      if (ebbRead && river) main = Math.max(main, ebb);
      else other = Math.max(other, ebb);
    }
    if (Number.isFinite(equil)) other = Math.max(other, equil);
  }
  for (const e of result.equilibria)
    if (Number.isFinite(e.velocity) && e.area >= lo && e.area <= hi) main = Math.max(main, e.velocity);
  if (!(main > 0)) return other > 0 ? other : 1;
  return Math.max(main, Math.min(other, 2 * main));
}
