// The flow diagram of two inlets of a system as SVG text: over the plane
// of the two inlets' areas (log axes), the direction of their evolution on
// the study layer's grid (arrows), the two equilibrium curves r₁ = 0 and
// r₂ = 0 (the nullclines, traced through the grid by linear interpolation
// between its points: as accurate as the grid), the equilibria that lie in
// the plane by kind, the separatrices and trajectories the study layer
// followed, and the trajectories from the points the user clicked. The
// numbers are the binding's (zef_system_view's "flow"); this file only
// draws them. The page shows this SVG and exports it, so the two are one.
import { fmtG, unitText, wrap } from './format.js';
import { areaTicks } from './layout.js';

export const FlowColours = {
  arrow: '#8c8c8c',
  null1: '#1f77b4',
  null2: '#d95f02',
  stable: '#2ca02c',
  unstable: '#d62728',
  saddle: '#7b4fa6',
  separatrix: '#333333',
  path: '#9a9a9a',
  mine: '#000000',
};

const W = 1000;
const M = { left: 100, right: 330, top: 60, bottom: 90 };
const PH = 620;
const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const num = (v) => Number(v.toFixed(2));

// The plot's frame and its maps from areas to pixels and back.
export function flowFrame(flow, captionLines = 0) {
  const top = M.top + 25 * captionLines;
  const a1 = flow.area1;
  const a2 = flow.area2;
  const [x0, x1] = [Math.log10(a1[0]), Math.log10(a1[a1.length - 1])];
  const [y0, y1] = [Math.log10(a2[0]), Math.log10(a2[a2.length - 1])];
  const pw = W - M.left - M.right;
  const box = { left: M.left, top, width: pw, height: PH };
  return {
    box,
    width: W,
    height: top + PH + M.bottom,
    X: (a) => M.left + ((Math.log10(a) - x0) / (x1 - x0)) * pw,
    Y: (a) => top + PH - ((Math.log10(a) - y0) / (y1 - y0)) * PH,
    // The areas at a point of the picture (its own pixels); null outside.
    areasAt: (px, py) => {
      const u = (px - M.left) / pw;
      const v = (top + PH - py) / PH;
      if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return null;
      return [10 ** (x0 + u * (x1 - x0)), 10 ** (y0 + v * (y1 - y0))];
    },
  };
}

// The segments of the curve where `values` (on the n by n grid, entry
// j * n + i) is zero: marching squares, each crossing of a cell's edge at
// the linear interpolant's zero. Points are grid coordinates (i, j).
export function zeroSegments(values, n) {
  const segs = [];
  const v = (i, j) => values[j * n + i];
  for (let j = 0; j + 1 < n; ++j) {
    for (let i = 0; i + 1 < n; ++i) {
      const c = [[i, j], [i + 1, j], [i + 1, j + 1], [i, j + 1]];
      const z = c.map(([a, b]) => v(a, b));
      if (z.some((x) => x === null || !Number.isFinite(x))) continue;
      const cross = [];
      for (let k = 0; k < 4; ++k) {
        const [p, q] = [c[k], c[(k + 1) % 4]];
        const [zp, zq] = [z[k], z[(k + 1) % 4]];
        if ((zp < 0) !== (zq < 0)) {
          const t = zp / (zp - zq);
          cross.push([p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])]);
        }
      }
      if (cross.length === 2) segs.push(cross);
      else if (cross.length === 4) segs.push([cross[0], cross[1]], [cross[2], cross[3]]);
    }
  }
  return segs;
}

function marker(kind, x, y, r = 9) {
  if (kind === 'stable') return `<circle cx="${x}" cy="${y}" r="${r}" fill="${FlowColours.stable}" stroke="#fff" stroke-width="1.5"/>`;
  if (kind === 'unstable') return `<rect x="${x - r}" y="${y - r}" width="${2 * r}" height="${2 * r}" fill="${FlowColours.unstable}" stroke="#fff" stroke-width="1.5"/>`;
  return `<path d="M${x},${y - r * 1.2}L${x + r * 1.2},${y}L${x},${y + r * 1.2}L${x - r * 1.2},${y}Z" fill="${FlowColours.saddle}" stroke="#fff" stroke-width="1.5"/>`;
}

