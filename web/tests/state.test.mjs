// The explorer's one state record and what is drawn from it: the screen,
// the exports, the link, the case file and the system view show the same
// case (the faults a lecturer, a student and a consultant met, each held
// here). Headless Chromium against the native zefcalc, as in
// explorer.test.mjs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from './harness.mjs';
import { cli, compare, writeCase } from './native.mjs';

const typicalSi = {
  unitSystem: 'SI', relationSet: 0, tideAmp: 0.5, tideAmp2: 0.05, period: 44712, areaScale: 100,
  perimeter: 50, channelLength: 500, manningN: 0.03, lossEntry: 0.1, lossExit: 1.0, bayArea: 5e6,
};

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(hash = '', options = {}) {
  const p = await openPage(browser, server.url + hash, options);
  await p.page.evaluate(() => window.zefcalc.whenDrawn());
  return p;
}
const setState = (page, partial) => page.evaluate((p) => window.zefcalc.setState(p), partial);
const exportOf = (page, kind) => page.evaluate((k) => window.zefcalc.exportData(k), kind);
const refusalOf = (page, kind) => page.evaluate((k) => window.zefcalc.exportData(k).then(() => null, (e) => e.message), kind);
const stateOf = (page) => page.evaluate(() => window.zefcalc.state());
const text = (page, sel) => page.textContent(sel);

