// The stability diagram as a picture file: SVG text drawn from the sweep's
// numbers (the same layout as the tool's --plot), and a PNG rendered from it.
import { Colours } from './charts.js';
import { fmtG, unitText } from './format.js';

const W = 1200;
const H = 800;
const M = { left: 110, right: 40, top: 70, bottom: 95 };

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

// The diagram of a sweep (the tool's JSON) with the units of its case.
export function diagramSvg(result) {
  const units = result.units;
  const n = result.steps;
  const xs = result.sweepArea.slice(0, n);
  const curves = [result.peakVel.slice(0, n), result.equilVel.slice(0, n)];
  const finite = (a) => a.filter((v) => Number.isFinite(v));
  const xmin = Math.min(...finite(xs).filter((v) => v > 0));
  const xmax = Math.max(...finite(xs));
  const vmax = Math.max(...finite(curves[0]), ...finite(curves[1]));
  const shown = result.equilibria.filter((e) => Number.isFinite(e.area) && Number.isFinite(e.velocity) && e.area > 0);
  const legendRows = 2 + shown.length;
  const legendHeight = 16 + legendRows * 36;
  // Room above the curves for the legend in the plot's top right corner.
  const free = 1 - (legendHeight + 30) / (H - M.top - M.bottom);
  const top = Number.isFinite(vmax) && vmax > 0 ? niceTop(vmax / free / 1.1) : 1;
  const lx0 = Math.log10(xmin);
  const lx1 = xmax > xmin ? Math.log10(xmax) : lx0 + 1;
  const pw = W - M.left - M.right;
  const ph = H - M.top - M.bottom;
  const X = (v) => M.left + ((Math.log10(v) - lx0) / (lx1 - lx0)) * pw;
  const Y = (v) => M.top + ph - (v / top) * ph;

  const out = [];
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="DejaVu Sans, Arial, sans-serif" font-size="22">`);
  out.push(`<rect width="${W}" height="${H}" fill="#fff"/>`);
  out.push(`<text x="${W / 2}" y="40" text-anchor="middle">Stability diagram: ${n} sweep steps</text>`);

  // Grid and ticks.
  out.push('<g stroke="#d9d9d9" stroke-width="1">');
  const labels = [];
  // The trial areas are single-precision multiples: 0.1 may start at 0.10000000149.
  for (let e = Math.ceil(lx0 - 1e-6); e <= Math.floor(lx1 + 1e-6); ++e) {
    const x = num(Math.min(M.left + pw, Math.max(M.left, X(10 ** e))));
    out.push(`<line x1="${x}" y1="${M.top}" x2="${x}" y2="${M.top + ph}"/>`);
    labels.push(`<text x="${x}" y="${M.top + ph + 34}" text-anchor="middle">10<tspan dy="-10" font-size="16">${e}</tspan></text>`);
  }
  const yt = yTicks(top);
  for (const v of yt.ticks) {
    const y = num(Y(v));
    out.push(`<line x1="${M.left}" y1="${y}" x2="${M.left + pw}" y2="${y}"/>`);
    labels.push(`<text x="${M.left - 12}" y="${y + 8}" text-anchor="end">${esc(v.toFixed(yt.decimals))}</text>`);
  }
  out.push('</g>');
  // Minor ticks of the log axis.
  out.push('<g stroke="#000" stroke-width="1">');
  for (let e = Math.floor(lx0); e <= Math.ceil(lx1); ++e) {
    for (let m = 1; m < 10; ++m) {
      const v = m * 10 ** e;
      const lv = Math.log10(v);
      if (lv < lx0 - 1e-9 || lv > lx1 + 1e-9) continue;
      const x = num(X(v));
      const len = m === 1 ? 12 : 6;
      out.push(`<line x1="${x}" y1="${M.top + ph}" x2="${x}" y2="${M.top + ph - len}"/>`);
    }
  }
  out.push('</g>');
  out.push(...labels);
  out.push(`<rect x="${M.left}" y="${M.top}" width="${pw}" height="${ph}" fill="none" stroke="#000" stroke-width="1.5"/>`);

  // The curves, broken where a value is not finite.
  const path = (ys) => {
    let d = '';
    let pen = false;
    for (let i = 0; i < xs.length; ++i) {
      const ok = Number.isFinite(xs[i]) && xs[i] > 0 && Number.isFinite(ys[i]);
      if (!ok) { pen = false; continue; }
      d += `${pen ? 'L' : 'M'}${num(X(xs[i]))},${num(Y(Math.min(ys[i], top * 2)))}`;
      pen = true;
    }
    return d;
  };
  out.push(`<g fill="none" stroke-width="2.5" clip-path="url(#plot)">`);
  out.push(`<clipPath id="plot"><rect x="${M.left}" y="${M.top}" width="${pw}" height="${ph}"/></clipPath>`);
  out.push(`<path d="${path(curves[0])}" stroke="${Colours.peak}"/>`);
  out.push(`<path d="${path(curves[1])}" stroke="${Colours.equil}" stroke-dasharray="8 5"/>`);
  out.push('</g>');

  // Equilibria.
  const r = 11;
  const mark = (e, x, y) =>
    e.kind === 'stable'
      ? `<circle cx="${x}" cy="${y}" r="${r}" fill="none" stroke="${Colours.stable}" stroke-width="2"/>`
      : `<rect x="${x - r}" y="${y - r}" width="${2 * r}" height="${2 * r}" fill="none" stroke="${Colours.unstable}" stroke-width="2"/>`;
  for (const e of shown) out.push(mark(e, num(X(e.area)), num(Y(e.velocity))));

  // Axis titles.
  out.push(`<text x="${M.left + pw / 2}" y="${H - 22}" text-anchor="middle">Inlet cross-sectional area [${esc(unitText(units.area))}]</text>`);
  out.push(`<text transform="translate(32 ${M.top + ph / 2}) rotate(-90)" text-anchor="middle">Velocity [${esc(unitText(units.velocity))}]</text>`);

  // Legend.
  const entries = [
    { label: 'peak inlet velocity', draw: (x, y) => `<line x1="${x}" y1="${y}" x2="${x + 60}" y2="${y}" stroke="${Colours.peak}" stroke-width="2.5"/>` },
    { label: 'equilibrium velocity', draw: (x, y) => `<line x1="${x}" y1="${y}" x2="${x + 60}" y2="${y}" stroke="${Colours.equil}" stroke-width="2.5" stroke-dasharray="8 5"/>` },
    ...shown.map((e) => ({
      label: `${e.kind} equilibrium: A = ${fmtG(e.area, 4)} ${unitText(units.area)}, V = ${fmtG(e.velocity, 3)} ${unitText(units.velocity)}`,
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
  out.push('</svg>');
  return out.join('\n');
}

// The same picture as PNG (a Blob), rendered by the browser.
export function diagramPng(result) {
  const svg = diagramSvg(result);
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = W;
      canvas.height = H;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('the PNG could not be made'))), 'image/png');
    };
    img.onerror = () => reject(new Error('the diagram could not be rendered'));
    img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  });
}