// The diagram: `flow` the binding's, `system` the system's JSON (its
// equilibria and units), `mine` the user's trajectories, `caption` text.
export function flowSvg(flow, system, mine = [], caption = '') {
  const captionLines = caption ? caption.split('\n').flatMap((l) => wrap(l, 85)) : [];
  const f = flowFrame(flow, captionLines.length);
  const { box, X, Y } = f;
  const n = flow.area1.length;
  const names = flow.inlets;
  const [first, second] = [names[flow.first], names[flow.second]];
  const area = unitText(system.units.area);
  const out = [];
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${f.width}" height="${f.height}" viewBox="0 0 ${f.width} ${f.height}" font-family="DejaVu Sans, Arial, sans-serif" font-size="20">`);
  out.push(`<rect width="${f.width}" height="${f.height}" fill="#fff"/>`);
  out.push(`<text x="${box.left + box.width / 2}" y="32" text-anchor="middle">Flow diagram of ${esc(first)} and ${esc(second)}</text>`);
  captionLines.forEach((l, i) => out.push(`<text x="${box.left + box.width / 2}" y="${60 + 25 * i}" text-anchor="middle" font-size="18" class="caption">${esc(l)}</text>`));

  // Grid lines and labels where the axes have labels.
  const grid = ['<g stroke="#e0e0e0" stroke-width="1">'];
  const labels = [];
  const lx = [Math.log10(flow.area1[0]), Math.log10(flow.area1[n - 1])];
  const ly = [Math.log10(flow.area2[0]), Math.log10(flow.area2[n - 1])];
  for (const t of areaTicks(10 ** lx[0], 10 ** lx[1]).filter((tk) => tk.label)) {
    const x = num(X(t.value));
    grid.push(`<line x1="${x}" y1="${box.top}" x2="${x}" y2="${box.top + box.height}"/>`);
    labels.push(`<text x="${x}" y="${box.top + box.height + 28}" text-anchor="middle">${esc(fmtG(t.value, 4))}</text>`);
  }
  for (const t of areaTicks(10 ** ly[0], 10 ** ly[1]).filter((tk) => tk.label)) {
    const y = num(Y(t.value));
    grid.push(`<line x1="${box.left}" y1="${y}" x2="${box.left + box.width}" y2="${y}"/>`);
    labels.push(`<text x="${box.left - 10}" y="${y + 7}" text-anchor="end">${esc(fmtG(t.value, 4))}</text>`);
  }
  grid.push('</g>');
  out.push(...grid, ...labels);
  out.push(`<clipPath id="flow-plot"><rect x="${box.left}" y="${box.top}" width="${box.width}" height="${box.height}"/></clipPath>`);
  out.push(`<g clip-path="url(#flow-plot)">`);

  // Arrows of the direction, on every other grid point: in ln A the
  // evolution's velocity is (r₁, r₂) itself; drawn at one length.
  const gx = (i) => X(flow.area1[i]);
  const gy = (j) => Y(flow.area2[j]);
  const step = n > 24 ? 2 : 1;
  const len = Math.min(box.width, box.height) / (n / step) * 0.42;
  const arrows = [];
  for (let j = 0; j < n; j += step) {
    for (let i = 0; i < n; i += step) {
      const r1 = flow.rate1[j * n + i];
      const r2 = flow.rate2[j * n + i];
      if (r1 === null || r2 === null) continue;
      // Screen direction: x grows with ln A₁ as the plot's scale does.
      const sx = r1 * (box.width / Math.log(10 ** (lx[1] - lx[0])));
      const sy = -r2 * (box.height / Math.log(10 ** (ly[1] - ly[0])));
      const h = Math.hypot(sx, sy);
      if (!(h > 0)) continue;
      const [ux, uy] = [sx / h, sy / h];
      const [x, y] = [gx(i), gy(j)];
      const [ex, ey] = [x + ux * len, y + uy * len];
      const head = len * 0.35;
      arrows.push(`M${num(x)},${num(y)}L${num(ex)},${num(ey)}M${num(ex - head * (ux - 0.5 * uy))},${num(ey - head * (uy + 0.5 * ux))}L${num(ex)},${num(ey)}L${num(ex - head * (ux + 0.5 * uy))},${num(ey - head * (uy - 0.5 * ux))}`);
    }
  }
  out.push(`<path d="${arrows.join('')}" fill="none" stroke="${FlowColours.arrow}" stroke-width="1.3" class="arrows"/>`);

  // The nullclines, in the grid's coordinates mapped to the plot's.
  const at = (p) => {
    const [i, j] = p;
    const i0 = Math.min(Math.floor(i), n - 2);
    const j0 = Math.min(Math.floor(j), n - 2);
    const x = gx(i0) + (i - i0) * (gx(i0 + 1) - gx(i0));
    const y = gy(j0) + (j - j0) * (gy(j0 + 1) - gy(j0));
    return `${num(x)},${num(y)}`;
  };
  const curve = (values, colour, cls) => {
    const d = zeroSegments(values, n).map(([a, b]) => `M${at(a)}L${at(b)}`).join('');
    out.push(`<path d="${d}" fill="none" stroke="${colour}" stroke-width="3" class="${cls}"/>`);
  };
  curve(flow.rate1, FlowColours.null1, 'nullcline1');
  curve(flow.rate2, FlowColours.null2, 'nullcline2');

  // The study layer's paths, then the user's.
  const line = (p) => p.area1.map((a, k) => `${k ? 'L' : 'M'}${num(X(a))},${num(Y(p.area2[k]))}`).join('');
  for (const p of flow.paths) {
    out.push(p.kind === 'separatrix'
      ? `<path d="${line(p)}" fill="none" stroke="${FlowColours.separatrix}" stroke-width="2" stroke-dasharray="7 4" class="separatrix"/>`
      : `<path d="${line(p)}" fill="none" stroke="${FlowColours.path}" stroke-width="1.6" class="trajectory"/>`);
  }
  const layers = flowLayers(flow, system, mine, caption);
  out.push(`<g class="mine-layer">${layers.mine}</g>`);

  // The equilibria in the plane, numbered as the system's table.
  for (const k of flow.inPlane) {
    const e = system.equilibria[k];
    const x = num(X(e.areas[first]));
    const y = num(Y(e.areas[second]));
    out.push(marker(e.kind, x, y));
    out.push(`<text x="${x + 13}" y="${y - 10}" font-weight="bold" fill="#000" stroke="#fff" stroke-width="4" paint-order="stroke" class="tag">${k + 1}</text>`);
  }
  out.push('</g>');
  out.push(`<rect x="${box.left}" y="${box.top}" width="${box.width}" height="${box.height}" fill="none" stroke="#000" stroke-width="1.5"/>`);
  out.push(`<text x="${box.left + box.width / 2}" y="${f.height - 25}" text-anchor="middle">${esc(first)} area [${esc(area)}]</text>`);
  out.push(`<text transform="translate(30 ${box.top + box.height / 2}) rotate(-90)" text-anchor="middle">${esc(second)} area [${esc(area)}]</text>`);

  out.push(`<g class="legend">${layers.legend}</g>`);
  out.push('</svg>');
  return out.join('\n');
}

