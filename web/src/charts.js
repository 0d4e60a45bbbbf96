// The two charts on the page, drawn with uPlot: the stability diagram (peak
// inlet velocity and equilibrium velocity against the area, log area axis,
// every sweep step a dot, the equilibria marked and numbered as in the
// table below it) and the tides at one area over 48 hours.
import uPlot from 'uplot';
import { unitText } from './format.js';
import { areaTicks, placeTags, velocityTop, wideGaps } from './layout.js';

export const Colours = {
  peak: '#1f77b4',
  equil: '#d95f02',  // 3.8:1 on white, 4.9:1 on the dark page (graphics need 3:1)
  ebb: '#9467bd',
  stable: '#2ca02c',
  unstable: '#d62728',
  sea: '#1f77b4',
  bay: '#2ca02c',
  velocity: '#d62728',
  chosen: '#555555',
};

// The curves of the models drawn beside the chosen one, in turn: each at
// 4.5:1 or more on white and on the dark page's ground too is not to be
// had, so at 3:1 on both (graphics), told apart by their dash as well.
export const CompareColours = ['#8c564b', '#b8287c', '#2f7f7f', '#6b6b00'];
export const CompareDash = [[12, 4], [4, 4], [14, 4, 3, 4], [2, 6]];


function chartSize(el) {
  const width = Math.max(260, Math.floor(el.clientWidth || 600));
  // Presenting: the diagram takes the screen's height but for its title,
  // legend and the reading under it.
  if (el.closest('.presenting') && el.id === 'diagram')
    return { width, height: Math.max(300, Math.round(window.innerHeight - 230)) };
  // Lower on a phone, where the diagram shares the screen with the inputs.
  return { width, height: Math.round(Math.min(440, Math.max(width < 500 ? 250 : 300, width * 0.58))) };
}

// The curves of the models beside the chosen one: [{label, colour, dash,
// values, steps}], the flood peak of each and its ebb peak where it has one.
export function extraCurves(extras) {
  return extras.flatMap((x, m) => {
    const colour = CompareColours[m % CompareColours.length];
    const dash = CompareDash[m % CompareDash.length];
    const out = [{ label: `Flood peak velocity, ${x.model} model`, colour, dash, values: x.result.peakVel, steps: x.result.steps }];
    if (x.result.peakEbbVel && (x.result.criterion ?? 'flood') !== 'flood')
      out.push({ label: `Ebb peak velocity, ${x.model} model`, colour, dash: [2, 3], values: x.result.peakEbbVel, steps: x.result.steps });
    return out;
  });
}
const extrasKey = (extras) => extraCurves(extras).map((c) => c.label).join('|');

// The velocity axis on a phone's narrow chart: smaller type and less room,
// so that the plot keeps most of the width.
function narrowAxis(el) {
  if (chartSize(el).width >= 500) return {};
  return { size: 34, gap: 3, labelSize: 16, labelFont: '600 11px system-ui, sans-serif', font: '11px system-ui, sans-serif' };
}

// Resizes a chart with its box.
function follow(el, chart) {
  const fit = () => {
    const size = chartSize(el);
    if (size.width !== chart.width || size.height !== chart.height) chart.setSize(size);
  };
  const observer = new ResizeObserver(fit);
  observer.observe(el);
  window.addEventListener('resize', fit);
  return observer;
}

// The legend's curve entries as toggle buttons: a click or Enter/Space hides
// a curve and the next shows it again; aria-pressed says which are shown.
function toggleLegend(u) {
  const entries = [...u.root.querySelectorAll('.u-legend .u-series')];
  entries.forEach((el, i) => {
    if (i === 0) return;  // the area or time column
    el.tabIndex = 0;
    el.setAttribute('role', 'button');
    el.setAttribute('aria-pressed', String(u.series[i].show !== false));
    el.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      e.preventDefault();
      u.setSeries(i, { show: !u.series[i].show });
    });
  });
}
const legendPressed = (u, i) => {
  const el = u.root.querySelectorAll('.u-legend .u-series')[i];
  if (el && i > 0) el.setAttribute('aria-pressed', String(u.series[i].show !== false));
};

