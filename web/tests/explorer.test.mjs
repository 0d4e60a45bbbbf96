// The explorer in headless Chromium, against the native zefcalc tool.
//   node --test tests/        (after scripts/build-web.sh; 80-web.sh runs it)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, pageDir, repo, serve } from './harness.mjs';
import { cli, compare, native, nativeFile, nativeRefusal, toml, writeCase } from './native.mjs';

const typicalSi = {
  unitSystem: 'SI', relationSet: 0, tideAmp: 0.5, tideAmp2: 0.05, period: 44712, areaScale: 100,
  perimeter: 50, channelLength: 500, manningN: 0.03, lossEntry: 0.1, lossExit: 1.0, bayArea: 5e6,
};
const typicalEnglish = {
  unitSystem: 'English', relationSet: 0, tideAmp: 1.64, tideAmp2: 0.164, period: 44712, areaScale: 1076,
  perimeter: 164, channelLength: 1640, manningN: 0.03, lossEntry: 0.1, lossExit: 1.0, bayArea: 5.38e7,
};
const sectionOf = (c, area) => {
  const { areaScale, ...rest } = c;
  return { ...rest, area };
};

// Sweeps that take the model through its branches: both unit systems, every
// relation set and a custom one, no crossing, a last crossing that is
// unstable, the full 200 steps, no second constituent, a diurnal tide.
const sweepCases = {
  'typical SI': typicalSi,
  'typical English': typicalEnglish,
  'relation 1': { ...typicalSi, relationSet: 1 },
  'relation 2': { ...typicalSi, relationSet: 2 },
  'relation 3 English': { ...typicalEnglish, relationSet: 3 },
  'custom relation': { ...typicalSi, relationSet: 4, prismCoef: 5e-5, prismExp: 1.0 },
  'custom relation English': { ...typicalEnglish, relationSet: -1, prismCoef: 1.2e-5, prismExp: 0.95 },
  'no crossing': { ...typicalSi, tideAmp: 0.05 },
  'long channel, no crossing': { ...typicalSi, channelLength: 20000 },
  'large bay, unstable last': { ...typicalSi, bayArea: 1e9 },
  'no second constituent': { ...typicalSi, tideAmp2: 0 },
  'diurnal, rough': { ...typicalSi, period: 86164, manningN: 0.045, perimeter: 120 },
};
const sectionCases = {
  'typical SI section': sectionOf({ ...typicalSi, perimeter: 60 }, 300),
  'English section': sectionOf(typicalEnglish, 2900),
  'custom section': sectionOf({ ...typicalSi, relationSet: 7, prismCoef: 3e-5, prismExp: 1.1 }, 150),
  'small section': sectionOf(typicalSi, 0.5),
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

async function open(options) {
  const p = await openPage(browser, server.url, options);
  await p.page.evaluate(() => window.zefcalc.whenDrawn());
  return p;
}

// What the page's fields hold, as a case for the tool (sweep keys).
async function pageCase(page) {
  return page.evaluate(() => {
    const v = (id) => document.getElementById(id).value;
    const custom = v('f-relation') === 'custom';
    const c = { unitSystem: v('f-unitSystem'), relationSet: Number(custom ? v('f-relationSet') : v('f-relation')) };
    for (const k of ['tideAmp', 'tideAmp2', 'period', 'areaScale', 'perimeter', 'channelLength', 'manningN',
      'lossEntry', 'lossExit', 'bayArea', ...(custom ? ['prismCoef', 'prismExp'] : [])]) c[k] = Number(v(`f-${k}`));
    return c;
  });
}

// The equilibria table: [{area, velocity, kind}] with the full numbers.
async function shownEquilibria(page) {
  return page.$$eval('#equilibria tbody tr', (rows) => rows.filter((r) => r.cells.length === 4).map((r) => ({
    number: Number(r.cells[0].textContent),
    area: Number(r.cells[1].dataset.value),
    velocity: Number(r.cells[2].dataset.value),
    kind: r.cells[3].textContent.split(' ')[0],
  })));
}

// The tool's table output for a case file: its reading (the sentence after
// "Reading: ") and its warnings (without "zefcalc: warning: " and the path).
function nativeReading(path) {
  const r = spawnSync(cli, ['sweep', path], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return {
    reading: r.stdout.split('\n').find((l) => l.startsWith('Reading: ')),
    warnings: r.stderr.trim().split('\n').filter(Boolean).map((l) => l.replace(/^zefcalc: warning: [^:]*: /, '')),
  };
}

// "m^2" as the page writes it.
const onPage = (text) => text.replace(/\^2/g, '²');

async function typeInto(page, key, text) {
  await page.fill(`#f-${key}`, text);
  await page.evaluate(() => window.zefcalc.whenDrawn());
}

// The file a button of the page offers: its name and bytes.
async function saved(page, id) {
  const [d] = await Promise.all([page.waitForEvent('download'), page.click(id)]);
  return { name: d.suggestedFilename(), data: readFileSync(await d.path()) };
}

// The tool's equilibrium area as its tables give it: refined on the model's
// curve (a root found to 6e-11 of its bracket: 1e-9 between the builds) or
// else interpolated.
const toolArea = (e) => (Number.isFinite(e.refinedArea) ? e.refinedArea : e.area);
const close = (a, b, rel = 1e-12) => Math.abs(a - b) <= rel * Math.max(Math.abs(a), Math.abs(b));

describe('the explorer page', () => {
  for (const how of ['a local server', 'the file system']) {
    test(`loads from ${how} with no console error and no request elsewhere`, async () => {
      const url = how === 'a local server' ? server.url : pathToFileURL(join(pageDir, 'index.html')).href;
      const { page, context, problems, foreign } = await openPage(browser, url);
      await page.evaluate(() => window.zefcalc.whenDrawn());
      assert.deepEqual(problems, []);
      assert.deepEqual(foreign, []);
      assert.equal(await page.locator('#diagram canvas').count(), 1);
      assert.equal(await page.locator('#tides canvas').count(), 1);
      await context.close();
    });
  }

  test('shows the typical SI inlet with its two equilibria, the tool\'s reading and warning', async () => {
    const { page, context } = await open();
    const eq = await shownEquilibria(page);
    assert.deepEqual(eq.map((e) => [e.number, e.kind]), [[1, 'unstable'], [2, 'stable']]);
    // The equilibria refined on the model's curve, as the tool's table gives them.
    assert.ok(Math.abs(eq[0].area - 58.23) < 0.01, `unstable at ${eq[0].area}`);
    assert.ok(Math.abs(eq[1].area - 269.97) < 0.01, `stable at ${eq[1].area}`);
    const n = native('sweep', typicalSi);
    assert.equal(eq[1].area, n.equilibria[1].refinedArea);
    assert.equal(eq[1].velocity, n.equilibria[1].refinedVelocity);
    const tool = nativeReading(join(repo, 'examples', 'typical_si_inlet.toml'));
    assert.equal(await page.textContent('#reading'), onPage(tool.reading));
    assert.equal(tool.warnings.length, 1);
    assert.deepEqual(await page.$$eval('#warning p', (ps) => ps.map((p) => p.textContent)),
      tool.warnings.map((w) => `Warning: ${onPage(w)}`));
    assert.equal(await page.inputValue('#f-area'), '269.97');
    // What becomes of an inlet starting at an area: the diagram read at it.
    const fates = [
      ['269.97', 'An inlet of 270 m² is at the stable equilibrium (270 m²): disturbed either way, it returns to it.'],
      ['58.23', 'An inlet of 58.23 m² is at the unstable equilibrium (58.23 m²): a little smaller, it closes; a little larger, it grows to the stable 270 m².'],
      ['40', 'An inlet starting at 40 m² runs slower than its equilibrium velocity: it silts up and closes.'],
      ['150', 'An inlet starting at 150 m² runs faster than its equilibrium velocity: it scours and grows to the stable 270 m².'],
      ['500', 'An inlet starting at 500 m² runs slower than its equilibrium velocity: it silts and shrinks back to the stable 270 m².'],
      ['900', 'An inlet starting at 900 m² lies outside the swept areas (0.1 to 860.1 m²).'],
    ];
    for (const [area, fate] of fates) {
      await typeInto(page, 'area', area);
      assert.equal(await page.textContent('#fate'), fate);
    }
    // Past the last unstable equilibrium there is no stable one to stop at.
    await typeInto(page, 'bayArea', '1e9');
    await typeInto(page, 'area', '1000');
    assert.equal(await page.textContent('#fate'),
      'An inlet starting at 1000 m² runs faster than its equilibrium velocity: it scours and grows beyond the swept range (up to 1990 m²).');
    assert.match(await page.textContent('#reading'), /one larger than 56\.54 m² grows beyond the swept range \(up to 1990 m²\)\.$/);
    await context.close();
  });

  // More than one stable equilibrium, and an unstable last one: each range
  // of starting areas goes to its own end, as the tool reads the diagram.
  test('the examples with four equilibria and an unstable last crossing read as the tool reads them', async () => {
    const { page, context } = await open();
    const cases = [
      ['four', 'four_equilibria.toml', [
        ['24', 'An inlet starting at 24 m² runs slower than its equilibrium velocity: it silts and shrinks back to the stable 20.81 m².'],
        ['26.54', 'An inlet of 26.54 m² is at the unstable equilibrium (26.54 m²): a little smaller, it shrinks back to the stable 20.81 m²; a little larger, it grows to the stable 38.3 m².'],
        ['5', 'An inlet starting at 5 m² runs slower than its equilibrium velocity: it silts up and closes.'],
      ]],
      ['unstable', 'last_crossing_unstable.toml', [
        ['27.2', 'An inlet of 27.2 m² is at the unstable equilibrium (27.2 m²): a little smaller, it shrinks back to the stable 24.16 m²; a little larger, it grows beyond the swept range (up to 99.51 m²).'],
        ['50', 'An inlet starting at 50 m² runs faster than its equilibrium velocity: it scours and grows beyond the swept range (up to 99.51 m²).'],
      ]],
    ];
    for (const [option, file, fates] of cases) {
      await page.selectOption('#example', option);
      await page.evaluate(() => window.zefcalc.whenDrawn());
      const path = join(repo, 'examples', file);
      const n = nativeFile('sweep', path);
      const eq = await shownEquilibria(page);
      assert.deepEqual(eq.map((e) => e.kind), n.equilibria.map((e) => e.kind), file);
      eq.forEach((e, i) => assert.ok(close(e.area, toolArea(n.equilibria[i]), 1e-9), `${file}: ${e.area} vs ${toolArea(n.equilibria[i])}`));
      const tool = nativeReading(path);
      assert.equal(await page.textContent('#reading'), onPage(tool.reading), file);
      assert.deepEqual(await page.$$eval('#warning p', (ps) => ps.map((p) => p.textContent)),
        tool.warnings.map((w) => `Warning: ${onPage(w)}`), file);
      for (const [area, fate] of fates) {
        await typeInto(page, 'area', area);
        assert.equal(await page.textContent('#fate'), fate, `${file} at ${area}`);
      }
    }
    await context.close();
  });

  test('a slider moved by keyboard changes the crossing as the tool computes it', async () => {
    const { page, context } = await open();
    const before = (await shownEquilibria(page)).at(-1).area;
    const cases = [['manningN', 'ArrowRight', 40], ['bayArea', 'ArrowLeft', 25], ['tideAmp', 'PageUp', 1]];
    for (const [key, press, times] of cases) {
      await page.focus(`#s-${key}`);
      for (let i = 0; i < times; ++i) await page.keyboard.press(press);
      await page.evaluate(() => window.zefcalc.whenDrawn());
    }
    const c = await pageCase(page);
    assert.notEqual(c.manningN, typicalSi.manningN);
    assert.notEqual(c.bayArea, typicalSi.bayArea);
    assert.notEqual(c.tideAmp, typicalSi.tideAmp);
    const n = native('sweep', c);
    const eq = await shownEquilibria(page);
    assert.equal(eq.length, n.equilibria.length);
    eq.forEach((e, i) => {
      assert.ok(close(e.area, toolArea(n.equilibria[i]), 1e-9), `${e.area} vs ${toolArea(n.equilibria[i])}`);
      assert.equal(e.kind, n.equilibria[i].kind);
    });
    assert.ok(n.crossingFound && n.crossArea !== before);
    await context.close();
  });

  test('a saved case file is the tool\'s case and loads back to the same inputs', async () => {
    const { page, context } = await open();
    // English units (the fields are converted), a custom relation.
    await page.selectOption('#f-unitSystem', 'English');
    assert.equal(await page.inputValue('#f-tideAmp'), '1.64042');
    assert.equal(await page.textContent('#u-bayArea'), 'ft²');
    await page.selectOption('#f-relation', 'custom');
    await page.fill('#f-relationSet', '9');
    await page.fill('#f-prismCoef', '1.5e-5');
    await typeInto(page, 'prismExp', '0.97');
    const saved = await pageCase(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const text = readFileSync(await download.path(), 'utf8');
    assert.match(text, /^unitSystem = "English"$/m);
    assert.match(text, /^relationSet = 9$/m);
    // The tool reads it as these inputs.
    assert.deepEqual(nativeFile('sweep', writeCase(text)).inputs, native('sweep', saved).inputs);

    await page.selectOption('#example', 'si');
    assert.deepEqual(await pageCase(page), typicalSi);
    await page.setInputFiles('#load-file', { name: 'my inlet.toml', mimeType: 'application/toml', buffer: Buffer.from(text) });
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.deepEqual(await pageCase(page), saved);
    assert.match(await page.textContent('#notice'), /Loaded my inlet\.toml/);
    // Back to SI from the loaded file's feet.
    await page.selectOption('#f-unitSystem', 'SI');
    assert.equal(await page.inputValue('#f-tideAmp'), '0.5');
    assert.equal(await page.inputValue('#f-bayArea'), '5000000');
    // The English example, then SI: converted from the example's feet.
    await page.selectOption('#example', 'english');
    await page.selectOption('#f-unitSystem', 'SI');
    assert.equal(await page.inputValue('#f-tideAmp'), '0.499872');
    await context.close();
  });

  test('a section case file sets the area of the tide curves', async () => {
    const { page, context } = await open();
    const text = readFileSync(join(repo, 'examples', 'typical_si_section.toml'), 'utf8');
    await page.setInputFiles('#load-file', { name: 'typical_si_section.toml', mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.equal(await page.inputValue('#f-area'), '300');
    assert.equal(await page.inputValue('#f-perimeter'), '60');
    assert.equal(await page.inputValue('#f-areaScale'), '100');
    await context.close();
  });

  test('bad inputs and bad files get the tool\'s messages', async () => {
    const { page, context } = await open();
    await typeInto(page, 'manningN', '-0.03');
    const refused = nativeRefusal('sweep', writeCase({ ...typicalSi, manningN: -0.03 }));
    assert.equal(refused.status, 2);
    const message = refused.messages[0].replace(/^.*?: (manningN: )/, '$1');
    assert.equal(await page.textContent('#e-manningN'), message);
    assert.equal(await page.getAttribute('#f-manningN', 'aria-invalid'), 'true');
    assert.ok(await page.evaluate(() => document.body.classList.contains('stale')));
    await typeInto(page, 'manningN', '0.03');
    assert.equal(await page.isHidden('#e-manningN'), true);

    // A TOML syntax error and a key of the wrong type, named as the tool names them.
    for (const bad of ['tideAmp = 0.5\nmanningN = [1\n', toml({ ...typicalSi, period: 'long' })]) {
      const path = writeCase(bad);
      const expected = nativeRefusal('sweep', path).messages.map((m) => m.replace(path, 'broken.toml'));
      await page.setInputFiles('#load-file', { name: 'broken.toml', mimeType: 'text/plain', buffer: Buffer.from(bad) });
      // The page reads the file after the change event: wait for its messages
      // (the previous file's stay shown until then).
      await page.waitForFunction((want) => [...document.querySelectorAll('#problems p')]
        .map((p) => p.textContent).join('\n') === want, expected.join('\n'), { timeout: 5000 }).catch(() => {});
      const shown = await page.$$eval('#problems p', (ps) => ps.map((p) => p.textContent));
      assert.deepEqual(shown, expected);
    }

    // No finite answer: bad input, in the tool's words.
    await typeInto(page, 'lossEntry', '0');
    await typeInto(page, 'lossExit', '0');
    await typeInto(page, 'manningN', '0');
    const frictionless = { ...typicalSi, manningN: 0, lossEntry: 0, lossExit: 0 };
    const noAnswer = writeCase(frictionless);
    const tool = nativeRefusal('sweep', noAnswer);
    assert.equal(tool.status, 2);
    const why = tool.messages.map((m) => m.replace(`${noAnswer}: `, ''));
    assert.match(why[0], /^manningN, lossEntry and lossExit are all 0/);
    assert.deepEqual(await page.$$eval('#problems p', (ps) => ps.map((p) => p.textContent)), why);
    assert.ok(await page.evaluate(() => document.body.classList.contains('stale')));
    assert.equal(await page.textContent('#reading'), 'Some inputs have problems (marked beside them): the faded charts show the last accepted case.');
    await typeInto(page, 'manningN', '0.03');
    assert.equal(await page.isHidden('#problems'), true);

    // A file's warning (a prism key with a built-in relation) in the notice.
    const prism = toml({ ...typicalSi, prismCoef: 1e-4 });
    const warned = spawnSync(cli, ['sweep', writeCase(prism)], { encoding: 'utf8' }).stderr
      .split('\n').find((l) => l.includes('prismCoef: ignored')).replace(/^zefcalc: warning: [^:]*:/, 'prism.toml:');
    await page.setInputFiles('#load-file', { name: 'prism.toml', mimeType: 'text/plain', buffer: Buffer.from(prism) });
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.equal(await page.textContent('#notice'), `Loaded prism.toml. Warning: ${onPage(warned)}`);

    // The scripting interface throws the same messages.
    const thrown = (c) => page.evaluate((inputs) => {
      try {
        window.zefcalc.sweep(inputs);
        return null;
      } catch (e) {
        return { name: e.name, texts: e.errors.map((x) => x.text) };
      }
    }, c);
    assert.deepEqual(await thrown({ ...typicalSi, bogus: 1 }), { name: 'ZefcalcInputError', texts: ['bogus: unknown key'] });
    assert.deepEqual((await thrown({ ...typicalSi, manningN: -0.03, period: Infinity })).texts, [
      'manningN: must be a finite number not below 0, got -0.03',
      'period: must be a positive finite number, got inf',
    ]);
    assert.deepEqual((await thrown({ ...typicalSi, area: 5 })).texts, ['area: not a sweep input (a sweep takes areaScale)']);
    assert.deepEqual((await thrown(frictionless)).texts, why);
    const section = sectionOf(frictionless, 300);
    const sectionPath = writeCase(section);
    // The refusal as the tool gives it (its warnings of the library's
    // conventions are not refusals).
    const sectionWhy = nativeRefusal('section', sectionPath).messages
      .filter((m) => !m.startsWith('warning: '))
      .map((m) => m.replace(`${sectionPath}: `, ''));
    assert.deepEqual(await page.evaluate((c) => {
      try {
        window.zefcalc.section(c);
        return null;
      } catch (e) {
        return e.errors.map((x) => x.text);
      }
    }, section), sectionWhy);
    await context.close();
  });

  test('malformed case files get the messages the tool gives them', async () => {
    // The robustness suite's malformed case files, those the page accepts to read (up to 1 MiB).
    const dir = mkdtempSync(join(tmpdir(), 'zefcalc-malformed-'));
    execFileSync('python3', ['-c', [
      'import os, sys',
      `sys.path.insert(0, ${JSON.stringify(join(repo, 'tests', 'robustness', 'cli'))})`,
      'import malformed_test as m',
      `base = open(${JSON.stringify(join(repo, 'examples', 'typical_si_inlet.toml'))}, 'rb').read()`,
      'for name, data in m.case_files(base, "sweep"):',
      '    if len(data) <= 1 << 20: open(os.path.join(sys.argv[1], name + ".toml"), "wb").write(data)',
    ].join('\n'), dir]);
    const files = readdirSync(dir);
    assert.ok(files.length > 20, `${files.length} files`);
    const { page, context } = await open();
    for (const name of files) {
      const path = join(dir, name);
      const expected = nativeRefusal('sweep', path);
      assert.equal(expected.status, 2, name);
      const shown = await page.evaluate(([n, bytes]) => {
        let c;
        try {
          c = window.zefcalc.readCase(n, new Uint8Array(bytes));
        } catch (e) {
          return e.errors.map((x) => x.text);
        }
        // The page takes a case file of either kind; the tool was asked
        // for a sweep, so a section's case file is no refusal here.
        if (c.mode !== 'sweep') return null;
        // Read whole, but the case may still have no answer: refused when
        // it runs, by a message that names no file (the tool names it).
        try {
          window.zefcalc.sweep(c.inputs);
          return [];
        } catch (e) {
          return e.errors.map((x) => `${n}: ${x.text}`);
        }
      }, [name, [...readFileSync(path)]]);
      if (shown === null) continue;
      assert.deepEqual(shown, expected.messages.map((m) => m.split(path).join(name)), name);
    }
    await context.close();
  });

  test('window.zefcalc.sweep and section agree with the native tool to 1e-12', async (t) => {
    const { page, context } = await open();
    let worst = 0;
    let numbers = 0;
    let differing = 0;
    for (const [name, cases, command] of [[sweepCases, 'sweep'], [sectionCases, 'section']].flatMap(([cs, cmd]) =>
      Object.entries(cs).map(([n, c]) => [n, c, cmd]))) {
      const mine = await page.evaluate(([cmd, c]) => window.zefcalc[cmd](c), [command, cases]);
      const theirs = native(command, cases);
      const s = compare(mine, theirs);
      assert.deepEqual(s.problems, [], name);
      worst = Math.max(worst, s.maxRel);
      numbers += s.numbers;
      differing += s.differing;
    }
    t.diagnostic(`${numbers} numbers compared, ${differing} not identical, largest relative difference ${worst}`);
    await context.close();
  });

  test('the exports: the tool\'s CSV, and the diagram as PNG and SVG', async () => {
    const { page, context } = await open();
    const get = (id) => saved(page, id);
    for (const [id, command, inputs] of [['#csv-sweep', 'sweep', typicalSi], ['#csv-tides', 'section', sectionOf(typicalSi, 269.97)]]) {
      const csv = (await get(id)).data.toString('utf8');
      const theirs = native(command, inputs, 'csv');
      // (Under the caption's comment lines, which tests/csv.test.mjs reads.)
      const rows = (s) => s.trim().split('\r\n').filter((r) => !r.startsWith('#')).map((r) => r.split(','));
      const [a, b] = [rows(csv), rows(theirs)];
      assert.deepEqual(a[0], b[0]);
      assert.equal(a.length, b.length);
      a.slice(1).forEach((r, i) => r.forEach((v, j) => assert.ok(close(Number(v), Number(b[i + 1][j])), `${command} row ${i + 1}: ${v} vs ${b[i + 1][j]}`)));
    }
    const png = await get('#png');
    assert.equal(png.name, 'zefcalc-stability.png');
    assert.equal(png.data.subarray(1, 4).toString(), 'PNG');
    assert.equal(png.data.readUInt32BE(16), 1200);
    const svg = (await get('#svg')).data.toString('utf8');
    // As tall as the SVG: its caption's lines above the plot.
    assert.equal(png.data.readUInt32BE(20), Number(/height="(\d+)"/.exec(svg)[1]));
    assert.match(svg, /Stability diagram: 87 sweep steps/);
    assert.match(svg, />1 {2}unstable equilibrium: A = 58\.23 m², V = 1\.16 m\/s</);
    assert.match(svg, />2 {2}stable equilibrium: A = 270 m², V = 1\.08 m\/s</);
    assert.deepEqual([...svg.matchAll(/class="tag">(\d+)</g)].map((m) => m[1]), ['1', '2']);
    // A dot on each of the 87 steps of both curves; each curve's line left
    // out across the first interval only (0.1 to 10.1 m²).
    const dots = [...svg.matchAll(/<g fill="[^"]+" class="steps">(.*?)<\/g>/g)].map((m) => (m[1].match(/<circle /g) || []).length);
    assert.deepEqual(dots, [87, 87]);
    const paths = [...svg.matchAll(/<path d="([^"]+)"/g)].map((m) => m[1]);
    assert.equal(paths.length, 2);
    for (const d of paths) {
      assert.deepEqual(d.match(/[ML]/g).filter((c) => c === 'M').length, 2);
      assert.equal(d.match(/[ML]/g).length, 87);
      assert.match(d, /^M[\d.]+,[\d.]+M/);
    }
    await context.close();
  });

  test('a drag zooms in on areas, kept while the inputs change, and the export is that view', async () => {
    const { page, context } = await open();
    const get = (id) => saved(page, id);
    // From about 40 to 400 m²; "Show every area" goes back to all of them.
    const over = page.locator('#diagram .u-over');
    const dragAcross = async (from, to) => {
      await over.scrollIntoViewIfNeeded();
      const box = await over.boundingBox();
      const pad = 0.02 * Math.log10(860.1 / 0.1);  // the axis' room at both ends
      const [lo, hi] = [Math.log10(0.1) - pad, Math.log10(860.1) + pad];
      const px = (a) => box.x + ((Math.log10(a) - lo) / (hi - lo)) * box.width;
      await page.mouse.move(px(from), box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(px(to), box.y + box.height / 2, { steps: 5 });
      await page.mouse.up();
      await page.evaluate(() => window.zefcalc.whenDrawn());
      return box;
    };
    const box = await dragAcross(40, 400);
    assert.equal(await page.isVisible('#unzoom'), true);
    assert.equal(await page.inputValue('#f-area'), '269.97', 'a drag is not a pick');
    // The zoom stays while the inputs change under it and an area is picked in it.
    await typeInto(page, 'manningN', '0.031');
    // (Typing scrolled the page; uPlot takes a click whose press it has not
    // seen the mouse reach for the end of a drag: the mouse gets there first.)
    const middle = { position: { x: box.width / 2, y: box.height / 2 } };
    await over.hover(middle);
    await over.click(middle);
    await page.evaluate(() => window.zefcalc.whenDrawn());
    const picked = Number(await page.inputValue('#f-area'));
    assert.ok(picked > 100 && picked < 160, `picked ${picked}`);  // the middle of 40 to 400 on the log axis
    await typeInto(page, 'manningN', '0.03');
    const zoomed = (await get('#svg')).data.toString('utf8');
    const [, from, to] = zoomed.match(/Stability diagram: 87 sweep steps, areas ([\d.]+) to ([\d.]+) m²/);
    assert.ok(Math.abs(from - 40) < 1 && Math.abs(to - 400) < 10, `${from} to ${to}`);
    assert.deepEqual([...zoomed.matchAll(/class="tag">(\d+)</g)].map((m) => m[1]), ['1', '2']);
    const inView = [...zoomed.matchAll(/class="steps">(.*?)<\/g>/g)].map((m) => m[1].match(/<circle /g).length);
    assert.deepEqual(inView, [36, 36]);  // the steps from 40.1 to 400.1 m², 10 m² apart
    await page.click('#unzoom');
    assert.equal(await page.isHidden('#unzoom'), true);
    assert.match((await get('#svg')).data.toString('utf8'), /Stability diagram: 87 sweep steps</);
    // A new area scale is a new range of areas: the view shows all of them.
    await dragAcross(40, 400);
    assert.equal(await page.isVisible('#unzoom'), true);
    await typeInto(page, 'areaScale', '50');
    assert.equal(await page.isHidden('#unzoom'), true);
    await context.close();
  });

  test('the link holds the inputs and opens the same case', async () => {
    const { page, context } = await open();
    await page.selectOption('#f-relation', '2');
    await typeInto(page, 'channelLength', '800');
    await typeInto(page, 'area', '150');
    await page.waitForFunction(() => location.hash.includes('area=150'));
    const url = page.url();
    assert.match(url, /#.*channelLength=800/);
    const c = await pageCase(page);
    const eq = await shownEquilibria(page);
    const other = await context.newPage();
    await other.goto(url);
    await other.evaluate(() => window.zefcalc.ready);
    await other.evaluate(() => window.zefcalc.whenDrawn());
    assert.deepEqual(await pageCase(other), c);
    assert.deepEqual(await shownEquilibria(other), eq);
    assert.equal(await other.inputValue('#f-area'), '150');
    // Keys the page does not know are reported, not taken.
    await other.goto(`${server.url}#tideAmp=0.7&evil=%3Cscript%3E`);
    await other.reload();
    await other.evaluate(() => window.zefcalc.ready);
    assert.equal(await other.inputValue('#f-tideAmp'), '0.7');
    assert.match(await other.textContent('#notice'), /“evil” is not an input/);
    await other.goto(`${server.url}#evil=1`);
    await other.reload();
    await other.evaluate(() => window.zefcalc.ready);
    assert.equal(await other.inputValue('#f-tideAmp'), '0.5');
    assert.match(await other.textContent('#notice'), /“evil” is not an input/);
    await context.close();
  });

  test('every control is labelled and reached by the keyboard', async () => {
    const { page, context } = await open();
    await page.selectOption('#f-relation', 'custom');
    const controls = await page.$$eval('button, input, select, a[href]', (els) => els
      .filter((el) => !el.disabled && el.offsetParent !== null)
      .map((el) => {
        const byLabel = el.labels && [...el.labels].map((l) => l.textContent.trim()).join(' ');
        const name = el.getAttribute('aria-label') || byLabel || (el.tagName === 'BUTTON' || el.tagName === 'A' ? el.textContent.trim() : '');
        return { id: el.id, name };
      }));
    for (const c of controls) assert.ok(c.name, `${c.id} has no accessible name`);
    const reached = new Set();
    for (let i = 0; i < controls.length + 10; ++i) {
      await page.keyboard.press('Tab');
      reached.add(await page.evaluate(() => document.activeElement.id));
    }
    const missed = controls.filter((c) => c.id && !reached.has(c.id)).map((c) => c.id);
    assert.deepEqual(missed, []);
    // The unit system changed from the keyboard.
    await page.focus('#f-unitSystem');
    await page.keyboard.press('ArrowDown');
    await page.evaluate(() => window.zefcalc.whenDrawn());
    assert.equal(await page.textContent('#u-perimeter'), 'ft');
    await context.close();
  });

  test('axe finds no accessibility violations, on a desktop and a phone, with and without errors shown', async () => {
    const axe = readFileSync(join(repo, 'web', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
    for (const viewport of [{ width: 1280, height: 900 }, { width: 360, height: 740 }]) {
      // The page's policy allows no injected script; axe is a test's guest.
      const context = await browser.newContext({ viewport, bypassCSP: true });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.evaluate(() => window.zefcalc.ready);
      await page.evaluate(axe);
      const violations = async () => page.evaluate(async () => (await window.axe.run(document, {
        runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
      })).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      assert.deepEqual(await violations(), [], `${viewport.width} px`);
      await page.selectOption('#f-relation', 'custom');
      await page.fill('#f-manningN', '-1');
      await page.evaluate(() => window.zefcalc.whenDrawn());
      assert.deepEqual(await violations(), [], `${viewport.width} px, with errors`);
      await context.close();
    }
  });

  test('fits a phone-sized window without sideways scrolling', async () => {
    const { page, context, problems } = await open({ viewport: { width: 360, height: 740 } });
    const [scroll, width, chart] = await page.evaluate(() => [
      document.documentElement.scrollWidth, innerWidth,
      Math.max(...[...document.querySelectorAll('.chart canvas')].map((c) => c.getBoundingClientRect().right)),
    ]);
    assert.ok(scroll <= width, `page ${scroll} px wide in ${width}`);
    assert.ok(chart <= width, `chart reaches ${chart} px`);
    assert.deepEqual(problems, []);
    await context.close();
  });
});
