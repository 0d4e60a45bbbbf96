// Where the diagram breaks its curves and puts the equilibria's numbers
// (src/layout.js), without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { placeTags, wideGaps } from '../src/layout.js';

test('only the sweep\'s first interval is too wide to join', () => {
  // The trial areas of a sweep: 0.001, 0.101, 0.201, ... times the area scale.
  for (const scale of [0.3, 100, 1e6]) {
    const areas = Array.from({ length: 200 }, (_, i) => (0.001 + 0.1 * i) * scale);
    assert.deepEqual(wideGaps(areas), [0], `areaScale ${scale}`);
  }
  assert.deepEqual(wideGaps([1, 2, 4, 8]), []);
  assert.deepEqual(wideGaps([1, 3.2, 3.3, 20, NaN, 1000]), [0, 2]);
});

test('numbers meet no marker, no other number and no box to avoid, and stay inside', () => {
  const bounds = { x0: 0, y0: 0, x1: 300, y1: 200 };
  const legend = { x0: 150, y0: 0, x1: 300, y1: 60 };
  const layouts = {
    // Three equilibria a few pixels apart, as on a full sweep's log axis.
    cluster: [{ x: 200, y: 100, r: 6 }, { x: 209, y: 101, r: 6 }, { x: 218, y: 102, r: 6 }],
    // Markers against the edges and under the box.
    edges: [{ x: 3, y: 3, r: 6 }, { x: 297, y: 197, r: 6 }, { x: 200, y: 62, r: 6 }],
  };
  const overlaps = (a, b) => a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  for (const [name, markers] of Object.entries(layouts)) {
    const w = 8;
    const h = 13;
    const tags = placeTags(markers, { w, h, bounds, avoid: [legend] });
    const boxes = tags.map((t) => ({ x0: t.x - w / 2, y0: t.y - h / 2, x1: t.x + w / 2, y1: t.y + h / 2 }));
    const marks = markers.map((m) => ({ x0: m.x - m.r, y0: m.y - m.r, x1: m.x + m.r, y1: m.y + m.r }));
    boxes.forEach((b, i) => {
      assert.ok(b.x0 >= bounds.x0 && b.x1 <= bounds.x1 && b.y0 >= bounds.y0 && b.y1 <= bounds.y1, `${name} ${i} outside`);
      assert.ok(!overlaps(b, legend), `${name} ${i} on the box`);
      marks.forEach((m, j) => assert.ok(!overlaps(b, m), `${name}: number ${i} on marker ${j}`));
      boxes.forEach((o, j) => assert.ok(i === j || !overlaps(b, o), `${name}: numbers ${i} and ${j}`));
    });
  }
});