// The log area axis' ticks (layout.js) and their labels: a decade as a
// power of ten, another tick as its number.
const logSplits = (u, axisIdx, min, max) => areaTicks(min, max).map((t) => t.value);
function logValues(u, splits) {
  const ticks = areaTicks(u.scales.x.min, u.scales.x.max);
  return splits.map((v, i) => {
    const t = ticks[i];
    if (!t || !t.label) return '';
    return t.decade !== null ? formatDecade(t.decade) : fmt(v);
  });
}
function formatDecade(e) {
  if (e >= 0 && e <= 4) return String(10 ** e);
  if (e < 0 && e >= -3) return (10 ** e).toFixed(-e);
  return `1e${e}`;
}

// The page's scheme: dark axes, grid and number outlines on a dark page;
// always the light ones on paper (printSchemes).
const dark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
const lightInk = { axis: '#222', grid: '#e3e3e3', ticks: '#bbb', halo: '#fff', dot: '#000', chosen: '#555555' };
const darkInk = { axis: '#ddd', grid: '#353a42', ticks: '#666', halo: '#121418', dot: '#fff', chosen: '#bbb' };
let ink = dark ? darkInk : lightInk;
const axisStyle = () => ({ stroke: ink.axis, grid: { stroke: ink.grid, width: 1 }, ticks: { stroke: ink.ticks, width: 1 } });
// Presenting: type legible from the back of a lecture room.
const projected = (el) => Boolean(el.closest('.presenting'));
const bigAxis = (el, y) => (projected(el)
  ? { font: '18px system-ui, sans-serif', labelFont: 'bold 20px system-ui, sans-serif', size: y ? 70 : 50, labelSize: 34 }
  : {});

// For printing: the charts redrawn in the light scheme (paper is white)
// while `on`, then in the page's own again.
export function printScheme(on, charts) {
  const want = on || !dark ? lightInk : darkInk;
  if (want === ink) return;
  ink = want;
  for (const c of charts) c.rebuild();
}

export class Diagram {
  // onDraw: called after every draw; onPick(area): a click on the plot.
  // onZoom(zoomed): the view was zoomed in or shown whole.
  constructor(el, { onDraw, onPick, onZoom, onDoubleClick }) {
    this.el = el;
    this.onDraw = onDraw;
    this.onPick = onPick;
    this.onDoubleClick = onDoubleClick;
    this.onZoom = onZoom;
    this.equilibria = [];
    this.chosen = null;
    this.units = null;
    this.chart = null;
  }

