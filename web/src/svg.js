// The stability diagram as a picture file: SVG text drawn from the sweep's
// numbers (the same layout as the tool's --plot: every sweep step a dot, no
// line across intervals the sweep did not compute, the equilibria marked on
// their points and numbered, the numbers explained in the legend), and a
// PNG rendered from it.
import { Colours, CompareColours, extraCurves, padLog } from './charts.js';
import { fmtG, unitText, wrap } from './format.js';
import { areaTicks, placeTags, velocityTop, wideGaps } from './layout.js';

const W = 1200;
const PlotH = 730;  // the height without the caption's lines
const CaptionSize = 19;  // px in a 1200 px picture: legible when projected
const CaptionLine = 25;

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const num = (v) => Number(v.toFixed(2));

// Ticks of the velocity axis from 0 to `top`, and the decimals they need.
function yTicks(top) {
  const rough = top / 5;
  const p = 10 ** Math.floor(Math.log10(rough));
  const step = Number(([1, 2, 2.5, 5, 10].map((m) => m * p).find((v) => v >= rough)).toPrecision(6));
  const ticks = [];
  for (let i = 0; i * step <= top * (1 + 1e-9); ++i) ticks.push(Number((i * step).toPrecision(12)));
  const decimals = (String(step).split('.')[1] || '').length;
  return { ticks, decimals };
}

function niceTop(max) {
  const target = max * 1.1;
  const p = 10 ** Math.floor(Math.log10(target));
  return [1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10].map((m) => m * p).find((v) => v >= target);
}