// The two parts of the diagram that a click changes: the user's
// trajectories and the legend (which names them once there is one). The
// page puts them in place of the same parts of the diagram it shows, which
// is then the diagram flowSvg draws, without drawing the field again.
export function flowLayers(flow, system, mine = [], caption = '') {
  const captionLines = caption ? caption.split('\n').flatMap((l) => wrap(l, 85)) : [];
  const { box, X, Y } = flowFrame(flow, captionLines.length);
  const line = (p) => p.area1.map((a, k) => `${k ? 'L' : 'M'}${num(X(a))},${num(Y(p.area2[k]))}`).join('');
  const paths = [];
  for (const p of mine) {
    if (p.area1.length < 1) continue;
    paths.push(`<path d="${line(p)}" fill="none" stroke="${FlowColours.mine}" stroke-width="2.6" class="mine"/>`);
    paths.push(`<circle cx="${num(X(p.area1[0]))}" cy="${num(Y(p.area2[0]))}" r="5" fill="${FlowColours.mine}" class="mine-start"/>`);
  }
  return { mine: paths.join('\n'), legend: legendMarkup(flow, system, mine, box) };
}

// The legend, right of the plot.
function legendMarkup(flow, system, mine, box) {
  const names = flow.inlets;
  const [first, second] = [names[flow.first], names[flow.second]];
  const out = [];
  const kinds = [...new Set(flow.inPlane.map((k) => system.equilibria[k].kind))];
  const rows = [
    [`<line x1="0" y1="0" x2="40" y2="0" stroke="${FlowColours.null1}" stroke-width="3"/>`, `${first} in equilibrium`],
    [`<line x1="0" y1="0" x2="40" y2="0" stroke="${FlowColours.null2}" stroke-width="3"/>`, `${second} in equilibrium`],
    [`<path d="M0,0L40,0M30,-6L40,0L30,6" fill="none" stroke="${FlowColours.arrow}" stroke-width="1.5"/>`, 'direction of the areas'],
    [`<line x1="0" y1="0" x2="40" y2="0" stroke="${FlowColours.separatrix}" stroke-width="2" stroke-dasharray="7 4"/>`, 'separatrix'],
    [`<line x1="0" y1="0" x2="40" y2="0" stroke="${FlowColours.path}" stroke-width="1.6"/>`, 'trajectory'],
    ...(mine.length ? [[`<line x1="0" y1="0" x2="40" y2="0" stroke="${FlowColours.mine}" stroke-width="2.6"/>`, 'from your click']] : []),
    ...kinds.map((k) => [marker(k, 20, 0), `${k} equilibrium`]),
  ];
  const lx0 = box.left + box.width + 24;
  rows.forEach(([sym, label], i) => {
    const y = box.top + 20 + i * 34;
    out.push(`<g transform="translate(${lx0} ${y})">${sym}</g>`);
    out.push(`<text x="${lx0 + 52}" y="${y + 7}" font-size="18">${esc(label)}</text>`);
  });
  return out.join('\n');
}