  build(units, extras = []) {
    this.chart?.destroy();
    this.observer?.disconnect();
    this.units = units;
    this.extrasKey = extrasKey(extras);
    const self = this;
    const opts = {
      ...chartSize(this.el),
      scales: {
        // uPlot ranges every x scale it is given through this, a zoom too:
        // only the trial areas' own extent gets the room at its ends.
        x: { time: false, distr: 3, range: (u, min, max) => (self.extent && min === self.extent[0] && max === self.extent[1] ? padLog(min, max) : [min, max]) },
        // The velocity axis as the picture file's and the tool's: by the
        // curves in view that the reading rests on (layout.js).
        y: { range: (u) => [0, niceMax(self.result ? Math.max(...[self.result, ...(self.extras || []).map((x) => x.result)].map((r) => velocityTop(r, u.scales.x.min ?? 0, u.scales.x.max ?? Infinity))) : 1)] },
      },
      axes: [
        // Every tick reaches logValues, which decides which are written.
        { ...axisStyle(), label: `Inlet cross-sectional area [${unitText(units.area)}]`, splits: logSplits, values: logValues, filter: (u, splits) => splits, ...bigAxis(this.el, false) },
        { ...axisStyle(), label: `Velocity [${unitText(units.velocity)}]`, ...narrowAxis(this.el), ...bigAxis(this.el, true) },
      ],
      series: [
        { label: `Area [${unitText(units.area)}]`, value: (u, v) => fmt(v) },
        { label: 'Flood peak velocity (into the bay)', stroke: Colours.peak, width: 2, value: (u, v) => fmt(v), points: stepDots(Colours.peak), gaps: (u, si, i0, i1, g) => self.gaps(u, g) },
        { label: 'Equilibrium velocity', stroke: Colours.equil, width: 2, dash: [8, 5], value: (u, v) => fmt(v), points: stepDots(Colours.equil), gaps: (u, si, i0, i1, g) => self.gaps(u, g) },
        // The ebb peak's curve, where the run gives it (another criterion
        // than the flood peak, or the nonlinear model).
        { label: 'Ebb peak velocity (out of the bay)', stroke: Colours.ebb, width: 2, dash: [2, 3], value: (u, v) => fmt(v), points: stepDots(Colours.ebb), gaps: (u, si, i0, i1, g) => self.gaps(u, g) },
        // The models beside the chosen one: each one's flood peak, and its
        // ebb peak where it has that curve.
        ...extraCurves(extras).map((c) => ({
          label: c.label, stroke: c.colour, width: 2, dash: c.dash, value: (u, v) => fmt(v), points: { show: false }, gaps: (u, si, i0, i1, g) => self.gaps(u, g),
        })),
      ],
      legend: { live: true },
      // Dragging across the diagram zooms in on those areas (the velocity
      // axis follows); a double click shows them all again. A click is a
      // pick of the area of the tide curves.
      cursor: { drag: { x: true, y: false, dist: 8 } },
      hooks: {
        draw: [(u) => {
          self.drawMarks(u);
          // The velocity axis' top, for scripts and tests.
          self.el.dataset.velocityTop = String(u.scales.y.max);
          self.el.dataset.axisInk = ink.axis;
          self.onDraw?.();
        }],
        setScale: [(u, key) => {
          if (key !== 'x' || !self.full) return;
          const { min, max } = u.scales.x;
          const [lo, hi] = self.full;
          self.zoom = min > lo * (1 + 1e-9) || max < hi * (1 - 1e-9) ? { min, max } : null;
          self.onZoom?.(self.zoom !== null);
        }],
        setSeries: [legendPressed],
        ready: [(u) => {
          toggleLegend(u);
          // The area under the click itself: uPlot's cursor follows the
          // mouse a frame late, and not at all until it moves after a redraw.
          u.over.addEventListener('dblclick', () => self.onDoubleClick?.());
          self.touchZoom(u);
          u.over.addEventListener('click', (e) => {
            // The second click of a double click is the zoom's, not a pick.
            if (e.detail > 1) return;
            const left = e.clientX - u.over.getBoundingClientRect().left;
            if (left < 0 || left > u.over.clientWidth) return;
            self.onPick?.(u.posToVal(left, 'x'));
          });
        }],
      },
    };
    this.chart = new uPlot(opts, opts.series.map(() => []), this.el);
    this.observer = follow(this.el, this.chart);
  }

  // Drawn again from scratch (another scheme), in the same view.
  rebuild() {
    if (!this.result) return;
    const zoom = this.zoom;
    this.build(this.units, this.extras);
    this.show(this.result, this.units, this.chosen, this.extras);
    if (zoom) this.chart.setScale('x', zoom);
  }

  // Draws the sweep of `result` (the tool's JSON) in `units`.
  show(result, units, chosen, extras = []) {
    if (!this.chart || this.units.area !== units.area || this.extrasKey !== extrasKey(extras)) this.build(units, extras);
    // The trial areas of the longest sweep: every model sweeps the same
    // ones, each as far as its sweep went.
    const longest = [result, ...extras.map((x) => x.result)].reduce((a, b) => (b.steps > a.steps ? b : a));
    const n = longest.steps;
    const pad = (a, k) => Array.from({ length: n }, (_, i) => (a && i < k ? a[i] : null));
    this.result = result;
    this.extras = extras;
    this.equilibria = result.equilibria;
    this.chosen = chosen;
    const areas = longest.sweepArea.slice(0, n);
    this.breaks = wideGaps(areas);
    // A zoom is kept while the trial areas stay the same (the area scale
    // unchanged), so that the inputs can be varied under it.
    const sameAreas = this.full && this.areasOf === `${areas[0]} ${n}`;
    const zoom = sameAreas ? this.zoom : null;
    this.areasOf = `${areas[0]} ${n}`;
    const finite = areas.filter((v) => Number.isFinite(v) && v > 0);
    this.extent = finite.length ? [Math.min(...finite), Math.max(...finite)] : null;
    this.full = this.extent ? padLog(...this.extent) : null;
    // uPlot reports no change of a scale that ends as it was.
    this.zoom = zoom;
    const k = result.steps;
    const ebb = pad(result.peakEbbVel, k);
    const more = extraCurves(extras).map((c) => pad(c.values, c.steps));
    this.chart.setData([areas, pad(result.peakVel, k), longest.equilVel.slice(0, n), ebb, ...more]);
    // The ebb curve's legend entry only where the run gives that curve.
    const row = this.chart.root.querySelectorAll('.u-legend .u-series')[3];
    if (row) row.hidden = !result.peakEbbVel;
    if (zoom) this.chart.setScale('x', zoom);
  }

