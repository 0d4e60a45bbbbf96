// The two charts on the page, drawn with uPlot: the stability diagram (peak
// inlet velocity and equilibrium velocity against the area, log area axis,
// the equilibria marked) and the tides at one area over 48 hours.
import uPlot from 'uplot';
import { unitText } from './format.js';

export const Colours = {
  peak: '#1f77b4',
  equil: '#ff7f0e',
  stable: '#2ca02c',
  unstable: '#d62728',
  sea: '#1f77b4',
  bay: '#2ca02c',
  velocity: '#d62728',
  chosen: '#555555',
};

function chartSize(el) {
  const width = Math.max(260, Math.floor(el.clientWidth || 600));
  return { width, height: Math.round(Math.min(440, Math.max(300, width * 0.58))) };
}

// Resizes a chart with its box.
function follow(el, chart) {
  const observer = new ResizeObserver(() => {
    const size = chartSize(el);
    if (size.width !== chart.width || size.height !== chart.height) chart.setSize(size);
  });
  observer.observe(el);
  return observer;
}

// The x values of the log axis' labels: decades only, as powers of ten.
function logValues(u, splits) {
  return splits.map((v) => {
    const e = Math.log10(v);
    return Math.abs(e - Math.round(e)) < 1e-9 ? formatDecade(Math.round(e)) : '';
  });
}
function formatDecade(e) {
  if (e >= 0 && e <= 4) return String(10 ** e);
  if (e < 0 && e >= -3) return (10 ** e).toFixed(-e);
  return `1e${e}`;
}

const axisStyle = { stroke: '#222', grid: { stroke: '#e3e3e3', width: 1 }, ticks: { stroke: '#bbb', width: 1 } };

export class Diagram {
  // onDraw: called after every draw; onPick(area): a click on the plot.
  constructor(el, { onDraw, onPick }) {
    this.el = el;
    this.onDraw = onDraw;
    this.onPick = onPick;
    this.equilibria = [];
    this.chosen = null;
    this.units = null;
    this.chart = null;
  }

  build(units) {
    this.chart?.destroy();
    this.observer?.disconnect();
    this.units = units;
    const self = this;
    const opts = {
      ...chartSize(this.el),
      scales: {
        x: { time: false, distr: 3 },
        y: { range: (u, min, max) => [0, niceMax(max)] },
      },
      axes: [
        { ...axisStyle, label: `Inlet cross-sectional area [${unitText(units.area)}]`, values: logValues },
        { ...axisStyle, label: `Velocity [${unitText(units.velocity)}]` },
      ],
      series: [
        { label: `Area [${unitText(units.area)}]`, value: (u, v) => fmt(v) },
        { label: 'Peak inlet velocity', stroke: Colours.peak, width: 2, value: (u, v) => fmt(v), points: { show: false } },
        { label: 'Equilibrium velocity', stroke: Colours.equil, width: 2, dash: [8, 5], value: (u, v) => fmt(v), points: { show: false } },
      ],
      legend: { live: true },
      cursor: { drag: { x: false, y: false } },
      hooks: {
        draw: [(u) => { self.drawMarks(u); self.onDraw?.(); }],
        ready: [(u) => {
          u.over.addEventListener('click', () => {
            if (u.cursor.left == null || u.cursor.left < 0) return;
            self.onPick?.(u.posToVal(u.cursor.left, 'x'));
          });
        }],
      },
    };
    this.chart = new uPlot(opts, [[], [], []], this.el);
    this.observer = follow(this.el, this.chart);
  }

  // Draws the sweep of `result` (the tool's JSON) in `units`.
  show(result, units, chosen) {
    if (!this.chart || this.units.area !== units.area) this.build(units);
    const n = result.steps;
    this.equilibria = result.equilibria;
    this.chosen = chosen;
    this.chart.setData([result.sweepArea.slice(0, n), result.peakVel.slice(0, n), result.equilVel.slice(0, n)]);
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
      ctx.strokeStyle = Colours.chosen;
      ctx.lineWidth = 1.5 * pr;
      ctx.setLineDash([3 * pr, 3 * pr]);
      ctx.beginPath();
      ctx.moveTo(x, u.bbox.top);
      ctx.lineTo(x, u.bbox.top + u.bbox.height);
      ctx.stroke();
      ctx.setLineDash([]);
    }
    const r = 7 * pr;
    ctx.lineWidth = 2 * pr;
    for (const e of this.equilibria) {
      if (!Number.isFinite(e.area) || !Number.isFinite(e.velocity) || e.area <= 0) continue;
      const x = u.valToPos(e.area, 'x', true);
      const y = u.valToPos(e.velocity, 'y', true);
      ctx.beginPath();
      if (e.kind === 'stable') {
        ctx.strokeStyle = Colours.stable;
        ctx.arc(x, y, r, 0, 2 * Math.PI);
      } else {
        ctx.strokeStyle = Colours.unstable;
        ctx.rect(x - r, y - r, 2 * r, 2 * r);
      }
      ctx.stroke();
    }
    ctx.restore();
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
    const len = unitText(units.length);
    const vel = unitText(units.velocity);
    const opts = {
      ...chartSize(this.el),
      scales: { x: { time: false, range: [0, 48] }, y: { range: (u, min, max) => symmetric(min, max) }, v: { range: (u, min, max) => symmetric(min, max) } },
      axes: [
        { ...axisStyle, label: 'Time [h]', incrs: [6, 12], values: (u, s) => s.map((v) => String(v)) },
        { ...axisStyle, label: `Water level [${len}]` },
        { ...axisStyle, label: `Velocity [${vel}]`, scale: 'v', side: 1, grid: { show: false } },
      ],
      series: [
        { label: 'Time [h]', value: (u, v) => fmt(v) },
        { label: `Sea tide [${len}]`, stroke: Colours.sea, width: 2, value: (u, v) => fmt(v), points: { show: false } },
        { label: `Bay tide [${len}]`, stroke: Colours.bay, width: 2, dash: [8, 5], value: (u, v) => fmt(v), points: { show: false } },
        { label: `Inlet velocity [${vel}]`, stroke: Colours.velocity, width: 2, scale: 'v', value: (u, v) => fmt(v), points: { show: false } },
      ],
      cursor: { drag: { x: false, y: false } },
      hooks: { draw: [() => this.onDraw?.()] },
    };
    this.chart = new uPlot(opts, [[], [], [], []], this.el);
    this.observer = follow(this.el, this.chart);
  }

  show(result, units) {
    if (!this.chart || this.units.length !== units.length) this.build(units);
    this.chart.setData([result.timeAxis, result.seaTide, result.bayTide, result.velocity]);
  }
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