// The diagram of a sweep (the tool's JSON) with the units of its case: all
// of its areas, or those from view.min to view.max (the page's zoom).
// `caption` is the text under the title (the case's inputs, the model, the
// criterion and any warning, in words), wrapped to the picture's width.
// `extras` are the models drawn beside it ({model, result}), as on the page.
export function diagramSvg(result, view = null, caption = '', extras = []) {
  const units = result.units;
  const longest = [result, ...extras.map((x) => x.result)].reduce((a, b) => (b.steps > a.steps ? b : a));
  const n = longest.steps;
  const xs = longest.sweepArea.slice(0, n);
  const more = extraCurves(extras);
  // The flood peak, the equilibrium velocity and, where the run gives it,
  // the ebb peak: the curves the page draws.
  const ebbCurve = result.peakEbbVel ? result.peakEbbVel.slice(0, n) : null;
  const curves = [result.peakVel.slice(0, result.steps), longest.equilVel.slice(0, n)];
  const finite = (a) => a.filter((v) => Number.isFinite(v));
  const xmin = Math.min(...finite(xs).filter((v) => v > 0));
  const xmax = Math.max(...finite(xs));
  const [p0, p1] = view ? [view.min, view.max] : padLog(xmin, xmax > xmin ? xmax : xmin * 10);
  const inView = (x) => x >= p0 && x <= p1;
  const vmax = Math.max(...[result, ...extras.map((x) => x.result)].map((r) => velocityTop(r, p0, p1)));
  const captionLines = caption ? caption.split('\n').flatMap((l) => wrap(l, 100)) : [];
  const M = { left: 110, right: 40, top: 60 + CaptionLine * captionLines.length, bottom: 95 };
  const H = PlotH + CaptionLine * captionLines.length;
  // Numbered as the page's table numbers them.
  let count = result.equilibria.length;
  const beside = extras.flatMap((x, m) => x.result.equilibria.map((e) => ({ ...e, number: ++count, model: x.model, ring: CompareColours[m % CompareColours.length] })));
  const shown = [...result.equilibria.map((e, i) => ({ ...e, number: i + 1 })), ...beside]
    .filter((e) => Number.isFinite(e.area) && Number.isFinite(e.velocity) && e.area > 0 && inView(e.area));
  const legendRows = 2 + (ebbCurve ? 1 : 0) + more.length + shown.length;
  const legendHeight = 16 + legendRows * 36;
  // Room above the curves for the legend in the plot's top right corner.
  const free = 1 - (legendHeight + 30) / (H - M.top - M.bottom);
  const top = Number.isFinite(vmax) && vmax > 0 ? niceTop(vmax / Math.max(free, 0.3) / 1.1) : 1;
  const lx0 = Math.log10(p0);
  const lx1 = Math.log10(p1);
  const pw = W - M.left - M.right;
  const ph = H - M.top - M.bottom;
  const X = (v) => M.left + ((Math.log10(v) - lx0) / (lx1 - lx0)) * pw;
  const Y = (v) => M.top + ph - (v / top) * ph;

  const out = [];
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="DejaVu Sans, Arial, sans-serif" font-size="22">`);
  out.push(`<rect width="${W}" height="${H}" fill="#fff"/>`);
  const area = unitText(units.area);
  const part = view ? `, areas ${fmtG(p0, 4)} to ${fmtG(p1, 4)} ${area}` : '';
  out.push(`<text x="${W / 2}" y="34" text-anchor="middle">Stability diagram: ${n} sweep steps${esc(part)}</text>`);
  captionLines.forEach((l, i) => out.push(`<text x="${W / 2}" y="${62 + CaptionLine * i}" text-anchor="middle" font-size="${CaptionSize}" class="caption">${esc(l)}</text>`));

  // Grid and ticks: a grid line and a label where the page's axis has a
  // label, a tick at every tick of it (longer at the decades).
  const ticks = areaTicks(p0, p1);
  out.push('<g stroke="#d9d9d9" stroke-width="1">');
  const labels = [];
  for (const t of ticks.filter((tk) => tk.label)) {
    const x = num(X(t.value));
    out.push(`<line x1="${x}" y1="${M.top}" x2="${x}" y2="${M.top + ph}"/>`);
    labels.push(t.decade !== null
      ? `<text x="${x}" y="${M.top + ph + 34}" text-anchor="middle">10<tspan dy="-10" font-size="16">${t.decade}</tspan></text>`
      : `<text x="${x}" y="${M.top + ph + 30}" text-anchor="middle">${esc(fmtG(t.value, 4))}</text>`);
  }
  const yt = yTicks(top);
  for (const v of yt.ticks) {
    const y = num(Y(v));
    out.push(`<line x1="${M.left}" y1="${y}" x2="${M.left + pw}" y2="${y}"/>`);
    labels.push(`<text x="${M.left - 12}" y="${y + 8}" text-anchor="end">${esc(v.toFixed(yt.decimals))}</text>`);
  }
  out.push('</g>');
  out.push('<g stroke="#000" stroke-width="1">');
  for (const t of ticks) {
    const x = num(X(t.value));
    out.push(`<line x1="${x}" y1="${M.top + ph}" x2="${x}" y2="${M.top + ph - (t.decade !== null ? 12 : 6)}"/>`);
  }
  out.push('</g>');
  out.push(...labels);
  out.push(`<rect x="${M.left}" y="${M.top}" width="${pw}" height="${ph}" fill="none" stroke="#000" stroke-width="1.5"/>`);

  // The curves, broken where a value is not finite and across the
  // intervals too wide to join; a dot on every computed step.
  const breaks = new Set(wideGaps(xs));
  const shownAt = (ys, i) => Number.isFinite(xs[i]) && xs[i] > 0 && Number.isFinite(ys[i]);
  const path = (ys) => {
    let d = '';
    let pen = false;
    for (let i = 0; i < xs.length; ++i) {
      if (!shownAt(ys, i)) { pen = false; continue; }
      d += `${pen ? 'L' : 'M'}${num(X(xs[i]))},${num(Y(Math.min(ys[i], top * 2)))}`;
      pen = !breaks.has(i);
    }
    return d;
  };
  const dots = (ys, colour) => {
    const out = [`<g fill="${colour}" class="steps">`];
    for (let i = 0; i < xs.length; ++i)
      if (shownAt(ys, i) && ys[i] <= top && inView(xs[i])) out.push(`<circle cx="${num(X(xs[i]))}" cy="${num(Y(ys[i]))}" r="2.6"/>`);
    out.push('</g>');
    return out.join('');
  };
  out.push(`<clipPath id="plot"><rect x="${M.left}" y="${M.top}" width="${pw}" height="${ph}"/></clipPath>`);
  out.push(`<g fill="none" stroke-width="2.5" clip-path="url(#plot)">`);
  out.push(`<path d="${path(curves[0])}" stroke="${Colours.peak}"/>`);
  out.push(`<path d="${path(curves[1])}" stroke="${Colours.equil}" stroke-dasharray="8 5"/>`);
  if (ebbCurve) out.push(`<path d="${path(ebbCurve)}" stroke="${Colours.ebb}" stroke-dasharray="2 3"/>`);
  for (const c of more) out.push(`<path d="${path(c.values.slice(0, c.steps))}" stroke="${c.colour}" stroke-dasharray="${c.dash.join(' ')}"/>`);
  out.push('</g>');
  out.push(dots(curves[0], Colours.peak), dots(curves[1], Colours.equil));
  if (ebbCurve) out.push(dots(ebbCurve, Colours.ebb));

  // Equilibria: a marker centred on the point, a dot on the point itself.
  const r = 11;
  const colourOf = (e) => (e.kind === 'stable' ? Colours.stable : Colours.unstable);
  const mark = (e, x, y) =>
    e.kind === 'stable'
      ? `<circle cx="${x}" cy="${y}" r="${r}" fill="none" stroke="${Colours.stable}" stroke-width="2"/>`
      : `<rect x="${x - r}" y="${y - r}" width="${2 * r}" height="${2 * r}" fill="none" stroke="${Colours.unstable}" stroke-width="2"/>`;
  const markers = shown.map((e) => ({ e, x: num(X(e.area)), y: num(Y(e.velocity)), r }));
  for (const m of markers) {
    if (m.e.ring) out.push(`<circle cx="${m.x}" cy="${m.y}" r="${r + 5}" fill="none" stroke="${m.e.ring}" stroke-width="2"/>`);
    out.push(mark(m.e, m.x, m.y));
    out.push(`<circle cx="${m.x}" cy="${m.y}" r="2" fill="#000"/>`);
  }

  // Axis titles.
  out.push(`<text x="${M.left + pw / 2}" y="${H - 22}" text-anchor="middle">Inlet cross-sectional area [${esc(area)}]</text>`);
  out.push(`<text transform="translate(32 ${M.top + ph / 2}) rotate(-90)" text-anchor="middle">Velocity [${esc(unitText(units.velocity))}]</text>`);

  // Legend, then the equilibria's numbers beside their markers, clear of
  // the legend, the markers and each other.
  const entries = [
    { label: 'flood peak velocity, into the bay (dots: sweep steps)', draw: (x, y) => `<line x1="${x}" y1="${y}" x2="${x + 60}" y2="${y}" stroke="${Colours.peak}" stroke-width="2.5"/>` },
    { label: 'equilibrium velocity', draw: (x, y) => `<line x1="${x}" y1="${y}" x2="${x + 60}" y2="${y}" stroke="${Colours.equil}" stroke-width="2.5" stroke-dasharray="8 5"/>` },
    ...(ebbCurve ? [{ label: 'ebb peak velocity, out of the bay', draw: (x, y) => `<line x1="${x}" y1="${y}" x2="${x + 60}" y2="${y}" stroke="${Colours.ebb}" stroke-width="2.5" stroke-dasharray="2 3"/>` }] : []),
    ...more.map((c) => ({ label: c.label.replace(/^Flood/, 'flood').replace(/^Ebb/, 'ebb'), draw: (x, y) => `<line x1="${x}" y1="${y}" x2="${x + 60}" y2="${y}" stroke="${c.colour}" stroke-width="2.5" stroke-dasharray="${c.dash.join(' ')}"/>` })),
    ...shown.map((e) => ({
      label: `${e.number}  ${e.kind} equilibrium${e.model ? ` (${e.model})` : ''}: A = ${fmtG(e.area, 4)} ${unitText(units.area)}, V = ${fmtG(e.velocity, 3)} ${unitText(units.velocity)}`,
      draw: (x, y) => mark(e, x + 30, y),
    })),
  ];
  // About 12.5 px a character at this size.
  const lw = 112 + Math.ceil(12.5 * Math.max(...entries.map((en) => en.label.length)));
  const lh = legendHeight;
  const lx = M.left + pw - lw - 16;
  const ly = M.top + 14;
  out.push(`<rect x="${lx}" y="${ly}" width="${lw}" height="${lh}" fill="#fff" stroke="#000" stroke-width="1.5"/>`);
  entries.forEach((en, i) => {
    const y = ly + 26 + i * 36;
    out.push(en.draw(lx + 16, y));
    out.push(`<text x="${lx + 96}" y="${y + 8}">${esc(en.label)}</text>`);
  });
  const tagW = 14 * String(result.equilibria.length).length;
  const tags = placeTags(markers, {
    w: tagW,
    h: 22,
    pad: 3,
    bounds: { x0: M.left, y0: M.top, x1: M.left + pw, y1: M.top + ph },
    avoid: [{ x0: lx, y0: ly, x1: lx + lw, y1: ly + lh }],
  });
  markers.forEach((m, i) => {
    const t = tags[i];
    const colour = colourOf(m.e);
    if (t.far) {
      const d = Math.hypot(t.x - m.x, t.y - m.y) || 1;
      const [ux, uy] = [(t.x - m.x) / d, (t.y - m.y) / d];
      out.push(`<line x1="${num(m.x + ux * r)}" y1="${num(m.y + uy * r)}" x2="${num(t.x - ux * 12)}" y2="${num(t.y - uy * 12)}" stroke="${colour}" stroke-width="1"/>`);
    }
    out.push(`<text x="${num(t.x)}" y="${num(t.y + 8)}" text-anchor="middle" font-weight="bold" fill="${colour}" stroke="#fff" stroke-width="4" paint-order="stroke" class="tag">${m.e.number}</text>`);
  });
  out.push('</svg>');
  return out.join('\n');
}

// The same picture as PNG (a Blob), rendered by the browser.
export function diagramPng(result, view = null, caption = '', extras = []) {
  return svgPng(diagramSvg(result, view, caption, extras));
}

// Any of the page's SVG pictures as PNG (a Blob), at its own size.
export function svgPng(svg) {
  const width = Number(/width="(\d+)"/.exec(svg)[1]);
  const height = Number(/height="(\d+)"/.exec(svg)[1]);
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('the PNG could not be made'))), 'image/png');
    };
    img.onerror = () => reject(new Error('the diagram could not be rendered'));
    img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  });
}