  // uPlot's gaps of a curve (canvas pixel ranges not drawn): those of
  // missing values, and the intervals too wide to join.
  gaps(u, nullGaps) {
    const xs = u.data[0];
    const wide = (this.breaks || []).map((i) => [u.valToPos(xs[i], 'x', true), u.valToPos(xs[i + 1], 'x', true)]);
    return [...nullGaps, ...wide].sort((a, b) => a[0] - b[0]);
  }

  // Keyboard zoom: the view `factor` times narrower (below 1: wider) about
  // `centre` (the middle of the view when not finite), or moved by `shift`
  // of its width; never beyond every trial area.
  zoomBy(factor, centre = NaN, shift = 0) {
    if (!this.chart || !this.full) return;
    const { min, max } = this.chart.scales.x;
    const [lo, hi] = [Math.log10(this.full[0]), Math.log10(this.full[1])];
    let [a, b] = [Math.log10(min), Math.log10(max)];
    const c = Number.isFinite(centre) && centre > 0 ? Math.log10(centre) : (a + b) / 2;
    const half = Math.min((b - a) / factor, hi - lo) / 2;
    a = c - half + shift * 2 * half;
    b = c + half + shift * 2 * half;
    if (a < lo) [a, b] = [lo, lo + 2 * half];
    if (b > hi) [a, b] = [hi - 2 * half, hi];
    this.chart.setScale('x', { min: 10 ** a, max: 10 ** b });
  }

  // Touch: two fingers zoom the area axis about their middle, one finger
  // moved sideways moves the view (vertical moves scroll the page:
  // touch-action pan-y); never beyond every trial area.
  touchZoom(u) {
    const touches = new Map();  // pointerId -> clientX
    let start = null;           // {xs: [x1, x2?], min, max}
    const begin = () => {
      start = { xs: [...touches.values()], min: Math.log10(u.scales.x.min), max: Math.log10(u.scales.x.max) };
    };
    const logAt = (clientX) => {
      const left = clientX - u.over.getBoundingClientRect().left;
      return start.min + (left / u.over.clientWidth) * (start.max - start.min);
    };
    u.over.addEventListener('pointerdown', (e) => {
      if (e.pointerType !== 'touch') return;
      touches.set(e.pointerId, e.clientX);
      begin();
    });
    u.over.addEventListener('pointermove', (e) => {
      if (e.pointerType !== 'touch' || !touches.has(e.pointerId) || !start || !this.full) return;
      touches.set(e.pointerId, e.clientX);
      const now = [...touches.values()];
      let [a, b] = [start.min, start.max];
      if (now.length >= 2 && start.xs.length >= 2) {
        const was = Math.abs(start.xs[1] - start.xs[0]);
        const is = Math.abs(now[1] - now[0]);
        if (!(was > 10 && is > 10)) return;
        const centre = logAt((start.xs[0] + start.xs[1]) / 2);
        const k = was / is;
        [a, b] = [centre - (centre - a) * k, centre + (b - centre) * k];
      } else if (now.length === 1) {
        const shift = ((start.xs[0] - now[0]) / u.over.clientWidth) * (b - a);
        [a, b] = [a + shift, b + shift];
      }
      const [lo, hi] = [Math.log10(this.full[0]), Math.log10(this.full[1])];
      const span = Math.min(b - a, hi - lo);
      if (a < lo) [a, b] = [lo, lo + span];
      if (b > hi) [a, b] = [hi - span, hi];
      this.chart.setScale('x', { min: 10 ** a, max: 10 ** b });
    });
    const end = (e) => {
      if (!touches.delete(e.pointerId)) return;
      begin();
    };
    u.over.addEventListener('pointerup', end);
    u.over.addEventListener('pointercancel', end);
  }

