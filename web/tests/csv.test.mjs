// The exported CSVs: a caption in comment lines (the case, the models, the
// criterion, the unit system, the unit of every column, the warnings), then
// the tool's header and rows, which pandas reads with comment="#" as it
// reads the tool's own `--format csv`. Headless Chromium against the native
// zefcalc and Debian's pandas (/usr/bin/python3).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, serve } from './harness.mjs';
import { cli, compare, writeCase } from './native.mjs';
import { captionedCsv, describeColumns } from '../src/csv_caption.js';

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

const scratch = mkdtempSync(join(tmpdir(), 'zefcalc-csv-'));
let files = 0;
function scratchFile(text) {
  const path = join(scratch, `export${++files}.csv`);
  writeFileSync(path, text);
  return path;
}

// The tool's output and its warnings (standard error, without the prefix).
const tool = (args) => execFileSync(cli, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
function toolWarnings(args) {
  const r = execFileSync('sh', ['-c', '"$0" "$@" 2>&1 >/dev/null', cli, ...args], { encoding: 'utf8' });
  return r.trim().split('\n').filter(Boolean).map((l) => l.replace(/^zefcalc: warning: [^:]*: /, ''));
}

// The page's inputs as a case file for the tool: a sweep's (areaScale) or
// a section's (area); numbers as numbers.
function caseOf(inputs, command) {
  const { area, areaScale, ...rest } = inputs;
  const keys = { ...rest, ...(command === 'sweep' ? { areaScale } : { area }) };
  return writeCase(Object.fromEntries(Object.entries(keys).map(([k, v]) => [k, Number.isFinite(Number(v)) ? Number(v) : v])));
}

// pandas.read_csv of the export (comment="#") and of the tool's CSV: their
// columns, shapes and the largest relative difference of their numbers.
function pandasReads(mine, theirs) {
  const script = `
import json, sys
import numpy as np, pandas as pd
a = pd.read_csv(sys.argv[1], comment="#")
out = {"columns": list(a.columns), "shape": list(a.shape), "numeric": bool(all(np.issubdtype(t, np.number) for t in a.dtypes))}
if len(sys.argv) > 2:
    b = pd.read_csv(sys.argv[2])
    out["theirColumns"] = list(b.columns)
    out["theirShape"] = list(b.shape)
    if a.shape == b.shape:
        x, y = a.to_numpy(float), b.to_numpy(float)
        same = (x == y) | (np.isnan(x) & np.isnan(y))
        with np.errstate(invalid="ignore", divide="ignore"):
            d = np.where(same, 0.0, np.abs(x - y) / np.maximum(np.abs(x), np.abs(y)))
        out["maxRel"] = float(np.nanmax(np.where(np.isnan(d), np.inf, d)))
print(json.dumps(out))
`;
  const args = ['-c', script, scratchFile(mine), ...(theirs ? [scratchFile(theirs)] : [])];
  return JSON.parse(execFileSync('/usr/bin/python3', args, { encoding: 'utf8' }));
}

// The unit a column's values are in, from its name as the tool writes it
// (the test's own reading of the names, not the page's table).
function unitOf(name, u) {
  if (/^(timeAxis|hours)$/.test(name)) return 'h';
  if (/Area/.test(name)) return u.area;
  if (/Vel|^velocity/.test(name)) return u.velocity;
  if (/Tide/.test(name)) return u.length;
  return null;
}
const units = {
  SI: { length: 'm', area: 'm²', velocity: 'm/s' },
  English: { length: 'ft', area: 'ft²', velocity: 'ft/s' },
};

// The caption's lines and the CSV under them.
function split(text) {
  const lines = text.split(/\r?\n/);
  const head = lines.findIndex((l) => !l.startsWith('#'));
  assert.ok(head > 0, 'a caption first');
  assert.ok(lines.slice(head).every((l) => !l.startsWith('#')), 'no comment below the header');
  return { caption: lines.slice(0, head).join('\n'), body: lines.slice(head).join(text.includes('\r\n') ? '\r\n' : '\n') };
}

describe('exported CSVs', () => {
  test('each carries its caption over the tool\'s header and rows, and pandas reads it as the tool\'s CSV', async (t) => {
    const { page, context, problems } = await openPage(browser, server.url);
    await page.evaluate(() => window.zefcalc.whenDrawn());
    // [what, state, export kind, the tool's arguments after the case (null:
    // no command of the tool writes it), the models and criterion named, the
    // numbers' agreement: the linear models are the library's arithmetic,
    // 1e-12; the nonlinear model's periodic state is converged to 1e-8
    // relative, which the math library's last bits move within]
    const cases = [
      ['linear sweep, ebb', { criterion: 'ebb' }, 'csv', 'sweep', ['--criterion', 'ebb'], ['Linear'], 'ebb peak', 1e-12],
      ['linear tides', { criterion: 'flood', inputs: { area: '150' } }, 'tides-csv', 'section', [], ['Linear'], 'flood peak', 1e-12],
      ['models side by side', { criterion: 'max', compare: ['harmonic'] }, 'csv', 'sweep', ['--model', 'linear,harmonic', '--criterion', 'max'], ['Linear', 'harmonic'], 'larger of the flood and ebb peaks', 1e-12],
      ['nonlinear sweep, English units', { compare: [], model: 'nonlinear', criterion: 'flood', unitSystem: 'English' }, 'csv', 'sweep', ['--model', 'nonlinear'], ['Nonlinear'], 'flood peak', 1e-8],
      ['nonlinear period series', {}, 'series-csv', null, null, ['Nonlinear'], 'flood peak', 0],
    ];
    for (const [what, state, kind, command, args, named, criterion, rel] of cases) {
      await page.evaluate((s) => window.zefcalc.setState(s), state);
      const st = await page.evaluate(() => window.zefcalc.state());
      const text = await page.evaluate((k) => window.zefcalc.exportData(k), kind);
      const { caption, body } = split(text);
      const header = body.split(/\r?\n/, 1)[0].split(',');
      // What the numbers are: the case, the models, the criterion, the unit
      // system, and every column with its unit.
      assert.match(caption, /case typical_si_inlet\.toml/, what);
      for (const m of named) assert.match(caption, new RegExp(`\\b${m}( \\(the default\\))? model`), `${what}: ${m}`);
      assert.ok(caption.includes(`where the ${criterion} velocity equals`), `${what}: ${criterion}`);
      assert.match(caption, new RegExp(`; ${st.unitSystem} units;`), what);
      for (const name of header) {
        const unit = unitOf(name, units[st.unitSystem]);
        assert.ok(caption.includes(`\n# Column ${name}${unit ? ` [${unit}]` : ''}: `), `${what}: column ${name} [${unit}] in\n${caption}`);
      }
      assert.doesNotMatch(caption, /not described/, what);
      // The same reading as the file pandas reads.
      const read = pandasReads(text, null);
      assert.deepEqual(read.columns, header, what);
      assert.equal(read.numeric, true, what);
      if (!command) continue;
      // The tool's CSV of the page's inputs, its warnings in the caption.
      const path = caseOf(st.inputs, command);
      const theirs = tool([command, path, ...args, '--format', 'csv']);
      assert.deepEqual(body.split('\r\n')[0], theirs.split('\r\n')[0], `${what}: header`);
      assert.equal(body.split('\r\n').length, theirs.split('\r\n').length, `${what}: rows`);
      const warned = toolWarnings([command, path, ...args, '--format', 'json']);
      for (const w of warned) assert.ok(caption.includes(`# Warning: ${w.replace(/\^2/g, '²')}`), `${what}: ${w}`);
      const both = pandasReads(text, theirs);
      assert.deepEqual(both.columns, both.theirColumns, what);
      assert.deepEqual(both.shape, both.theirShape, what);
      assert.ok(both.maxRel <= rel, `${what}: numbers differ by ${both.maxRel} relative`);
      t.diagnostic(`${what}: ${both.shape[0]} rows, ${warned.length} warnings, largest relative difference ${both.maxRel}`);
    }
    // The files' names say the models, the criterion and the unit system;
    // each holds what exportData gives.
    for (const [id, kind, name] of [
      ['#csv-sweep', 'csv', 'zefcalc-sweep-nonlinear-flood-English.csv'],
      ['#csv-tides', 'tides-csv', 'zefcalc-section-nonlinear-flood-English.csv'],
      ['#csv-series', 'series-csv', 'zefcalc-period-nonlinear-flood-English.csv'],
    ]) {
      const [d] = await Promise.all([page.waitForEvent('download'), page.click(id)]);
      assert.equal(d.suggestedFilename(), name);
      const chunks = [];
      for await (const c of await d.createReadStream()) chunks.push(c);
      assert.equal(Buffer.concat(chunks).toString('utf8'), await page.evaluate((k) => window.zefcalc.exportData(k), kind), name);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the caption', () => {
  test('no text of it leaves the comment lines, whatever its line breaks', () => {
    const body = 'step,sweepArea\r\n1,2\r\n';
    const out = captionedCsv(['first', 'a warning\nover two lines', 'cr\ronly', 'line\u2028separator', ''], body);
    const lines = out.split('\r\n');
    assert.deepEqual(lines.slice(0, 7), ['# first', '# a warning', '# over two lines', '# cr', '# only', '# line', '# separator']);
    assert.equal(lines[7], '#');
    assert.equal(out.slice(out.indexOf('step')), body);
    // The body's own line ending.
    assert.equal(captionedCsv(['x'], 'hours\n0\n'), '# x\nhours\n0\n');
  });

  test('a column it does not know is said to be so, not given a unit', () => {
    const u = { length: 'ft', area: 'ft^2', velocity: 'ft/s', time: 'h' };
    assert.deepEqual(describeColumns('sweepArea,peakVel.harmonic,seaTide_ft,mystery', u), [
      'sweepArea [ft²]: the trial area of the inlet',
      'peakVel.harmonic [ft/s]: the flood peak velocity, into the bay, harmonic model',
      'seaTide_ft [ft]: the sea level',
      'mystery: (not described)',
    ]);
  });
});