// The tool's output for a case, and its warnings (standard error).
function tool(args) {
  return execFileSync(cli, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}
function toolWarnings(args) {
  const r = execFileSync('sh', ['-c', '"$0" "$@" 2>&1 >/dev/null', cli, ...args], { encoding: 'utf8' });
  return r.trim().split('\n').filter(Boolean).map((l) => l.replace(/^zefcalc: warning: [^:]*: /, ''));
}

// Two CSV texts: the same header and rows, each number within `rel` (the
// page's under its caption's comment lines).
function sameCsv(mine, theirs, rel) {
  const rows = (t) => t.trim().split(/\r?\n/).filter((r) => !r.startsWith('#')).map((r) => r.split(','));
  const [a, b] = [rows(mine), rows(theirs)];
  assert.deepEqual(a[0], b[0], 'header');
  assert.equal(a.length, b.length, 'rows');
  const nums = (r) => r.map((c) => (c === '' ? null : Number(c)));
  assert.deepEqual(compare(a.slice(1).map(nums), b.slice(1).map(nums), rel).problems, []);
}

// The colours an SVG strokes its curves with.
const strokes = (svg) => [...svg.matchAll(/<path d="M[^"]*" stroke="(#[0-9a-f]{6})"/g)].map((m) => m[1]);

describe('one state, one picture', () => {
  test('the ebb criterion\'s curve, caption, warning and CSV columns are the same on the screen and in every export', async () => {
    const { page, context, problems } = await open();
    await setState(page, { criterion: 'ebb' });
    // The screen: the table says which peak, and the tool's warning of the
    // overtide's phase (which decides the ebb equilibria) is shown.
    assert.match(await text(page, '#equilibria caption'), /where the ebb peak velocity equals/);
    const args = [writeCase(typicalSi), '--criterion', 'ebb'];
    const warned = toolWarnings(['sweep', ...args, '--format', 'json']);
    assert.ok(warned.some((w) => w.includes('overtide')), warned.join('\n'));
    const shown = await text(page, '#warning');
    for (const w of warned) assert.ok(shown.includes(w.replace(/\^2/g, '²')), `${w} not in ${shown}`);
    // The picture: the flood, equilibrium and ebb curves, in the colours
    // the page draws them with, and the criterion and the warning in words.
    const svg = await exportOf(page, 'svg');
    const colours = await page.evaluate(() => [...document.querySelectorAll('#diagram .u-legend .u-series')]
      .filter((el) => !el.hidden).slice(1).map((el) => getComputedStyle(el.querySelector('.u-marker')).borderColor));
    const hex = (rgb) => `#${rgb.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, '0')).join('')}`;
    assert.deepEqual(strokes(svg), colours.map(hex));
    assert.equal(strokes(svg).length, 3);
    assert.match(svg, /equilibria where the ebb peak velocity equals the equilibrium velocity/);
    assert.match(svg, /Warning: the library&#39;s linear model lags|Warning: the library's linear model lags/);
    assert.doesNotMatch(svg, /unitSystem = 1/);
    // Captions legible when projected: at least 18 px in the 1200 px picture.
    for (const m of svg.matchAll(/font-size="(\d+)" class="caption"/g)) assert.ok(Number(m[1]) >= 18, m[0]);
    // The PNG is the same picture.
    const png = await exportOf(page, 'png');
    assert.match(png, /^data:image\/png;base64,/);
    // The CSV with the tool's columns (the ebb peak's among them), its
    // numbers to 1e-12 (the linear model is the library's arithmetic).
    sameCsv(await exportOf(page, 'csv'), tool(['sweep', ...args, '--format', 'csv']), 1e-12);
    // The JSON as the tool writes it: the library's arithmetic to 1e-12;
    // the equilibria refined on the model's curve are roots found to 2^-34
    // (6e-11) of their bracket, which the math library's last bits move
    // (1.5e-11 seen here), so they are held to 1e-9.
    const json = JSON.parse(await exportOf(page, 'json'));
    const theirs = JSON.parse(tool(['sweep', ...args, '--format', 'json']));
    const unrefined = (r) => ({ ...r, equilibria: r.equilibria.map(({ refinedArea, refinedVelocity, ...e }) => e) });
    assert.deepEqual(compare(unrefined(json), unrefined(theirs), 1e-12).problems, []);
    assert.deepEqual(compare(json.equilibria, theirs.equilibria, 1e-9).problems, []);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('every model\'s sweep CSV has the tool\'s columns', async () => {
    const { page, context } = await open();
    for (const [model, criterion, rel] of [['linear', 'flood', 1e-12], ['harmonic', 'flood', 1e-12], ['nonlinear', 'max', 1e-8]]) {
      await setState(page, { model, criterion });
      sameCsv(await exportOf(page, 'csv'),
        tool(['sweep', writeCase(typicalSi), '--model', model, '--criterion', criterion, '--format', 'csv']), rel);
    }
    await context.close();
  });

  test('a river flow does not flatten the diagram, on the screen or in the picture', async () => {
    const { page, context } = await open();
    for (const riverFlow of ['1', '50']) {
      await setState(page, { model: 'nonlinear', criterion: 'flood', inputs: { riverFlow } });
      // The ebb peak through the smallest areas runs at 10 and 500 m/s; the
      // curves the reading rests on peak near 1.4 m/s.
      const r = JSON.parse(await exportOf(page, 'json'));
      assert.ok(Math.max(...r.peakEbbVel.filter(Number.isFinite)) > 9, `riverFlow ${riverFlow}`);
      const top = Number(await page.getAttribute('#diagram', 'data-velocity-top'));
      assert.ok(top > 1.4 && top <= 4, `screen axis to ${top} m/s at riverFlow ${riverFlow}`);
      const svg = await exportOf(page, 'svg');
      const ticks = [...svg.matchAll(/text-anchor="end">([\d.]+)<\/text>/g)].map((m) => Number(m[1]));
      assert.ok(Math.max(...ticks) <= 6, `picture axis to ${Math.max(...ticks)} m/s at riverFlow ${riverFlow}`);
    }
    await context.close();
  });

  test('the link and the case file keep the model, the criterion and the river', async () => {
    const { page, context } = await open();
    await setState(page, { model: 'nonlinear', criterion: 'ebb', inputs: { riverFlow: '50' } });
    const want = await stateOf(page);
    const link = await exportOf(page, 'link');
    assert.match(link, /[#&]model=nonlinear(&|$)/);
    assert.match(link, /[#&]criterion=ebb(&|$)/);
    assert.match(link, /[#&]riverFlow=50(&|$)/);
    const caseText = await exportOf(page, 'case');
    assert.match(caseText, /^riverFlow = 50\.0 /m);
    await context.close();

    // The link reopens the same state.
    const again = await open(link.slice(link.indexOf('#')));
    assert.deepEqual(await stateOf(again.page), want);
    await again.context.close();
    // A link of the model alone is read, the rest the default case's.
    const only = await open('#model=nonlinear');
    assert.equal((await stateOf(only.page)).model, 'nonlinear');
    assert.doesNotMatch(await text(only.page, '#notice'), /not an input/);
    await only.context.close();
    // The case file, opened under the linear model, switches to the model
    // that takes its river flow, and says so; the tool reads it back too.
    const fresh = await open();
    await fresh.page.evaluate((t) => window.zefcalc.open(t, 'river.toml'), caseText);
    const st = await stateOf(fresh.page);
    assert.equal(st.model, 'nonlinear');
    assert.equal(st.inputs.riverFlow, '50');
    assert.match(await text(fresh.page, '#notice'), /^Loaded river\.toml\. The nonlinear model is chosen for it/);
    assert.equal(await fresh.page.isHidden('#problems'), true);
    JSON.parse(tool(['sweep', writeCase(caseText), '--model', 'nonlinear', '--format', 'json']));
    await fresh.context.close();
  });

  test('after a refused save or export, a later one that succeeds says so', async () => {
    const { page, context } = await open();
    await page.fill('#f-manningN', '-1');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    for (const [id, refused] of [['#save', /^The case has problems and was not saved/], ['#png', /^The diagram was not exported/]]) {
      await page.click(id);
      await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('notice').textContent), refused.source);
    }
    await page.fill('#f-manningN', '0.03');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    for (const [id, name] of [['#save', 'typical_si_inlet.toml'], ['#png', 'zefcalc-stability.png'], ['#csv-sweep', 'zefcalc-sweep-linear-flood-SI.csv'], ['#csv-tides', 'zefcalc-section-linear-flood-SI.csv']]) {
      const [d] = await Promise.all([page.waitForEvent('download'), page.click(id)]);
      assert.equal(d.suggestedFilename(), name);
      await page.waitForFunction((n) => document.getElementById('notice').textContent === `Exported ${n}.`, name);
    }
    await context.close();
  });

  test('the equilibrium curve stands out from white at 3:1 at least', async () => {
    const { page, context } = await open();
    const svg = await exportOf(page, 'svg');
    const lum = (hex) => {
      const c = hex.match(/[0-9a-f]{2}/g).map((h) => parseInt(h, 16) / 255)
        .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    for (const colour of strokes(svg)) assert.ok(1.05 / (lum(colour) + 0.05) >= 3, `${colour} on white`);
    await context.close();
  });

  test('while a nonlinear run is under way the last numbers are marked as not current', async () => {
    const { page, context } = await open();
    await setState(page, { model: 'nonlinear' });
    await page.fill('#f-manningN', '0.031');
    assert.equal(await page.getAttribute('#results', 'aria-busy'), 'true');
    const faded = await page.$eval('#reading', (el) => Number(getComputedStyle(el).opacity));
    assert.ok(faded < 0.6, `reading at opacity ${faded}`);
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.equal(await page.getAttribute('#results', 'aria-busy'), null);
    assert.equal(await page.$eval('#reading', (el) => getComputedStyle(el).opacity), '1');
    await context.close();
  });
});

describe('the system view', () => {
  test('a system is a view of its own: the inlet\'s form hidden, the page\'s criterion used, its own exports', async () => {
    const { page, context, problems } = await open();
    const path = join(repo, 'examples', 'two_inlet_bay_system.toml');
    const file = readFileSync(path, 'utf8');
    // A refused file first: its message goes once the system opens.
    await page.evaluate(() => window.zefcalc.open('tideAmp = "x"\n', 'bad.toml'));
    assert.equal(await page.isVisible('#problems'), true);
    await setState(page, { criterion: 'ebb' });
    await page.evaluate(([t, n]) => window.zefcalc.open(t, n), [file, 'two_inlet_bay_system.toml']);
    assert.equal(await page.isHidden('#problems'), true);
    assert.equal(await page.isHidden('main.layout'), true);
    assert.equal(await page.isHidden('#diagram'), true);
    assert.equal((await stateOf(page)).view, 'system');
    assert.equal(await page.inputValue('#system-criterion'), 'ebb');
    // The equilibria by the ebb peak, as the tool finds them.
    const theirs = JSON.parse(tool(['system', path, '--criterion', 'ebb', '--format', 'json']));
    const mine = JSON.parse(await exportOf(page, 'json'));
    assert.equal(mine.criterion, theirs.criterion);
    assert.deepEqual(compare(mine.equilibria.map((e) => e.areas), theirs.equilibria.map((e) => e.areas), 1e-9).problems, []);
    const shown = await page.$$eval('#system-equilibria tbody tr', (rows) => rows.map((r) => r.cells[1].textContent));
    assert.deepEqual(shown, theirs.equilibria.map((e) => e.kind));
    // The tool's warnings (an inlet's perimeter too short for its range).
    const warned = toolWarnings(['system', path, '--criterion', 'ebb', '--format', 'json']);
    assert.ok(warned.length > 0);
    const said = await text(page, '#system-warning');
    for (const w of warned) assert.ok(said.includes(w.replace(/\^2/g, '²')), `${w} not in ${said}`);
    // Its exports are its own: the file, not the hidden inlet's.
    assert.equal(await exportOf(page, 'case'), file);
    assert.match(await exportOf(page, 'svg'), /Flow diagram of west inlet and east inlet/);
    assert.match(await refusalOf(page, 'link'), /system of inlets has no link/);
    for (const id of ['#csv-sweep', '#csv-tides', '#share']) assert.equal(await page.isDisabled(id), true, id);
    await page.click('#system-close');
    assert.equal(await page.isVisible('main.layout'), true);
    assert.equal(await page.isDisabled('#share'), false);
    assert.deepEqual(problems, []);
    await context.close();
  });

  // The worker reports the share of the scan's grid lines done as they
  // complete; the bar (role progressbar) shows it, and Cancel ends the
  // search where it is.
  test('the system search runs beside the page, shows its progress to the end, and can be cancelled', async () => {
    const { page, context, problems } = await open();
    const file = readFileSync(join(repo, 'examples', 'split_bay_system.toml'), 'utf8');
    // Every value the bar takes, as the page sets it.
    const watch = () => page.evaluate(() => {
      window.seen = [];
      const bar = document.getElementById('system-progress');
      new MutationObserver(() => {
        if (!bar.hidden) window.seen.push([Number(bar.getAttribute('aria-valuenow')), document.getElementById('system-status').textContent]);
      }).observe(bar, { attributes: true, attributeFilter: ['aria-valuenow'] });
    });
    await watch();
    await page.evaluate(([t]) => { window.zefcalc.open(t, 'split.toml'); }, [file]);
    await page.waitForSelector('#system-progress', { state: 'visible' });
    assert.equal(await page.getAttribute('#system-progress', 'aria-valuemax'), '100');
    // The page answers while the search runs (in the second thread).
    await page.evaluate(() => 1);
    await page.evaluate(() => window.zefcalc.whenDrawn());
    const seen = await page.evaluate(() => window.seen);
    const values = seen.map(([v]) => v);
    assert.ok(new Set(values).size > 3, `values ${values.join(', ')}`);
    values.slice(1).forEach((v, i) => assert.ok(v >= values[i], `falls from ${values[i]} to ${v}`));
    assert.equal(values.at(-1), 100);
    assert.match(seen.find(([v]) => v > 0 && v < 100)[1], /^Searching for the equilibria of split\.toml by the flood peak: \d+ of \d+ lines of the scan’s grid \(\d+ %\) …$/);
    assert.doesNotMatch(seen.map(([, t]) => t).join('\n'), /\d s$/m, 'no elapsed time');
    assert.equal(await page.isHidden('#system-progress'), true);
    assert.ok((await page.$$('#system-equilibria tbody tr')).length > 0);
    // Cancelled part way: the bar stops where it was and goes.
    await watch();
    await page.selectOption('#system-criterion', 'ebb');
    await page.waitForFunction(() => window.seen.some(([v]) => v > 0));
    await page.click('#system-cancel');
    await page.waitForFunction(() => /was cancelled/.test(document.getElementById('system-status').textContent));
    const at = await page.evaluate(() => window.seen.length);
    assert.ok((await page.evaluate(() => window.seen.at(-1)[0])) < 100, 'cancelled before the end');
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => window.seen.length), at, 'no progress after cancel');
    assert.equal(await page.isHidden('#system-cancel'), true);
    assert.equal(await page.isHidden('#system-progress'), true);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the flow diagram of a system', () => {
  // The equilibria are roots of the rates found to 1e-8; the equilibrium
  // curves are traced through the grid's rates by linear interpolation, so
  // they pass through the equilibria to about a grid cell: within one
  // cell's width in ln A is what is asked.
  test('the equilibrium curves cross at the equilibria in the plane, and a click draws the trajectory from there', async () => {
    const { page, context, problems } = await open('', { viewport: { width: 1300, height: 1000 } });
    const file = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    await page.evaluate(([t]) => window.zefcalc.open(t, 'two.toml'), [file]);
    const svg = await exportOf(page, 'svg');
    // The picture on the page is the exported one.
    assert.equal(await page.$$eval('#flow svg path', (ps) => ps.length), (svg.match(/<path /g) || []).length);
    assert.equal(await page.$eval('#flow svg text', (t) => t.textContent), 'Flow diagram of west inlet and east inlet');
    const { flow, system } = await page.evaluate(async () => {
      const json = JSON.parse(await window.zefcalc.exportData('json'));
      return { system: json, flow: window.zefcalc.state().system };
    });
    assert.ok(flow.pair.first === 0 && flow.pair.second === 1);
    // The curves' points from the picture, against the equilibria with
    // both inlets open, in the picture's pixels.
    const points = (cls) => [...svg.matchAll(new RegExp(`<path d="([^"]*)" fill="none" stroke="#[0-9a-f]+" stroke-width="3" class="${cls}"`, 'g'))][0][1]
      .match(/-?[\d.]+,-?[\d.]+/g).map((p) => p.split(',').map(Number));
    const tags = [...svg.matchAll(/<text x="([\d.]+)" y="([\d.]+)" font-weight="bold"[^>]*class="tag">(\d+)</g)]
      .map((m) => ({ x: Number(m[1]) - 13, y: Number(m[2]) + 10, number: Number(m[3]) }));
    const open2 = system.equilibria.map((e, i) => ({ ...e, number: i + 1 })).filter((e) => Object.values(e.areas).every((a) => a > 0));
    assert.deepEqual(tags.map((t) => t.number), open2.map((e) => e.number));
    // A grid cell of 30 points over the search range (3 to 30000 m², four
    // decades) is 620 / 29 px high and 570 / 29 px wide.
    const cell = 620 / 29;
    for (const t of tags) {
      for (const cls of ['nullcline1', 'nullcline2']) {
        const d = Math.min(...points(cls).map(([x, y]) => Math.hypot(x - t.x, y - t.y)));
        assert.ok(d < cell, `equilibrium ${t.number} is ${d.toFixed(1)} px from ${cls}`);
      }
    }
    // A click: the trajectory from there, drawn and cleared again.
    const box = await page.locator('#flow svg').boundingBox();
    await page.locator('#flow svg').scrollIntoViewIfNeeded();
    const b = await page.locator('#flow svg').boundingBox();
    await page.mouse.click(b.x + b.width * 0.35, b.y + b.height * 0.75);
    assert.ok(box);
    const after = await exportOf(page, 'svg');
    assert.equal((after.match(/class="mine"/g) || []).length, 1);
    assert.match(await text(page, '#notice'), /^From west inlet [\d.]+ and east inlet [\d.]+: the areas go to/);
    assert.equal(await page.isVisible('#flow-clear'), true);
    await page.click('#flow-clear');
    assert.equal(((await exportOf(page, 'svg')).match(/class="mine"/g) || []).length, 0);
    // By keyboard: the areas typed under the diagram.
    await page.fill('#flow-a1', '100');
    await page.fill('#flow-a2', '1000');
    await page.press('#flow-a2', 'Enter');
    assert.match(await text(page, '#notice'), /^From west inlet 100 and east inlet 1000: the areas go to/);
    await page.fill('#flow-a1', '1e9');
    await page.press('#flow-a1', 'Enter');
    assert.match(await text(page, '#notice'), /^Give areas within the diagram: west inlet 3 to 3e\+04 m²/);
    assert.match(await exportOf(page, 'png'), /^data:image\/png;base64,/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a click draws its trajectory without drawing the field again, into the picture the export holds', async () => {
    const { page, context, problems } = await open('', { viewport: { width: 1300, height: 1000 } });
    const file = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    await page.evaluate(([t]) => window.zefcalc.open(t, 'two.toml'), [file]);
    // The field's arrows and curves as drawn when the diagram opened.
    const field = await page.evaluateHandle(() => ['.arrows', '.nullcline1', '.nullcline2'].map((c) => document.querySelector(`#flow svg ${c}`)));
    // The page's picture against the exported SVG, both as the browser reads them.
    const samePicture = () => page.evaluate(async () => {
      const text = await window.zefcalc.exportData('svg');
      const exported = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
      const shown = document.querySelector('#flow svg');
      const canon = (el) => new XMLSerializer().serializeToString(el).replace(/ xmlns="[^"]*"/g, '');
      return canon(shown) === canon(exported);
    });
    await page.locator('#flow svg').scrollIntoViewIfNeeded();
    const b = await page.locator('#flow svg').boundingBox();
    for (const [k, [u, v]] of [[1, [0.35, 0.75]], [2, [0.2, 0.3]], [3, [0.5, 0.5]]]) {
      await page.mouse.click(b.x + b.width * u, b.y + b.height * v);
      assert.equal(await page.$$eval('#flow svg .mine', (ps) => ps.length), k);
      assert.equal(await samePicture(), true, `after click ${k}`);
    }
    assert.match(await page.$eval('#flow svg .legend', (g) => g.textContent), /from your click/);
    await page.click('#flow-clear');
    assert.equal(await page.$$eval('#flow svg .mine', (ps) => ps.length), 0);
    assert.doesNotMatch(await page.$eval('#flow svg .legend', (g) => g.textContent), /from your click/);
    assert.equal(await samePicture(), true, 'after Clear');
    assert.deepEqual(await field.evaluate((els) => els.map((el) => el?.isConnected)), [true, true, true]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('with three inlets the user picks the pair, the third held at an equilibrium', async () => {
    const { page, context } = await open();
    const two = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    const west = two.slice(two.indexOf('[[channel]]'), two.indexOf('[[channel]]', two.indexOf('[[channel]]') + 5));
    const three = `${two}\n${west.replace('west inlet', 'north inlet').replace('channelLength = 500', 'channelLength = 1200')}`;
    await page.evaluate(([t]) => window.zefcalc.open(t, 'three.toml'), [three]);
    assert.equal(await page.isVisible('#flow-pair'), true);
    assert.deepEqual(await page.$$eval('#flow-first option', (os) => os.map((o) => o.textContent)), ['west inlet', 'east inlet', 'north inlet']);
    await page.selectOption('#flow-second', '2');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.deepEqual((await stateOf(page)).system.pair, { first: 0, second: 2 });
    // (The caption's lines joined again.)
    const svg = (await exportOf(page, 'svg')).replace(/<\/text>\n<text [^>]*class="caption">/g, ' ');
    assert.match(svg, /Flow diagram of west inlet and north inlet/);
    assert.match(svg, /Held: east inlet at [\d.]+ m² \(equilibrium \d+, stable\)/);
    await context.close();
  });
});

describe('on a phone', () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true };
  test('the field being edited and its message stay clear of the pinned pane, which holds the diagram and the verdict', async () => {
    const { page, context } = await open('', phone);
    const rect = (sel) => page.$eval(sel, (el) => { const b = el.getBoundingClientRect(); return { top: b.top, bottom: b.bottom, width: b.width, height: b.height }; });
    await page.locator('#f-manningN').scrollIntoViewIfNeeded();
    await page.fill('#f-manningN', '-1');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    const pane = await rect('#pinned');
    assert.ok(pane.top <= 0.5 && pane.bottom <= 844 * 0.56, `pinned pane ${JSON.stringify(pane)}`);
    for (const sel of ['#f-manningN', '#e-manningN']) {
      const r = await rect(sel);
      assert.ok(r.top >= pane.bottom && r.bottom <= 844, `${sel} at ${r.top} to ${r.bottom}, the pane to ${pane.bottom}`);
    }
    // The verdict is inside the pane; the plot is big enough to read.
    const reading = await rect('#reading');
    assert.ok(reading.top >= pane.top && reading.bottom <= pane.bottom, 'the reading in the pane');
    assert.match(await text(page, '#reading'), /Some inputs have problems/);
    const plot = await rect('#diagram .u-over');
    assert.ok(plot.width >= 280 && plot.height >= 150, `plot ${plot.width} × ${plot.height}`);
    // The explanation is read in the page's own scroll, not a pane's.
    const trapped = await page.$eval('#explain', (el) => {
      for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
        const o = getComputedStyle(p).overflowY;
        if ((o === 'auto' || o === 'scroll') && p.scrollHeight > p.clientHeight) return p.id || p.className;
      }
      return null;
    });
    assert.equal(trapped, null);
    await context.close();
  });

  test('two fingers zoom the diagram and one moves it', async () => {
    const { page, context } = await open('', phone);
    const over = await page.$eval('#diagram .u-over', (el) => { const b = el.getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; });
    const touch = (type, id, x) => page.$eval('#diagram .u-over', (el, [t, i, cx, cy]) => el.dispatchEvent(new PointerEvent(t, { pointerId: i, pointerType: 'touch', clientX: cx, clientY: cy, bubbles: true })), [type, id, x, over.y + over.h / 2]);
    const mid = over.x + over.w / 2;
    await touch('pointerdown', 1, mid - 20);
    await touch('pointerdown', 2, mid + 20);
    await touch('pointermove', 1, mid - 80);
    await touch('pointermove', 2, mid + 80);
    await touch('pointerup', 1, mid - 80);
    await touch('pointerup', 2, mid + 80);
    const zoomed = (await stateOf(page)).zoom;
    assert.ok(zoomed, 'zoomed in');
    const decades = Math.log10(zoomed.max / zoomed.min);
    assert.ok(decades > 0.5 && decades < 3, `${decades} decades in view`);
    await touch('pointerdown', 3, mid);
    await touch('pointermove', 3, mid - 100);
    await touch('pointerup', 3, mid - 100);
    const moved = (await stateOf(page)).zoom;
    assert.ok(moved.min > zoomed.min, 'moved towards larger areas');
    assert.ok(Math.abs(Math.log10(moved.max / moved.min) - decades) < 1e-9, 'the same width');
    await context.close();
  });

  test('the system view does not scroll sideways', async () => {
    const { page, context } = await open('', phone);
    const file = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    await page.evaluate(([t]) => window.zefcalc.open(t, 'two.toml'), [file]);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
    await context.close();
  });
});

describe('on paper', () => {
  test('printed from a dark screen: dark ink on white, the charts too, and no mouse or key hints', async () => {
    const { page, context } = await open('', { colorScheme: 'dark' });
    assert.equal(await page.getAttribute('#diagram', 'data-axis-ink'), '#ddd');
    await page.emulateMedia({ media: 'print', colorScheme: 'dark' });
    await page.waitForFunction(() => document.getElementById('diagram').dataset.axisInk === '#222');
    const colours = await page.evaluate(() => ['body', '.key', '#equilibria caption', '.note']
      .map((sel) => getComputedStyle(document.querySelector(sel)).color));
    const lum = (rgb) => {
      const c = rgb.match(/\d+/g).slice(0, 3).map((v) => Number(v) / 255)
        .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    for (const c of colours) assert.ok(1.05 / (lum(c) + 0.05) >= 7, `${c} on white`);
    for (const sel of ['#diagram-keys', '.key .hint', '.toolbar']) assert.equal(await page.isHidden(sel), true, sel);
    await page.emulateMedia({ media: 'screen', colorScheme: 'dark' });
    await page.waitForFunction(() => document.getElementById('diagram').dataset.axisInk === '#ddd');
    await context.close();
  });
});

describe('opened from a file', () => {
  test('the nonlinear model runs on the page\'s thread once a drag has ended, not at each of its steps', async () => {
    const { pageDir } = await import('./harness.mjs');
    const p = await openPage(browser, `file://${join(pageDir, 'index.html')}`);
    const { page, context, problems } = p;
    await page.evaluate(() => window.zefcalc.whenDrawn());
    await setState(page, { model: 'nonlinear' });
    const runs = await page.evaluate(async () => {
      const before = performance.getEntriesByName('zefcalc-result').length;
      const s = document.getElementById('s-manningN');
      for (let i = 0; i < 20; ++i) {
        s.value = String(280 + i);
        s.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((r) => setTimeout(r, 16));
      }
      await window.zefcalc.whenDrawn();
      return performance.getEntriesByName('zefcalc-result').length - before;
    });
    assert.ok(runs >= 1 && runs <= 2, `${runs} runs for a drag of 20 steps`);
    assert.match(await text(page, '#reading'), /^Reading:/);
    assert.deepEqual(problems.filter((m) => !/explorer-worker|Worker/i.test(m)), []);
    await context.close();
  });
});

describe('smaller faults', () => {
  test('the custom relation starts from the built-in one chosen before, as the tool computes it', async () => {
    const { page, context } = await open();
    await page.selectOption('#f-relation', 'custom');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.equal(await page.isHidden('#problems'), true);
    assert.match(await text(page, '#notice'), /starts from set 0’s c and m/);
    const st = await stateOf(page);
    // Set 0's c and m (3.039e-5 and 1.05 in SI); the case is the tool's
    // custom one with them.
    assert.equal(st.inputs.relationSet, '4');
    assert.equal(Number(Number(st.inputs.prismCoef).toPrecision(4)), 3.039e-5);
    assert.equal(Number(st.inputs.prismExp), 1.05);
    const mine = JSON.parse(await exportOf(page, 'json'));
    const custom = { ...typicalSi, relationSet: 4, prismCoef: Number(st.inputs.prismCoef), prismExp: Number(st.inputs.prismExp) };
    const theirs = JSON.parse(tool(['sweep', writeCase(custom), '--format', 'json']));
    assert.deepEqual(compare(mine.equilibria.map((e) => e.area), theirs.equilibria.map((e) => e.area), 1e-12).problems, []);
    await context.close();
  });
});

describe('presenting', () => {
  // A projector of 1920 × 1080 at browser zoom 150 %: 1280 × 720 CSS pixels.
  test('the diagram and the reading fill a projector\'s screen, and Esc ends it', async () => {
    const { page, context } = await open('', { viewport: { width: 1280, height: 720 } });
    await page.click('#present');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.equal((await stateOf(page)).presenting, true);
    const box = (sel) => page.$eval(sel, (el) => { const b = el.getBoundingClientRect(); return { top: b.top, bottom: b.bottom, width: b.width, height: b.height }; });
    const plot = await box('#diagram');
    const reading = await box('#reading');
    assert.ok(plot.top >= 0 && plot.height >= 0.6 * 720 && plot.width >= 0.9 * 1280, `diagram ${JSON.stringify(plot)}`);
    assert.ok(reading.bottom <= 720, `reading ends at ${reading.bottom}`);
    assert.ok(parseFloat(await page.$eval('#reading', (el) => getComputedStyle(el).fontSize)) >= 24);
    assert.equal(await page.isHidden('#inputs'), true);
    await page.keyboard.press('Escape');
    assert.equal((await stateOf(page)).presenting, false);
    assert.equal(await page.isVisible('#inputs'), true);
    await context.close();
  });
});

describe('models side by side', () => {
  test('the chosen model with others beside it: one diagram, one table, the tool\'s CSV, JSON and link', async () => {
    const { page, context, problems } = await open();
    await setState(page, { model: 'linear', compare: ['harmonic', 'nonlinear'], criterion: 'max' });
    const args = ['sweep', writeCase(typicalSi), '--model', 'linear,harmonic,nonlinear', '--criterion', 'max'];
    const theirs = JSON.parse(tool([...args, '--format', 'json']));
    // The table: every model's equilibria, numbered on, each naming its model.
    const rows = await page.$$eval('#equilibria tbody tr', (rs) => rs.map((r) => [Number(r.cells[1].dataset.value), r.cells[3].textContent]));
    const want = Object.entries(theirs).flatMap(([m, r]) => r.equilibria.map((e) => [Number.isFinite(e.refinedArea) ? e.refinedArea : e.area, m]));
    assert.equal(rows.length, want.length);
    rows.forEach(([a, kind], i) => {
      assert.ok(Math.abs(a / want[i][0] - 1) < 1e-9, `row ${i + 1}: ${a} vs ${want[i][0]}`);
      assert.ok(kind.endsWith(`— ${want[i][1]} model`), kind);
    });
    // The picture: a curve per model, each in the legend.
    const svg = await exportOf(page, 'svg');
    for (const m of ['harmonic', 'nonlinear']) assert.match(svg, new RegExp(`>flood peak velocity, ${m} model<`));
    assert.match(svg, /beside it the harmonic and the nonlinear models/);
    // The JSON and the CSV as the tool's for --model linear,harmonic,nonlinear.
    const mine = JSON.parse(await exportOf(page, 'json'));
    assert.deepEqual(Object.keys(mine), Object.keys(theirs));
    for (const m of Object.keys(theirs)) assert.deepEqual(compare(mine[m].equilibria, theirs[m].equilibria, 1e-9).problems, [], m);
    sameCsv(await exportOf(page, 'csv'), tool([...args, '--format', 'csv']), 1e-8);
    // The link holds them as the tool's option does, and reopens them.
    const link = await exportOf(page, 'link');
    assert.match(link, /[#&]model=linear%2Charmonic%2Cnonlinear(&|$)/);
    const again = await open(link.slice(link.indexOf('#')));
    const st = await stateOf(again.page);
    assert.equal(st.model, 'linear');
    assert.deepEqual(st.compare, ['harmonic', 'nonlinear']);
    await again.context.close();
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the tide played through', () => {
  test('the marker reads the section\'s own samples at the half hours, and plays on', async () => {
    const { page, context } = await open();
    const section = await page.evaluate(() => window.zefcalc.section({ ...window.zefcalc.state().inputs, areaScale: undefined }));
    await page.fill('#tide-time', '6');
    const at6 = await text(page, '#tide-now');
    const i = section.timeAxis.indexOf(6);
    const g3 = (v) => Number(v.toPrecision(3));
    const [sea, bay, vel] = at6.match(/sea (-?[\d.e+-]+) m, bay (-?[\d.e+-]+) m, inlet ([\d.e+-]+) m\/s/).slice(1).map(Number);
    assert.deepEqual([sea, bay, vel], [g3(section.seaTide[i]), g3(section.bayTide[i]), g3(Math.abs(section.velocity[i]))]);
    assert.match(at6, section.velocity[i] > 0 ? /flooding into the bay/ : /ebbing out of it/);
    await page.click('#tide-play');
    await page.waitForFunction(() => Number(document.getElementById('tide-time').value) > 7);
    await page.click('#tide-play');
    assert.equal(await page.getAttribute('#tide-play', 'aria-pressed'), 'false');
    await context.close();
  });
});

describe('editing a system', () => {
  const input = (page, legend, key) => page.locator(`#system-tables fieldset:has(legend:text-is("${legend}")) .field:has(code:text-is("${key}")) input`);
  test('its inputs edited in the view: the tool\'s equilibria of the saved file, refusals in its words, inlets added and removed', async () => {
    const { page, context, problems } = await open('', { viewport: { width: 1300, height: 1000 } });
    const file = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    await page.evaluate(([t]) => window.zefcalc.open(t, 'two.toml'), [file]);
    await page.click('#system-inputs summary');
    const settled = () => page.evaluate(() => new Promise((r) => setTimeout(r, 700))).then(() => page.evaluate(() => window.zefcalc.whenDrawn()));
    // The east inlet as long as the west one.
    await input(page, 'Inlet “east inlet”', 'channelLength').fill('500');
    await settled();
    const saved = await exportOf(page, 'case');
    assert.match(saved, /^channelLength = 500\n/m);
    const theirs = JSON.parse(tool(['system', writeCase(saved), '--format', 'json']));
    const mine = JSON.parse(await exportOf(page, 'json'));
    assert.deepEqual(compare(mine.equilibria.map((e) => e.areas), theirs.equilibria.map((e) => e.areas), 1e-9).problems, []);
    assert.equal((await stateOf(page)).system.text, saved);
    // A refused value: the checks' message; the last results stay.
    const rows = await page.$$eval('#system-equilibria tbody tr', (r) => r.length);
    await input(page, 'Inlet “east inlet”', 'manningN').fill('-1');
    await settled();
    assert.match(await text(page, '#problems'), /\[\[channel\]\] "east inlet": manningN: must be a finite number not below 0, got -1/);
    assert.match(await text(page, '#system-status'), /inputs have problems/);
    assert.equal(await page.$$eval('#system-equilibria tbody tr', (r) => r.length), rows);
    await input(page, 'Inlet “east inlet”', 'manningN').fill('0.03');
    await settled();
    assert.equal(await page.isHidden('#problems'), true);
    // An inlet added (a copy of the first), then removed again.
    await page.click('#system-add');
    await settled();
    assert.match(await text(page, '#system-status'), /^two\.toml: 3 inlets/);
    assert.equal(await page.isVisible('#flow-pair'), true);
    await page.click('#system-tables button:text-is("Remove inlet 3")');
    await settled();
    assert.match(await text(page, '#system-status'), /^two\.toml: 2 inlets/);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('accessibility of the new views', () => {
  test('axe finds no violations in the system view, with models side by side, presenting and the tide played', async () => {
    const axe = readFileSync(join(repo, 'web', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
    const file = readFileSync(join(repo, 'examples', 'two_inlet_bay_system.toml'), 'utf8');
    for (const viewport of [{ width: 1280, height: 900 }, { width: 390, height: 844 }]) {
      const context = await browser.newContext({ viewport, bypassCSP: true });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.evaluate(() => window.zefcalc.ready);
      await page.evaluate(axe);
      const violations = async (what) => assert.deepEqual(await page.evaluate(async () => (await window.axe.run(document, {
        runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
      })).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)), [], `${what} at ${viewport.width} px`);
      await setState(page, { compare: ['harmonic'] });
      await page.fill('#tide-time', '12');
      await violations('models side by side');
      await setState(page, { presenting: true });
      await violations('presenting');
      await setState(page, { presenting: false, compare: [] });
      // A search under way: its progress bar and Cancel.
      await page.evaluate(([t]) => { window.zefcalc.open(t, 'split.toml'); }, [readFileSync(join(repo, 'examples', 'split_bay_system.toml'), 'utf8')]);
      await page.waitForFunction(() => Number(document.getElementById('system-progress').getAttribute('aria-valuenow')) > 0);
      await violations('the system search under way');
      await page.click('#system-cancel');
      await page.evaluate(([t]) => window.zefcalc.open(t, 'two.toml'), [file]);
      await page.click('#system-inputs summary');
      await violations('the system view');
      await context.close();
    }
  });
});