  // Every trial area in view again.
  showAll() {
    if (this.chart && this.full) this.chart.setScale('x', { min: this.full[0], max: this.full[1] });
  }

  setChosen(area) {
    this.chosen = area;
    this.chart?.redraw(false, false);
  }

  drawMarks(u) {
    const ctx = u.ctx;
    const pr = uPlot.pxRatio;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    if (Number.isFinite(this.chosen) && this.chosen > 0) {
      const x = u.valToPos(this.chosen, 'x', true);
      ctx.strokeStyle = ink.chosen;
      ctx.lineWidth = 1.5 * pr;
      ctx.setLineDash([3 * pr, 3 * pr]);
      ctx.beginPath();
      ctx.moveTo(x, u.bbox.top);
      ctx.lineTo(x, u.bbox.top + u.bbox.height);
      ctx.stroke();
      ctx.setLineDash([]);
    }
    // Each equilibrium: its marker centred on the point, a dot on the point
    // itself, and its number (that of the table's row) where it meets no
    // other marker or number.
    const big = projected(this.el) ? 1.6 : 1;
    const r = 6 * pr * big;
    // The chosen model's equilibria, then those of the models beside it,
    // numbered on as the table numbers them and ringed in their curves'
    // colour.
    let count = this.equilibria.length;
    const beside = (this.extras || []).flatMap((x, m) => x.result.equilibria.map((e) => ({ e, number: ++count, ring: CompareColours[m % CompareColours.length] })));
    const shown = [...this.equilibria.map((e, i) => ({ e, number: i + 1 })), ...beside]
      .filter(({ e }) => Number.isFinite(e.area) && Number.isFinite(e.velocity) && e.area > 0)
      .map((m) => ({ ...m, x: u.valToPos(m.e.area, 'x', true), y: u.valToPos(m.e.velocity, 'y', true), r }));
    ctx.lineWidth = 2 * pr;
    for (const { e, x, y, ring } of shown) {
      if (ring) {
        ctx.beginPath();
        ctx.strokeStyle = ring;
        ctx.lineWidth = 2 * pr;
        ctx.arc(x, y, r + 3.5 * pr, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.lineWidth = 2 * pr;
      }
      ctx.beginPath();
      if (e.kind === 'stable') {
        ctx.strokeStyle = Colours.stable;
        ctx.arc(x, y, r, 0, 2 * Math.PI);
      } else {
        ctx.strokeStyle = Colours.unstable;
        ctx.rect(x - r, y - r, 2 * r, 2 * r);
      }
      ctx.stroke();
      ctx.beginPath();
      ctx.fillStyle = ink.dot;
      ctx.arc(x, y, 1.3 * pr, 0, 2 * Math.PI);
      ctx.fill();
    }
    const font = 13 * pr * big;
    ctx.font = `bold ${font}px system-ui, sans-serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    const w = Math.max(...shown.map((m) => ctx.measureText(String(m.number)).width), 0);
    const box = u.bbox;
    const tags = placeTags(shown, {
      w, h: font, pad: 2 * pr, bounds: { x0: box.left, y0: box.top, x1: box.left + box.width, y1: box.top + box.height },
    });
    shown.forEach(({ e, number, x, y }, i) => {
      const t = tags[i];
      const colour = e.kind === 'stable' ? Colours.stable : Colours.unstable;
      if (t.far) {
        ctx.strokeStyle = colour;
        ctx.lineWidth = pr;
        ctx.beginPath();
        const d = Math.hypot(t.x - x, t.y - y) || 1;
        ctx.moveTo(x + ((t.x - x) / d) * r, y + ((t.y - y) / d) * r);
        ctx.lineTo(t.x - ((t.x - x) / d) * font * 0.6, t.y - ((t.y - y) / d) * font * 0.6);
        ctx.stroke();
      }
      ctx.lineWidth = 3 * pr;
      ctx.strokeStyle = ink.halo;
      ctx.strokeText(String(number), t.x, t.y);
      ctx.fillStyle = colour;
      ctx.fillText(String(number), t.x, t.y);
    });
    ctx.restore();
  }
}

// The options of a tide chart (sea, bay and velocity against hours) of
// `view`, which draws its marks: the sections' samples and one period of
// the continuous series alike.
function tideOptions(view, units, range, timeLabel, incrs) {
  const len = unitText(units.length);
  const vel = unitText(units.velocity);
  return {
    ...chartSize(view.el),
    scales: { x: { time: false, range }, y: { range: (u, min, max) => symmetric(min, max) }, v: { range: (u, min, max) => symmetric(min, max) } },
    axes: [
      { ...axisStyle(), label: timeLabel, incrs, values: (u, s) => s.map((v) => String(v)) },
      { ...axisStyle(), label: `Water level [${len}]` },
      { ...axisStyle(), label: `Velocity [${vel}]`, scale: 'v', side: 1, grid: { show: false } },
    ],
    series: [
      { label: 'Time [h]', value: (u, v) => fmt(v) },
      { label: `Sea tide [${len}]`, stroke: Colours.sea, width: 2, value: (u, v) => fmt(v), points: { show: false } },
      { label: `Bay tide [${len}]`, stroke: Colours.bay, width: 2, dash: [8, 5], value: (u, v) => fmt(v), points: { show: false } },
      { label: `Inlet velocity [${vel}]`, stroke: Colours.velocity, width: 2, scale: 'v', value: (u, v) => fmt(v), points: { show: false } },
    ],
    cursor: { drag: { x: false, y: false } },
    hooks: { draw: [(u) => { view.drawMarks(u); view.onDraw?.(); }], ready: [toggleLegend], setSeries: [legendPressed] },
  };
}

// The moment of the tide a chart marks: a vertical at `hours` and a dot on
// the sea, the bay and the velocity there (`at`), in both tide charts.
function drawTideMarker(u, ctx, pr, ink, hours, at) {
  const x = u.valToPos(hours, 'x', true);
  ctx.strokeStyle = ink.chosen;
  ctx.lineWidth = 1.5 * pr;
  ctx.beginPath();
  ctx.moveTo(x, u.bbox.top);
  ctx.lineTo(x, u.bbox.top + u.bbox.height);
  ctx.stroke();
  for (const [v, scale, colour] of [[at.sea, 'y', Colours.sea], [at.bay, 'y', Colours.bay], [at.velocity, 'v', Colours.velocity]]) {
    ctx.beginPath();
    ctx.fillStyle = colour;
    ctx.arc(x, u.valToPos(v, scale, true), 5 * pr, 0, 2 * Math.PI);
    ctx.fill();
  }
}

export class Tides {
  constructor(el, { onDraw }) {
    this.el = el;
    this.onDraw = onDraw;
    this.chart = null;
    this.units = null;
  }

  build(units) {
    this.chart?.destroy();
    this.observer?.disconnect();
    this.units = units;
    this.chart = new uPlot(tideOptions(this, units, [0, 48], 'Time [h]', [6, 12]), [[], [], [], []], this.el);
    this.observer = follow(this.el, this.chart);
  }

  rebuild() {
    if (!this.result) return;
    this.build(this.units);
    this.show(this.result, this.units);
  }

  // The flood and ebb peaks of the section (its figures, from the model's
  // own answer: the continuous curves where the model has them), marked
  // as levels of the velocity axis; null for none.
  setPeaks(flood, ebb) {
    this.peaks = { flood, ebb };
  }

  // The section's series through one period from the model's continuous
  // answer (the binding's periodSeries), which the marker reads; null: the
  // half-hourly samples, read off linearly.
  setSeries(series) {
    this.series = series;
  }

  // The sea, bay and velocity at `hours`: from the period's series where it
  // is given (the tide repeats after its period), else between the
  // half-hourly samples.
  valuesAt(hours) {
    return this.series ? seriesAt(this.series, hours) : valuesAt(this.result, hours);
  }

  // The teaching marker at `hours` (NaN: none): a line through the three
  // curves with their values there. Returns {hours, sea, bay, velocity}.
  setMarker(hours) {
    this.marker = hours;
    this.chart?.redraw(false, false);
    return Number.isFinite(hours) && this.result ? this.valuesAt(hours) : null;
  }

  drawMarks(u) {
    const ctx = u.ctx;
    const pr = uPlot.pxRatio;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    ctx.font = `${12 * pr}px system-ui, sans-serif`;
    ctx.textBaseline = 'bottom';
    for (const [v, text] of [[this.peaks?.flood, 'flood peak'], [this.peaks?.ebb != null ? -this.peaks.ebb : null, 'ebb peak']]) {
      if (v == null || !Number.isFinite(v)) continue;
      const y = u.valToPos(v, 'v', true);
      ctx.strokeStyle = Colours.velocity;
      ctx.lineWidth = pr;
      ctx.setLineDash([2 * pr, 4 * pr]);
      ctx.beginPath();
      ctx.moveTo(u.bbox.left, y);
      ctx.lineTo(u.bbox.left + u.bbox.width, y);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = ink.axis;
      ctx.textAlign = 'right';
      ctx.fillText(`${text} ${fmt(Math.abs(v))} ${unitText(this.units.velocity)}`, u.bbox.left + u.bbox.width - 4 * pr, v >= 0 ? y - 2 * pr : y + 14 * pr);
    }
    if (Number.isFinite(this.marker) && this.result) {
      drawTideMarker(u, ctx, pr, ink, this.marker, this.valuesAt(this.marker));
    }
    ctx.restore();
  }

  show(result, units) {
    this.result = result;
    if (!this.chart || this.units.length !== units.length) this.build(units);
    this.chart.setData([result.timeAxis, result.seaTide, result.bayTide, result.velocity]);
  }
}

// The section through one period from the model's continuous answer: sea,
// bay and velocity, its peaks marked (flood and ebb on the velocity, high
// and low water on the levels) and the teaching marker moving along it.
export class PeriodTides {
  constructor(el, { onDraw }) {
    this.el = el;
    this.onDraw = onDraw;
    this.chart = null;
    this.units = null;
    this.series = null;
    this.marker = NaN;
  }

  build(units, period) {
    this.chart?.destroy();
    this.observer?.disconnect();
    this.units = units;
    this.period = period;
    this.chart = new uPlot(tideOptions(this, units, [0, period], 'Time through the period [h]', [1, 2, 3, 6]), [[], [], [], []], this.el);
    this.observer = follow(this.el, this.chart);
  }

  rebuild() {
    if (!this.series) return;
    const s = this.series;
    this.series = null;
    this.show(s, this.units);
  }

  setMarker(hours) {
    this.marker = hours;
    this.chart?.redraw(false, false);
  }

  drawMarks(u) {
    const s = this.series;
    if (!s) return;
    const ctx = u.ctx;
    const pr = uPlot.pxRatio;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    ctx.font = `${12 * pr}px system-ui, sans-serif`;
    const m = s.marks;
    // The velocity's peaks first, then the bay's and the sea's turns: a
    // label that would overlap one already drawn is left out (the summary
    // below the chart gives every mark in words).
    const marks = [
      [m.flood, 'v', Colours.velocity, 'flood peak', true],
      [m.ebb, 'v', Colours.velocity, 'ebb peak', false],
      [m.bayHigh, 'y', Colours.bay, 'bay HW', true],
      [m.bayLow, 'y', Colours.bay, 'bay LW', false],
      [m.seaHigh, 'y', Colours.sea, 'sea HW', true],
      [m.seaLow, 'y', Colours.sea, 'sea LW', false],
    ];
    const boxes = [];
    const overlaps = (b) => boxes.some((o) => b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1);
    for (const [mark, scale, colour, text, above] of marks) {
      if (!mark) continue;
      const x = u.valToPos(mark.hours, 'x', true);
      const y = u.valToPos(mark.value, scale, true);
      ctx.strokeStyle = colour;
      ctx.fillStyle = ink.halo;
      ctx.lineWidth = 2 * pr;
      ctx.beginPath();
      ctx.arc(x, y, 5 * pr, 0, 2 * Math.PI);
      ctx.fill();
      ctx.stroke();
      const v = scale === 'v' ? Math.abs(mark.value) : mark.value;
      const unit = unitText(scale === 'v' ? this.units.velocity : this.units.length);
      const label = `${text} ${fmt(v)} ${unit}`;
      const w = ctx.measureText(label).width;
      const h = 14 * pr;
      const toLeft = x + 7 * pr + w > u.bbox.left + u.bbox.width;
      const x0 = toLeft ? x - 7 * pr - w : x + 7 * pr;
      // Above (a high) or below (a low) its point, on the other side where
      // the chart's edge would cut it.
      let y0 = above ? y - 5 * pr - h : y + 5 * pr;
      if (y0 < u.bbox.top) y0 = y + 5 * pr;
      if (y0 + h > u.bbox.top + u.bbox.height) y0 = y - 5 * pr - h;
      const box = { x0, x1: x0 + w, y0, y1: y0 + h };
      if (overlaps(box) || x0 < u.bbox.left) continue;
      boxes.push(box);
      ctx.fillStyle = ink.axis;
      ctx.textAlign = 'left';
      ctx.textBaseline = 'top';
      ctx.fillText(label, x0, y0);
    }
    if (Number.isFinite(this.marker)) {
      const at = seriesAt(s, this.marker);
      drawTideMarker(u, ctx, pr, ink, at.phaseHours, at);
    }
    ctx.restore();
  }

  show(series, units) {
    const same = this.chart && this.units.length === units.length && this.period === series.periodHours;
    this.series = series;
    if (!same) this.build(units, series.periodHours);
    this.chart.setData([series.hours, series.seaTide, series.bayTide, series.velocity]);
  }
}

// The series of one period at `hours` of the tide (the period repeats):
// linear between its points, which are fine enough (720 a period, one a
// minute of a 12.42-hour tide) that this is within about 1e-5 of the
// curves' range of the continuous answer. phaseHours: the time within
// the period.
export function seriesAt(series, hours) {
  const T = series.periodHours;
  const t = series.hours;
  const phase = ((hours % T) + T) % T;
  const n = t.length - 1;
  const i = Math.min(n - 1, Math.max(0, Math.floor((phase / T) * n)));
  const w = (phase - t[i]) / (t[i + 1] - t[i]);
  const at = (a) => a[i] + w * (a[i + 1] - a[i]);
  return { hours, phaseHours: phase, sea: at(series.seaTide), bay: at(series.bayTide), velocity: at(series.velocity) };
}

// Every computed sweep step as a small dot of its curve's colour.
function stepDots(colour) {
  return { show: true, size: 3.5, width: 0, fill: colour, stroke: colour };
}

// The range of the log area axis: the trial areas with 2 % of it to spare
// at both ends, so that the end steps' dots are seen whole.
export function padLog(min, max) {
  if (!(min > 0) || !(max >= min)) return [min, max];
  const f = 10 ** (0.02 * Math.max(Math.log10(max / min), 1));
  return [min / f, max * f];
}

// The section's sea, bay and velocity at `hours`, linear between the
// half-hourly samples.
export function valuesAt(result, hours) {
  const t = result.timeAxis;
  const h = Math.min(Math.max(hours, t[0]), t[t.length - 1]);
  let i = Math.min(t.length - 2, Math.max(0, Math.floor((h - t[0]) / (t[1] - t[0]))));
  while (i > 0 && t[i] > h) i -= 1;
  const w = (h - t[i]) / (t[i + 1] - t[i]);
  const at = (a) => a[i] + w * (a[i + 1] - a[i]);
  return { hours: h, sea: at(result.seaTide), bay: at(result.bayTide), velocity: at(result.velocity) };
}

function fmt(v) {
  return v == null ? '—' : Number(v.toPrecision(4)).toString();
}

// A round upper end for the velocity axis, 10 % above the largest value.
function niceMax(max) {
  if (!Number.isFinite(max) || max <= 0) return 1;
  const target = max * 1.1;
  const step = 10 ** Math.floor(Math.log10(target));
  for (const m of [1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10]) if (m * step >= target) return m * step;
  return 10 * step;
}

function symmetric(min, max) {
  const m = Math.max(Math.abs(min ?? 0), Math.abs(max ?? 0));
  const top = niceMax(m / 1.1 * 1.05);
  return [-top, top];
}
