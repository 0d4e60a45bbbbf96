// The explorer page: its inputs, the study layer's answers, the charts, the
// files and the link. What the page shows of a case is what the compiled
// study layer returns for it (core.js); this file only moves text between
// the fields and those calls.
//
// For scripts and tests, window.zefcalc:
//   ready              a promise, resolved when the module is loaded
//   sweep(inputs)      the tool's `sweep --format json` object for the inputs
//   section(inputs)    likewise for `section`
//   readCase(name, content)  a case file (bytes or text) read by the tool's
//                      reader: {mode: "sweep"|"section", inputs}
//   whenDrawn()        a promise, resolved once the charts show the inputs
//   state()            the page's state, one record: {view, model,
//                      criterion, unitSystem, inputs, zoom, system}; the
//                      screen, every export, the link, the case file and
//                      the print are drawn from it
//   setState(partial)  sets it as the controls do (`inputs` merged into
//                      the fields); a promise, resolved once drawn
//   exportData(kind)   a promise of what the download of "png", "svg",
//                      "csv", "json", "case" or "link" holds (text, or a
//                      data URL for the PNG); rejects with the reason when
//                      the page would refuse that export
//   open(text, name)   a case or system file, as the file picker opens it
//   series()           the section's series through one period that the
//                      series panel draws (the binding's periodSeries of
//                      the state's inputs and model): {model, continuous,
//                      periodHours, points, hours, seaTide, bayTide,
//                      velocity, marks}; null while there is none
//   seriesRuns()       how many times the page has computed that series (a
//                      redraw that leaves its inputs as they were reuses it)
//   tideAt(hours)      sets the tide's marker as its slider does; the sea,
//                      bay and velocity it shows there
// `inputs` holds case-file keys; refused inputs throw a ZefcalcInputError
// whose `errors` list the study layer's messages.
import { loadCore, runJob, Mode, Format, InputError } from './core.js';
import { Diagram, PeriodTides, Tides, printScheme } from './charts.js';
import { diagramPng, diagramSvg, svgPng } from './svg.js';
import { flowFrame, flowLayers, flowSvg } from './flow.js';
import { download, fmtG, unitText } from './format.js';
import { captionedCsv, describeColumns } from './csv_caption.js';
import {
  areaField, customFields, englishFactor, fromPosition, modelFields, sweepFields, toPosition,
} from './fields.js';
import typicalSi from '../../examples/typical_si_inlet.toml';
import typicalEnglish from '../../examples/typical_english_inlet.toml';
import fourEquilibria from '../../examples/four_equilibria.toml';
import lastUnstable from '../../examples/last_crossing_unstable.toml';

const examples = {
  si: { name: 'typical_si_inlet.toml', text: typicalSi },
  english: { name: 'typical_english_inlet.toml', text: typicalEnglish },
  four: { name: 'four_equilibria.toml', text: fourEquilibria },
  unstable: { name: 'last_crossing_unstable.toml', text: lastUnstable },
};

const $ = (id) => document.getElementById(id);

let core = null;
let keyInfo = {};      // key -> {unit: {SI, English}, ...} from the study layer
let unitNames = {};    // "SI"/"English" -> {length, area, velocity}
let lastSweep = null;  // the last accepted sweep answer
let lastSection = null;
let caseName = 'inlet.toml';
let fieldUnits = 'SI';  // the unit system the fields' numbers are in
let drawWaiters = [];
let picked = null;     // the area before the last pick on the diagram
let lastAnswer = {};   // the answers last shown: {sweep, section}
let pendingDraws = 0;

const readyPromise = new Promise((resolve, reject) => {
  window.addEventListener('DOMContentLoaded', () => start().then(resolve, (e) => {
    showProblems([`The explorer could not start: ${e.message || e}`]);
    reject(e);
  }));
});

window.zefcalc = {
  ready: readyPromise,
  // options: {model: "linear" | "nonlinear", criterion: "flood" | "ebb" | "max"}
  sweep: (inputs, options = {}) => scripted(Mode.sweep, inputs, options),
  section: (inputs, options = {}) => scripted(Mode.section, inputs, options),
  // A system of inlets (the text of its case file): a promise of the tool's
  // `system --format json` object.
  system: async (caseText, { criterion = 'flood', name = 'system.toml' } = {}) => {
    await readyPromise;
    const a = core.system(name, caseText, criterion);
    if (!a.ok) throw new InputError(a.errors);
    return a.result;
  },
  readCase: (name, content) => {
    if (!core) throw new Error('zefcalc is not loaded yet: await window.zefcalc.ready');
    const a = core.loadCase(String(name), content);
    if (!a.ok) throw new InputError(a.errors);
    return { mode: a.mode, inputs: a.inputs };
  },
  // (The charts count their draws; a system's search is its own promise,
  // which the charts' redraws as the view changes do not settle.)
  whenDrawn: () => Promise.all([pendingDraws === 0 ? null : new Promise((r) => drawWaiters.push(r)), systemSearch]).then(() => undefined),
  state: () => pageState(),
  setState: (partial) => setPageState(partial ?? {}),
  exportData: (kind) => exportData(kind),
  open: (text, name = 'case.toml') => {
    loadCaseText(String(name), text);
    return window.zefcalc.whenDrawn();
  },
  series: () => shownSeries?.series ?? null,
  // How many times the page has computed the series panel's series.
  seriesRuns: () => seriesRuns,
  tideAt: (hours) => {
    playTide(false);
    showTideAt(Number(hours));
    return tides.setMarker(tideMarker);
  },
};

function scripted(mode, inputs, { model, criterion } = {}) {
  if (!core) throw new Error('zefcalc is not loaded yet: await window.zefcalc.ready');
  const a = core.run(mode, inputs, Format.json, { model, criterion });
  if (!a.ok) throw new InputError(a.errors);
  return a.result;
}

// ---- Fields

const allFields = [...sweepFields, ...customFields, ...modelFields, areaField];
const field = (key) => $(`f-${key}`);
const slider = (key) => $(`s-${key}`);
const unitSystem = () => $('f-unitSystem').value;
const isCustom = () => $('f-relation').value === 'custom';

function relationSetText() {
  return isCustom() ? field('relationSet').value : $('f-relation').value;
}

// The SI range of a field's slider in the chosen units.
function sliderRange(f) {
  if (f.key === areaField.key) return areaRange();
  const factor = unitSystem() === 'English' ? englishFactor(keyInfo[f.key]?.unit.SI) : 1;
  return [f.range[0] * factor, f.range[1] * factor];
}

function areaRange() {
  const r = lastSweep?.result;
  if (r && r.steps > 1) {
    const a = r.sweepArea.slice(0, r.steps).filter((v) => Number.isFinite(v) && v > 0);
    if (a.length > 1) return [Math.min(...a), Math.max(...a)];
  }
  return [1, 1000];
}

function syncSlider(f) {
  const s = slider(f.key);
  const text = field(f.key).value;
  // The number as the checks read it: refused text moves no slider.
  const v = core ? core.number(text) : null;
  s.value = String(toPosition(v, sliderRange(f), f.log));
  s.setAttribute('aria-valuetext', `${text} ${unitText(keyInfo[f.key]?.unit[unitSystem()] || '')}`.trim());
}

function setField(key, value) {
  const f = allFields.find((x) => x.key === key);
  field(key).value = typeof value === 'number' ? String(value) : value;
  if (f) syncSlider(f);
}

// The fields as case-file keys; an empty field is a key not given, as an
// empty field of a batch file is (the checks then call it missing).
// The chosen model and criterion, as the runs take them.
const modelName = () => $('model').value;
const runOptions = () => ({ model: modelName(), criterion: $('criterion').value });
// The registry's models as each describes itself (showModels), by name.
let models = {};
const chosenModel = () => models[modelName()] ?? { cost: 'iterative', refusedKeys: [] };
// Whether a model iterates (its runs take longer than a frame, and go to
// the worker): the one place the page asks it, from the model's cost.
const iterates = (name) => (models[name]?.cost ?? 'iterative') !== 'instant';
const inWorker = () => iterates(modelName()) || comparedModels().some(iterates);
// The river field shows for a model that takes a river flow (the study
// layer refuses it for the others).
const takesRiver = () => !chosenModel().refusedKeys.includes('riverFlow');

function sweepInputs() {
  const o = { unitSystem: unitSystem(), relationSet: relationSetText() };
  const keys = [...sweepFields, ...(isCustom() ? customFields : []), ...(takesRiver() ? modelFields : [])]
    .map((f) => f.key);
  for (const key of keys) if (field(key).value.trim() !== '') o[key] = field(key).value;
  if (o.relationSet.trim() === '') delete o.relationSet;
  return o;
}

function sectionInputs() {
  const o = sweepInputs();
  delete o.areaScale;
  if (field('area').value.trim() !== '') o.area = field('area').value;
  return o;
}

// The built-in relations in the fields' unit system, as the tool names them.
let relations = [];
function showRelations() {
  const u = unitSystem();
  $('relation-list').replaceChildren(...relations.map((r) =>
    Object.assign(document.createElement('li'), { textContent: `Set ${r.set}: ${r[u]}` })));
}

function showUnits() {
  const u = unitSystem();
  showRelations();
  for (const f of allFields) {
    $(`u-${f.key}`).textContent = unitText(keyInfo[f.key]?.unit[u] || '');
    syncSlider(f);
  }
  document.querySelectorAll('.equilibria th')[1].textContent = `Area [${unitText(unitNames[u].area)}]`;
  document.querySelectorAll('.equilibria th')[2].textContent = `Velocity [${unitText(unitNames[u].velocity)}]`;
}

function showCustom() {
  document.querySelectorAll('.field.custom').forEach((el) => { el.hidden = !isCustom(); });
}

// What a unit switch wrote into a field, and what it held before: switching
// back to those units restores the text as it was typed (areaScale 100 m²
// stays 100 through 1076.39 ft²), unless the field was edited since.
const beforeSwitch = new Map();  // key -> {units, text, wrote}

// The factor from SI to English units of a field's number: lengths and
// areas by their unit; the custom relation's c of A = c·Pᵐ (an area from a
// volume) by f^(2 − 3m), f feet per metre; null where the number cannot
// be converted (c while m is refused).
function conversionFactor(key) {
  if (key === 'prismCoef') {
    const m = core.number(field('prismExp').value);
    return m === null ? null : englishFactor('m') ** (2 - 3 * m);
  }
  return englishFactor(keyInfo[key]?.unit.SI);
}

// Lengths, areas and a custom relation's c to the other unit system, to six
// significant digits; text that the checks refuse stays as typed. Says what
// was converted and what was kept.
function convertUnits(from, to) {
  if (from === to) return;
  const converted = [];
  const same = [];
  const refused = [];
  for (const f of [...sweepFields, ...(isCustom() ? customFields : []), ...modelFields, areaField]) {
    const factor = conversionFactor(f.key);
    if (factor === 1) {
      same.push(f.key);
      continue;
    }
    const text = field(f.key).value.trim();
    if (text === '') continue;
    const memo = beforeSwitch.get(f.key);
    beforeSwitch.delete(f.key);
    if (memo && memo.units === to && memo.wrote === text) {
      field(f.key).value = memo.text;
      converted.push(f.key);
      continue;
    }
    const v = core.number(text);
    if (v === null || factor === null) {
      refused.push(f.key === 'prismCoef' && v !== null ? 'prismCoef (its exponent prismExp is refused)' : f.key);
      continue;
    }
    const wrote = String(Number((to === 'English' ? v * factor : v / factor).toPrecision(6)));
    beforeSwitch.set(f.key, { units: from, text, wrote });
    field(f.key).value = wrote;
    // (A field of another model is converted too, but named only when shown.)
    if (!modelFields.includes(f) || takesRiver()) converted.push(f.key);
  }
  const list = (keys) => keys.join(', ');
  notice([
    `Switched to ${to} units: ${list(converted)} converted to six significant digits (switching back restores what was there).`,
    same.length ? `Kept: ${list(same)} (the same in both systems).` : '',
    refused.length ? `Kept as typed, being refused: ${list(refused)}.` : '',
  ].filter(Boolean).join(' '));
}

// ---- Problems

function clearErrors() {
  document.querySelectorAll('.error').forEach((el) => { el.hidden = true; el.textContent = ''; });
  document.querySelectorAll('[aria-invalid]').forEach((el) => el.removeAttribute('aria-invalid'));
}

// The study layer's errors beside their fields; those of no field at the top.
function showErrors(errors) {
  const general = [];
  for (const e of errors) {
    const known = e.key && keyInfo[e.key] ? keyInfo[e.key].name : e.key;
    const box = known && $(`e-${known}`);
    if (box) {
      box.hidden = false;
      box.textContent = box.textContent ? `${box.textContent} ${e.text}` : e.text;
      const input = known === 'relationSet' && !isCustom() ? $('f-relation') : field(known) || $(`f-${known}`);
      input?.setAttribute('aria-invalid', 'true');
    } else {
      general.push(e.text);
    }
  }
  showProblems(general);
  // The field being edited keeps its message in view (below a pinned pane).
  const editing = document.activeElement?.closest?.('.field');
  const message = editing?.querySelector('.error:not([hidden])');
  if (message) message.scrollIntoView({ block: 'nearest' });
}

// At most this many messages are listed; the rest are counted.
const MaxProblems = 20;

function showProblems(texts) {
  const box = $('problems');
  const shown = texts.slice(0, MaxProblems);
  if (texts.length > MaxProblems) shown.push(`… and ${texts.length - MaxProblems} more problems (the first ${MaxProblems} are listed).`);
  box.replaceChildren(...shown.map((t) => Object.assign(document.createElement('p'), { textContent: t })));
  box.hidden = texts.length === 0;
}

function notice(text) {
  $('notice').textContent = text;
}

// The study layer's warnings about the inputs (the case runs as given).
function showWarnings(texts, box = $('warning')) {
  const unique = [...new Set(texts)];
  box.replaceChildren(...unique.map((t) => Object.assign(document.createElement('p'), { textContent: `Warning: ${unitText(t)}` })));
  box.hidden = unique.length === 0;
}

// Beside the tides and the series: the warnings the tool's `section` gives
// for the pointed section (where the library's conventions decide its flood
// and ebb peaks), those not already shown with the sweep's.
function showSectionWarnings(texts) {
  showWarnings(texts.filter((t) => !shownWarnings.includes(t)), $('section-warning'));
}

// ---- Computing and drawing

let diagram;
let tides;
let periodTides;
// The series through one period of the section shown (the binding's answer
// with its CSV), and the points per period it is asked at: one a minute of
// a 12.42-hour tide, fine enough for the marker to read between them.
let shownSeries = null;
const SeriesPoints = 720;
const seriesJob = () => ['period-series', sectionInputs(), { model: modelName(), points: SeriesPoints }];

// The panel's series is computed only when what it is of changes (the
// section's inputs, the pointed area among them, and the model): a redraw
// of the sweep alone (the area scale, the criterion, a model beside it, the
// zoom) reuses the last one. It is asked without its CSV, which only the
// export writes. `seriesRuns` counts the computations (window.zefcalc's
// `seriesRuns()`, for the tests).
let seriesCache = { key: null, answer: null };
let seriesRuns = 0;
function panelSeriesJob() {
  const [name, inputs, options] = seriesJob();
  return [name, inputs, { ...options, csv: false }];
}
const seriesKey = (job) => JSON.stringify(job);
function cachedSeries(job) {
  return seriesCache.key === seriesKey(job) ? seriesCache.answer : null;
}
function keepSeries(job, answer) {
  seriesCache = { key: seriesKey(job), answer };
  return answer;
}
function computeSeries(job) {
  seriesRuns += 1;
  return keepSeries(job, runJob(core, job));
}

function drawn() {
  pendingDraws = Math.max(0, pendingDraws - 1);
  if (pendingDraws === 0) {
    const waiters = drawWaiters;
    drawWaiters = [];
    performance.mark('zefcalc-drawn');
    waiters.forEach((r) => r());
  }
}

// The runs of the page's inputs go to the worker for the slower models: a
// new input ends a run that it makes stale (the worker is restarted), the
// faded diagram of the last finished run stays until the new one is
// drawn, and the time since the run began is shown.
class Runner {
  constructor(url) {
    this.url = url;
    this.worker = null;
    this.pending = null;  // {id, resolve, reject}
    this.next = 0;
  }

  // A worker, or null where the page may start none (a page opened from
  // file:// in Chromium): the runs are then made on the page's thread.
  spawn() {
    if (this.worker || !this.url || this.failed) return this.worker;
    try {
      this.worker = new Worker(this.url);
      this.worker.onmessage = (e) => {
        const p = this.pending;
        if (!p || p.id !== e.data.id) return;
        if (e.data.progress) {
          p.onProgress?.(e.data.progress);
          return;
        }
        this.pending = null;
        p.resolve(e.data.answers);
      };
      // A worker that fails to start (its script refused): the run under
      // way is made on the page's thread instead, not lost.
      this.worker.onerror = (e) => {
        e.preventDefault();
        this.failed = true;
        this.worker?.terminate();
        this.worker = null;
        const p = this.pending;
        this.pending = null;
        if (p) this.run(p.jobs).then(p.resolve, p.reject);
      };
    } catch {
      this.failed = true;
      this.worker = null;
    }
    return this.worker;
  }

  // Ends the run under way, if any; its promise rejects with "cancelled".
  cancel() {
    if (!this.pending) return;
    this.worker?.terminate();
    this.worker = null;
    const p = this.pending;
    this.pending = null;
    p.reject(new Error('cancelled'));
  }

  // `onProgress` is given what the worker reports of a run as it goes
  // ({done, total}); a run on the page's thread reports nothing.
  run(jobs, onProgress = null) {
    this.cancel();
    const id = ++this.next;
    return new Promise((resolve, reject) => {
      this.pending = { id, jobs, resolve, reject, onProgress };
      const w = this.spawn();
      if (w) {
        w.postMessage({ id, jobs });
        return;
      }
      // On the page's thread (a page opened from a file may start no
      // worker), once the inputs have rested for a quarter second: a drag
      // of a slider then runs the model once, at its end, not at each of
      // its steps, each of which would hold the page for the run's length.
      setTimeout(() => {
        if (this.pending?.id !== id) return;
        this.pending = null;
        resolve(jobs.map((j) => runJob(core, j)));
      }, 250);
    });
  }
}

const scriptUrl = document.currentScript?.src;
const runner = new Runner(scriptUrl ? new URL('explorer-worker.js', scriptUrl).href : null);
let computingSince = 0;
let computingTimer = 0;

function showComputing(on) {
  clearInterval(computingTimer);
  document.body.classList.toggle('computing', on);
  if (on) $('results').setAttribute('aria-busy', 'true');
  else $('results').removeAttribute('aria-busy');
  const status = $('computing');
  if (!on) {
    status.textContent = '';
    return;
  }
  computingSince = performance.now();
  const say = () => {
    const s = ((performance.now() - computingSince) / 1000).toFixed(1);
    const here = runner.failed || !runner.url ? ' on this page’s thread, since a page opened from a file may start no second one (serve the folder for that)' : '';
    status.textContent = `Computing the ${modelName()} model’s sweep${here} … ${s} s (the faded diagram is the last finished one; a new input restarts it).`;
  };
  say();
  computingTimer = setInterval(say, 250);
}

function update() {
  performance.mark('zefcalc-update');
  const options = runOptions();
  const sweepJob = [Mode.sweep, sweepInputs(), Format.json, { ...options, start: field('area').value }];
  const sectionJob = [Mode.section, sectionInputs(), Format.json, options];
  const seriesJobNow = panelSeriesJob();
  const kept = cachedSeries(seriesJobNow);
  // The models drawn beside the chosen one, from one run of them.
  const compared = comparedModels();
  const modelsJob = compared.length ? ['models', sweepInputs(), Format.json, { models: compared, criterion: options.criterion }] : null;
  if (!inWorker()) {
    runner.cancel();
    showComputing(false);
    compareAnswer = modelsJob ? runJob(core, modelsJob) : null;
    present(core.run(...sweepJob), () => core.run(...sectionJob), () => kept ?? computeSeries(seriesJobNow));
    return;
  }
  // The worker runs the series too, unless the last one is still the one.
  const jobs = [sweepJob, sectionJob, ...(kept ? [] : [seriesJobNow]), ...(modelsJob ? [modelsJob] : [])];
  if (!kept) seriesRuns += 1;
  pendingDraws += 1;
  document.body.classList.add('stale');
  showComputing(true);
  runner.run(jobs).then((answers) => {
    const [sweep, section] = answers;
    const series = kept ?? keepSeries(seriesJobNow, answers[2]);
    showComputing(false);
    compareAnswer = modelsJob ? answers[answers.length - 1] : null;
    present(sweep, () => section, () => series);
    performance.mark('zefcalc-result');
    drawn();
  }, () => drawn());
}

// Shows the answers of the sweep and (functions giving them) the section
// and its series through one period.
function present(answer, sectionOf, seriesOf) {
  let sweep = answer;
  clearErrors();
  const units = unitNames[unitSystem()];
  lastAnswer = { sweep, section: null };
  document.body.classList.toggle('stale', !sweep.ok);
  if (!sweep.ok) {
    showErrors(sweep.errors);
    showRefused();
    writeLink();
    return;
  }
  showProblems([]);
  // The equilibria as the tool's tables and reading give them: refined on
  // the model's curve where that was found, else interpolated.
  const best = (e) => (Number.isFinite(e.refinedArea) ? { ...e, area: e.refinedArea, velocity: e.refinedVelocity } : e);
  sweep = { ...sweep, result: { ...sweep.result, equilibria: sweep.result.equilibria.map(best) } };
  lastSweep = sweep;
  shownSweep = sweep;
  pendingDraws += 1;
  // The area as the checks read it; refused text draws no line.
  shownExtras = extrasOf(compareAnswer, best);
  diagram.show(sweep.result, units, sweep.start ?? NaN, shownExtras);
  showSweep(sweep, units);
  syncSlider(areaField);

  const section = sectionOf();
  lastAnswer.section = section;
  $('tides').classList.toggle('stale-chart', !section.ok);
  shownWarnings = [...new Set([...sweep.warnings, ...(section.ok ? section.warnings : [])])];
  showWarnings(shownWarnings);
  showSectionWarnings(section.ok ? section.sectionWarnings ?? [] : []);
  if (section.ok) {
    lastSection = section;
    pendingDraws += 1;
    const series = seriesOf();
    shownSeries = series.ok ? series : null;
    tides.setSeries(shownSeries?.series ?? null);
    tides.show(section.result, units);
    showPeriodSeries(units);
    showSection(section, units);
  } else {
    lastSection = null;
    showErrors(section.errors.filter((e) => e.key === areaField.key || !e.key));
    $('tides-summary').textContent = '';
    shownSeries = null;
    tides.setSeries(null);
    $('period-tides').classList.add('stale-chart');
    $('period-summary').textContent = '';
  }
  writeLink();
}

// What the results say while the inputs are refused: the faded charts are
// the last accepted case; no figure of it stays beside the inputs.
function showRefused() {
  $('reading').textContent = 'Some inputs have problems (marked beside them): the faded charts show the last accepted case.';
  $('fate').textContent = '';
  showNotes([]);
  showWarnings([]);
  showSectionWarnings([]);
  const td = Object.assign(document.createElement('td'), { colSpan: 4, textContent: '—' });
  const tr = document.createElement('tr');
  tr.append(td);
  $('equilibria').tBodies[0].replaceChildren(tr);
  $('tides-summary').textContent = '';
  $('period-summary').textContent = '';
  $('period-tides').classList.add('stale-chart');
  $('to-stable').disabled = true;
}

// The notes under the reading: what decided its verdict, as the tool
// prints them after it.
function showNotes(notes) {
  $('reading-notes').replaceChildren(...notes.map((n) =>
    Object.assign(document.createElement('li'), { textContent: `Note: ${unitText(n)}.` })));
}

function showSweep(answer, units) {
  const r = answer.result;
  // The reading as the study layer gives it: where the samples cannot
  // carry a verdict (resolved false) it says so, and the page claims
  // nothing of the curves either (not even that they do not cross); what
  // decided the verdict follows it, one note a line.
  const reading = answer.reading ? `Reading: ${unitText(answer.reading)}.` : '';
  $('reading').textContent = r.crossingFound || !answer.resolved
    ? reading
    : `No crossing: the peak-velocity and equilibrium-velocity curves do not cross. ${reading}`.trim();
  $('reading').classList.toggle('unresolved', !answer.resolved);
  showNotes(answer.notes);
  $('fate').textContent = unitText(answer.fate || '');

  $('equilibria').caption.textContent = `Equilibria (where the ${criterionLabel(r.criterion ?? 'flood')} velocity equals the equilibrium velocity)`;
  // The library's crossing is that of a model that keeps its conventions
  // (the library's own), by the flood peak.
  const library = (models[r.model]?.libraryConventions ?? false) && (r.criterion ?? 'flood') === 'flood';
  const rows = r.equilibria.map((e, i) => {
    const tr = document.createElement('tr');
    const last = i === r.equilibria.length - 1 && r.crossingFound;
    const cells = [
      [String(i + 1), null],
      [fmtG(e.area), e.area],
      [fmtG(e.velocity), e.velocity],
      [`${e.kind}${e.jump ? ' (the peak jumps across it)' : ''}${last ? (library ? ' (the library’s crossing)' : ' (the crossing)') : ''}`, null],
    ];
    for (const [text, value] of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      if (value !== null) td.dataset.value = String(value);
      tr.append(td);
    }
    tr.className = e.kind;
    return tr;
  });
  // The models beside it: their equilibria in the same table, numbered on
  // from the chosen model's, each row naming its model.
  if (shownExtras.length) {
    for (const tr of rows) tr.cells[3].textContent += ` — ${modelName()} model`;
    let number = r.equilibria.length;
    for (const x of shownExtras) {
      x.result.equilibria.forEach((e) => {
        const tr = document.createElement('tr');
        for (const [t, value] of [[String(++number), null], [fmtG(e.area), e.area], [fmtG(e.velocity), e.velocity], [`${e.kind} — ${x.model} model`, null]]) {
          const td = document.createElement('td');
          td.textContent = t;
          if (value !== null) td.dataset.value = String(value);
          tr.append(td);
        }
        tr.className = `${e.kind} compared`;
        tr.dataset.model = x.model;
        rows.push(tr);
      });
    }
    const refused = Object.entries(compareAnswer?.refused ?? {});
    for (const [m, errs] of refused) {
      const tr = document.createElement('tr');
      tr.append(Object.assign(document.createElement('td'), { colSpan: 4, textContent: `The ${m} model does not take this case: ${errs.map((e) => unitText(e.text)).join(' ')}` }));
      rows.push(tr);
    }
  }
  if (rows.length === 0) {
    const tr = document.createElement('tr');
    const td = Object.assign(document.createElement('td'), { colSpan: 4, textContent: 'none' });
    tr.append(td);
    rows.push(tr);
  }
  $('equilibria').tBodies[0].replaceChildren(...rows);

  const stable = r.equilibria.filter((e) => e.kind === 'stable').pop();
  $('to-stable').disabled = !stable;
  const eq = r.equilibria.map((e, i) => `${i + 1}, ${e.kind} at ${fmtG(e.area, 4)} ${unitText(units.area)}`).join('; ');
  $('diagram').setAttribute('aria-label',
    `Stability diagram over ${r.steps} trial areas: peak inlet velocity and equilibrium velocity against the area; ${eq ? `equilibria: ${eq}` : 'no equilibrium'}.`);
}

function showSection(answer, units) {
  const r = answer.result;
  const v = unitText(units.velocity);
  // Every model's section names its peaks floodPeakVel and ebbPeakVel.
  const floodPeak = r.floodPeakVel;
  const ebbPeak = r.ebbPeakVel;
  const ebb = ebbPeak == null ? 'none (the flow never runs out of the bay)' : `${fmtG(ebbPeak)} ${v}`;
  const text = `At ${fmtG(r.areaOut)} ${unitText(units.area)}: bay/sea amplitude ratio ${fmtG(r.ampRatio)}, flood peak velocity (into the bay, the diagram's curve) ${fmtG(floodPeak)} ${v}, ebb peak velocity (out of it) ${ebb}, equilibrium velocity ${fmtG(r.equilVel)} ${v}, hydraulic radius ${fmtG(r.hydRadius)} ${unitText(units.length)}.`;
  $('tides-summary').textContent = text;
  tides.setPeaks(floodPeak, ebbPeak);
  if (Number.isFinite(tideMarker)) showTideAt(tideMarker);
  $('tides').setAttribute('aria-label', `Sea tide, bay tide and inlet velocity over 48 hours. ${text}`);
}

// The series panel: the section through one period from the model's
// continuous answer, its peaks marked.
function showPeriodSeries(units) {
  const s = shownSeries?.series;
  $('period-tides').classList.toggle('stale-chart', !s);
  if (!s) {
    $('period-summary').textContent = 'The model’s series through the period is not available for these inputs.';
    return;
  }
  pendingDraws += 1;
  periodTides.show(s, units);
  const m = s.marks;
  const len = unitText(units.length);
  const vel = unitText(units.velocity);
  const at = (mark, unit, abs = false) => (mark ? `${fmtG(abs ? Math.abs(mark.value) : mark.value, 4)} ${unit} at ${mark.hours.toFixed(2)} h` : 'none');
  const how = s.continuous
    ? `from the ${s.model} model’s continuous answer at ${s.points} points a period`
    : `the ${s.model} model’s half-hourly samples (it gives no continuous answer)`;
  const text = `One period of ${fmtG(s.periodHours, 4)} h, ${how}: flood peak ${at(m.flood, vel, true)}, ebb peak ${at(m.ebb, vel, true)}; sea high water ${at(m.seaHigh, len)}, low water ${at(m.seaLow, len)}; bay high water ${at(m.bayHigh, len)}, low water ${at(m.bayLow, len)}.`;
  $('period-summary').textContent = text;
  $('period-tides').setAttribute('aria-label', `Sea tide, bay tide and inlet velocity through one period. ${text}`);
}

// ---- The tide played through, for teaching

let tideMarker = NaN;  // hours; NaN before the first play
let tidePlaying = 0;   // the animation frame, 0 when stopped

function showTideAt(hours) {
  tideMarker = hours;
  const at = tides.setMarker(hours);
  periodTides?.setMarker(hours);
  $('tide-time').value = String(hours);
  if (!at) return;
  const u = unitNames[unitSystem()];
  const dir = at.velocity > 0 ? 'flooding into the bay' : at.velocity < 0 ? 'ebbing out of it' : 'slack';
  const s = shownSeries?.series;
  const how = s?.continuous ? `from the model’s continuous answer, ${fmtG(at.phaseHours, 3)} h into its period` : 'between the half-hourly samples, read off linearly';
  $('tide-now').textContent = `At ${at.hours.toFixed(1)} h: sea ${fmtG(at.sea, 3)} ${unitText(u.length)}, bay ${fmtG(at.bay, 3)} ${unitText(u.length)}, inlet ${fmtG(Math.abs(at.velocity), 3)} ${unitText(u.velocity)} ${dir} (${how}).`;
}

// Plays the 48 hours in 12 seconds, from where the marker is.
function playTide(on) {
  cancelAnimationFrame(tidePlaying);
  tidePlaying = 0;
  $('tide-play').setAttribute('aria-pressed', String(on));
  $('tide-play').textContent = on ? 'Pause the tide' : 'Play the tide';
  $('tide-now').setAttribute('aria-live', on ? 'off' : 'polite');
  if (!on) return;
  let last = performance.now();
  const start = Number.isFinite(tideMarker) && tideMarker < 48 ? tideMarker : 0;
  showTideAt(start);
  const step = (now) => {
    const next = tideMarker + ((now - last) / 1000) * 4;
    last = now;
    if (next >= 48) {
      showTideAt(48);
      playTide(false);
      return;
    }
    showTideAt(next);
    tidePlaying = requestAnimationFrame(step);
  };
  tidePlaying = requestAnimationFrame(step);
}

// The tide area at the stable equilibrium, or else amid the trial areas.
function defaultArea() {
  const r = lastSweep?.result;
  if (!r) return '';
  const stable = r.equilibria.filter((e) => e.kind === 'stable').pop();
  if (stable) return fmtG(stable.area, 5);
  const [lo, hi] = areaRange();
  return fmtG(Math.sqrt(lo * hi), 3);
}

// ---- Case files, examples and the link

function applyInputs(inputs) {
  const units = inputs.unitSystem === 0 ? 'English' : 'SI';
  $('f-unitSystem').value = units;
  fieldUnits = units;
  const rel = inputs.relationSet;
  if (rel >= 0 && rel <= 3) {
    $('f-relation').value = String(rel);
  } else {
    $('f-relation').value = 'custom';
    field('relationSet').value = String(rel);
  }
  for (const [key, value] of Object.entries(inputs)) {
    if (key === 'unitSystem' || key === 'relationSet') continue;
    if (field(key)) setField(key, value);
  }
  showCustom();
  showUnits();
}

// A refused file: its messages, and no notice left of an earlier file.
function refuseFile(name, texts) {
  showProblems(texts);
  notice(`${name} was not loaded; the inputs are as they were.`);
  $('problems').scrollIntoView({ block: 'nearest' });
}

// Loads a case file (its bytes, or text); false when it was refused.
function loadCaseText(name, content) {
  const a = core.loadCase(name, content, modelName());
  if (!a.ok) {
    refuseFile(name, a.errors.map((e) => e.text));
    return false;
  }
  if (a.mode === 'system') {
    flowPair = null;
    openSystemTables(name, a.text);
    showSystem(name, a.text);
    return true;
  }
  hideSystem();
  beforeSwitch.clear();
  // A case the chosen model does not take opens with the first that does.
  const before = modelName();
  const switched = a.switched && a.model !== before && choose('model', a.model)
    ? ` The ${a.model} model is chosen for it: the ${unitText(a.switched).replace(/ \(choose the \w+ model\)$/, '')}.` : '';
  showModelNote();
  applyInputs(a.inputs);
  caseName = name.replace(/[^\w.-]+/g, '_') || 'inlet.toml';
  // What the reader warned of (prismCoef given with a built-in relation,
  // which the case then leaves out).
  const warned = `${switched}${a.warnings.length ? ` Warning: ${a.warnings.map(unitText).join(' ')}` : ''}`;
  if (a.mode === 'sweep') {
    field('area').value = '';
    runSweepOnly();
    setField('area', defaultArea());
    notice(`Loaded ${name}.${warned}`);
  } else {
    // A section case has no area scale: the default case's, unless its
    // sweep would not reach the section's area; then the area itself.
    const units = unitNames[unitSystem()];
    setField('areaScale', String(defaultCase(unitSystem()).areaScale));
    runSweepOnly();
    const [lo, hi] = areaRange();
    const area = a.inputs.area;
    let scale = `the default case’s ${field('areaScale').value} ${unitText(units.area)}`;
    if (!(area >= lo && area <= hi)) {
      setField('areaScale', String(area));
      scale = `its area, ${field('areaScale').value} ${unitText(units.area)}, so that the diagram holds it`;
    }
    notice(`Loaded ${name}, a section case: its area is the area of the tide curves; the sweep’s area scale, which a section case has not, is ${scale}.${warned}`);
  }
  update();
  return true;
}

// The default case of a unit system (the typical inlet's inputs).
function defaultCase(units) {
  const ex = units === 'English' ? examples.english : examples.si;
  if (!ex.inputs) ex.inputs = core.loadCase(ex.name, ex.text).inputs;
  return ex.inputs;
}

// A sweep without drawing, to know the trial areas before an area is chosen.
function runSweepOnly() {
  // The trial areas are the same for every model: the library's are quick.
  const inputs = sweepInputs();
  for (const f of modelFields) delete inputs[f.key];
  const s = core.run(Mode.sweep, inputs);
  if (s.ok) lastSweep = s;
}

const linkKeys = () => [
  'unitSystem', 'relationSet', ...sweepFields.map((f) => f.key),
  ...(isCustom() ? customFields.map((f) => f.key) : []), ...(takesRiver() ? modelFields.map((f) => f.key) : []),
  areaField.key,
];

// The link of the state: the model and the criterion (as the tool's
// options name them), then the case's keys.
function linkParams() {
  const p = new URLSearchParams();
  const st = pageState();
  p.set('model', [st.model, ...st.compare].join(','));
  p.set('criterion', st.criterion);
  for (const key of linkKeys()) if (st.inputs[key] !== undefined) p.set(key, st.inputs[key]);
  return p;
}

// The address follows the inputs a moment after they stop changing: a
// slider sends dozens of changes a second, more than the browser lets a
// page rewrite its address.
let linkTimer = 0;
function writeLink() {
  clearTimeout(linkTimer);
  linkTimer = setTimeout(writeLinkNow, 300);
}

let linkWritten = '';
function writeLinkNow() {
  clearTimeout(linkTimer);
  linkWritten = linkParams().toString();
  const url = `${location.href.split('#')[0]}#${linkWritten}`;
  try {
    history.replaceState(null, '', url);
  } catch {
    // Some file:// setups refuse it; the link button still has the address.
  }
}

// The inputs of a link (the page's address after '#'); false when it has
// none. What the link lacks is the default case's (the typical inlet of the
// link's unit system); the notice says which keys the link set.
function readLink() {
  const hash = location.hash.replace(/^#/, '');
  if (!hash) return false;
  const p = new URLSearchParams(hash);
  const ignored = [];
  const given = new Map();
  const options = new Map();  // model, criterion
  for (const [key, value] of p) {
    if (key === 'model' || key === 'criterion') options.set(key, value);
    else if (key === 'unitSystem' || key === 'relationSet' || allFields.some((f) => f.key === key)) given.set(key, value);
    else ignored.push(key);
  }
  const said = [];
  for (const [key, value] of options) {
    // The tool's --model a,b,c: the first chosen, the others drawn beside it.
    const [first, ...beside] = key === 'model' ? value.split(',').map((v) => v.trim()) : [value];
    if (!choose(key, first)) said.push(`The link’s ${key} “${first.slice(0, 40)}” is not one the explorer offers; it uses the ${$(key).value} ${key}.`);
    document.querySelectorAll('#compare input').forEach((el) => { if (key === 'model') el.checked = beside.includes(el.value); });
    const unknown = beside.filter((m) => !$(`compare-${m}`));
    if (unknown.length) said.push(`The link’s model “${unknown[0].slice(0, 40)}” is not one the explorer offers and is not drawn.`);
  }
  showModelNote();
  if (ignored.length) said.push(`The link’s ${ignored.slice(0, 10).map((k) => `“${k.slice(0, 40)}”`).join(', ')}${ignored.length > 10 ? ` and ${ignored.length - 10} more` : ''} ${ignored.length > 1 ? 'are' : 'is'} not an input of the explorer and ${ignored.length > 1 ? 'were' : 'was'} left out.`);
  // The unit system as the study layer reads it; a value it refuses is
  // not used.
  let units = 'SI';
  if (given.has('unitSystem')) {
    const value = given.get('unitSystem');
    const probe = core.run(Mode.section, { ...sectionOfDefault('SI'), unitSystem: value });
    const wrong = probe.ok ? null : probe.errors.find((e) => e.key === 'unitSystem');
    if (wrong) {
      said.push(`The link’s unitSystem was refused (${wrong.text}); the page uses SI.`);
      given.delete('unitSystem');
    } else if (probe.ok) {
      units = probe.result.units.system;
    }
  }
  if (given.size === 0 && options.size === 0) {
    if (said.length) notice(said.join(' '));
    return false;
  }
  applyInputs(defaultCase(units));
  field('area').value = '';
  for (const [key, value] of given) {
    if (key === 'unitSystem') continue;
    if (key === 'relationSet') {
      if (['0', '1', '2', '3'].includes(value.trim())) {
        $('f-relation').value = value.trim();
      } else {
        $('f-relation').value = 'custom';
        field('relationSet').value = value;
      }
    } else {
      field(key).value = value;
    }
  }
  const set = [...options.keys(), ...given.keys()];
  const name = units === 'English' ? examples.english.name : examples.si.name;
  const lacking = linkKeys().filter((k) => !given.has(k) && k !== areaField.key);
  said.unshift(lacking.length
    ? `The link set ${set.join(', ')}; ${lacking.join(', ')} ${lacking.length > 1 ? 'are' : 'is'} the default case’s (${name}).`
    : `The link set ${set.join(', ')}.`);
  notice(said.join(' '));
  return true;
}

// The default case of a unit system as a section case (a probe of keys).
function sectionOfDefault(units) {
  const { areaScale, ...rest } = defaultCase(units);
  return { ...rest, area: areaScale };
}

async function readFile(file) {
  // A case file is a few hundred bytes; a large file is not one.
  if (file.size > 1 << 20) {
    refuseFile(file.name, [`${file.name}: not a case file (${file.size} bytes; case files are small TOML files)`]);
    return;
  }
  loadCaseText(file.name, new Uint8Array(await file.arrayBuffer()));
}

// ---- Systems of inlets

let systemCase = null;  // {name, text} of the system shown
let systemAnswer = null;  // its answer, once found
let systemSearch = null;  // a promise, settled once the search has ended
let flowPair = null;      // {first, second}: the inlets of the flow diagram
let flowMine = [];        // the trajectories from the user's clicks
let systemTables = null;  // the system's tables as its inputs show them
let systemEdited = false; // whether they were changed since the file
let editTimer = 0;
const systemRunner = new Runner(scriptUrl ? new URL('explorer-worker.js', scriptUrl).href : null);

// The buttons that export the single inlet: not offered in the system view.
const inletOnly = ['csv-sweep', 'csv-tides', 'csv-series', 'share'];

function hideSystem() {
  flowPair = null;
  systemTables = null;
  systemEdited = false;
  clearTimeout(editTimer);
  systemRunner.cancel();
  showSearch(null);
  systemCase = null;
  systemAnswer = null;
  $('system').hidden = true;
  document.querySelector('main.layout').hidden = false;
  for (const id of inletOnly) $(id).disabled = false;
}

function cellsRow(cells, header = false) {
  const tr = document.createElement('tr');
  for (const c of cells) {
    const td = document.createElement(header ? 'th' : 'td');
    if (header) td.scope = 'col';
    td.textContent = c;
    tr.append(td);
  }
  return tr;
}

// The inputs of a system file, as its tables hold them, to be edited.
function openSystemTables(name, text) {
  systemEdited = false;
  clearTimeout(editTimer);
  const t = core.systemTables(name, text);
  systemTables = t.ok ? t.tables : null;
  drawSystemTables();
}

const tableName = (t) => t.fields.find((f) => f.key === 'name')?.value;

function drawSystemTables() {
  const box = $('system-tables');
  $('system-inputs').hidden = !systemTables;
  if (!systemTables) {
    box.replaceChildren();
    return;
  }
  const sets = [];
  const make = (table, legend, remove) => {
    const set = document.createElement('fieldset');
    set.append(Object.assign(document.createElement('legend'), { textContent: legend }));
    table.fields.forEach((f, k) => {
      const id = `sys-${sets.length}-${k}`;
      const div = Object.assign(document.createElement('div'), { className: 'field' });
      const label = Object.assign(document.createElement('label'), { htmlFor: id });
      label.append(Object.assign(document.createElement('code'), { textContent: f.key }));
      const entry = Object.assign(document.createElement('div'), { className: 'entry' });
      const input = Object.assign(document.createElement('input'), { id, type: 'text', value: f.value, autocomplete: 'off', spellcheck: false });
      if (f.type === 'number') input.inputMode = 'decimal';
      input.addEventListener('input', () => {
        f.value = input.value;
        if (f.key === 'name') set.querySelector('legend').textContent = legend.replace(/“.*”/, `“${input.value}”`);
        scheduleEdit();
      });
      entry.append(input);
      div.append(label, entry);
      set.append(div);
    });
    if (remove) {
      const b = Object.assign(document.createElement('button'), { type: 'button', textContent: `Remove ${tableName(table) ?? 'this channel'}` });
      b.addEventListener('click', remove);
      set.append(b);
    }
    sets.push(set);
  };
  if (systemTables.sea) make(systemTables.sea, 'Sea');
  systemTables.constituents.forEach((t, i) => make(t, `Sea constituent ${i + 1}`));
  systemTables.basins.forEach((t) => make(t, `Basin “${tableName(t) ?? ''}”`));
  const channels = systemTables.channels;
  channels.forEach((t, i) => {
    const from = t.fields.find((f) => f.key === 'from')?.value;
    make(t, `${from === 'sea' ? 'Inlet' : 'Channel'} “${tableName(t) ?? ''}”`, channels.length > 1 ? () => {
      channels.splice(i, 1);
      drawSystemTables();
      scheduleEdit(0);
    } : null);
  });
  box.replaceChildren(...sets);
}

// A changed input finds the equilibria again once typing rests; the run
// under way, if any, is ended.
function scheduleEdit(ms = 500) {
  clearTimeout(editTimer);
  editTimer = setTimeout(() => {
    systemEdited = true;
    if (systemCase) showSystem(systemCase.name, systemCase.text);
  }, ms);
}

// A new inlet: a copy of the first one, under a name of its own.
function addInlet() {
  const channels = systemTables?.channels;
  const first = channels?.find((t) => t.fields.some((f) => f.key === 'from' && f.value === 'sea'));
  if (!first) return;
  const names = new Set(channels.map(tableName));
  let k = channels.length + 1;
  while (names.has(`inlet ${k}`)) k += 1;
  const copy = JSON.parse(JSON.stringify(first));
  copy.fields.find((f) => f.key === 'name').value = `inlet ${k}`;
  channels.push(copy);
  drawSystemTables();
  scheduleEdit(0);
  notice(`Added “inlet ${k}”, a copy of “${tableName(first)}”.`);
}

// The search's progress bar and its words: the share of the scan's grid
// lines done ({done, total} as the worker reports them, {} before its
// first report), or null to hide it once the search has ended.
function showSearch(progress, name = '', criterion = '') {
  const bar = $('system-progress');
  bar.hidden = !progress;
  if (!progress) return;
  const { done = 0, total = 0 } = progress;
  const share = total > 0 ? Math.min(1, done / total) : 0;
  bar.setAttribute('aria-valuenow', String(Math.floor(100 * share)));
  bar.setAttribute('aria-valuetext', total > 0 ? `${done} of ${total} lines of the scan’s grid` : 'starting');
  bar.firstElementChild.style.width = `${100 * share}%`;
  const by = `the equilibria of ${name} by the ${criterionLabel(criterion)}`;
  $('system-status').textContent = total === 0
    ? `Searching for ${by} …`
    : done < total
      ? `Searching for ${by}: ${done} of ${total} lines of the scan’s grid (${Math.floor(100 * share)} %) …`
      : `Scanned the grid for ${by}; refining the equilibria and computing the flow diagram …`;
}

// A system case: its equilibria and channels as the study layer gives them
// (`zefcalc system --format json`), found in the second thread by the
// page's criterion; the share of the search done is shown as it goes, and
// Cancel ends the search.
function showSystem(name, text) {
  systemRunner.cancel();
  systemCase = { name, text };
  if (!systemEdited) systemAnswer = null;
  document.querySelector('main.layout').hidden = true;
  for (const id of inletOnly) $(id).disabled = true;
  $('system').hidden = false;
  showProblems([]);
  const criterion = $('criterion').value;
  $('system-criterion').value = criterion;
  showSearch({}, name, criterion);
  $('system-cancel').hidden = false;
  $('system').setAttribute('aria-busy', 'true');
  notice(`Loaded ${name}, a system of inlets.`);
  const finish = () => {
    showSearch(null);
    $('system-cancel').hidden = true;
    $('system').removeAttribute('aria-busy');
  };
  const pair = flowPair ?? { first: 0, second: 1 };
  const edited = systemEdited;
  const job = edited ? ['system-edit', name, systemTables, criterion, pair] : ['system-view', name, text, criterion, pair];
  systemSearch = systemRunner.run([job], (p) => showSearch(p, name, criterion)).then(([a]) => {
    finish();
    if (systemCase?.text !== text) return;
    if (a.toml) systemCase.text = a.toml;
    if (!a.ok && edited) {
      // An edit the checks refuse: their messages, and the last accepted
      // system's results kept below.
      showProblems(a.errors.map((e) => e.text));
      $('system-status').textContent = `The system’s inputs have problems (listed above)${systemAnswer ? '; the results below are of the last accepted inputs' : ''}.`;
      return;
    }
    if (!a.ok) {
      hideSystem();
      refuseFile(name, a.errors.map((e) => e.text));
      return;
    }
    showProblems([]);
    systemAnswer = a;
    flowMine = [];
    drawSystem(a);
    drawFlow();
  }, () => {
    finish();
    if (systemCase?.text === text) $('system-status').textContent = `The search for the equilibria of ${name} was cancelled.`;
  });
}

// The caption of the flow diagram: the system, the criterion, the inlets
// held and any warning, in words.
function flowCaption() {
  const a = systemAnswer;
  const f = a.flow;
  const u = a.result.units;
  const held = f.inlets.filter((n, k) => k !== f.first && k !== f.second)
    .map((n) => `${n} at ${fmtG(f.areas[f.inlets.indexOf(n)], 4)} ${unitText(u.area)}`);
  const heldAt = held.length ? ` Held: ${held.join(', ')}${f.held >= 0 ? ` (equilibrium ${f.held + 1}, ${a.result.equilibria[f.held].kind})` : ' (as given)'}.` : '';
  return [`${systemCase.name}: equilibria by the ${criterionLabel(a.result.criterion ?? $('criterion').value)}; ${u.system} units.${heldAt}`,
    ...a.warnings.map((w) => `Warning: ${unitText(w)}`)].join('\n');
}

function flowPicture() {
  return flowSvg(systemAnswer.flow, systemAnswer.result, flowMine, flowCaption());
}

// The flow diagram of the system shown (two inlets or more), drawn from its
// SVG: the page's picture is the exported one.
function drawFlow() {
  const f = systemAnswer?.flow;
  $('flow-view').hidden = !f;
  if (!f) return;
  $('flow').innerHTML = flowPicture();
  $('flow-clear').hidden = flowMine.length === 0;
  $('flow-a1-label').textContent = `${f.inlets[f.first]} [${unitText(systemAnswer.result.units.area)}]`;
  $('flow-a2-label').textContent = `${f.inlets[f.second]} [${unitText(systemAnswer.result.units.area)}]`;
  const many = f.inlets.length > 2;
  $('flow-pair').hidden = !many;
  if (many) {
    for (const [id, k] of [['flow-first', f.first], ['flow-second', f.second]]) {
      $(id).replaceChildren(...f.inlets.map((n, i) => Object.assign(document.createElement('option'), { value: String(i), textContent: n })));
      $(id).value = String(k);
    }
  }
  labelFlow();
  $('flow-note').textContent = f.unconverged > 0 ? `${f.unconverged} points of the grid found no periodic state; the arrows there are left out.` : '';
}

// The user's trajectories drawn again (after a click, or Clear): only the
// parts of the diagram they change, the trajectories' layer and the legend,
// which flowLayers draws as flowSvg does; the field stays as it was drawn.
function drawFlowMine() {
  const svg = $('flow').querySelector('svg');
  const layer = svg?.querySelector('.mine-layer');
  const legend = svg?.querySelector('.legend');
  if (!layer || !legend) {
    drawFlow();
    return;
  }
  const parts = flowLayers(systemAnswer.flow, systemAnswer.result, flowMine, flowCaption());
  layer.innerHTML = parts.mine;
  legend.innerHTML = parts.legend;
  $('flow-clear').hidden = flowMine.length === 0;
  labelFlow();
}

function labelFlow() {
  const f = systemAnswer.flow;
  const shown = f.inPlane.map((k) => `${k + 1}, ${systemAnswer.result.equilibria[k].kind}`).join('; ');
  $('flow').setAttribute('aria-label', `Flow diagram of ${f.inlets[f.first]} and ${f.inlets[f.second]}: the direction of their areas' evolution, their equilibrium curves, ${f.paths.length} trajectories and separatrices${shown ? `; equilibria in the plane: ${shown}` : ''}${flowMine.length ? `; ${flowMine.length} trajectories from your clicks` : ''}.`);
}

// A click in the flow diagram: the trajectory from there (followed on the
// study layer's grid, on this thread: it takes a millisecond or so).
function flowClick(e) {
  const f = systemAnswer?.flow;
  const svg = $('flow').querySelector('svg');
  if (!f || !svg) return;
  const rect = svg.getBoundingClientRect();
  const frame = flowFrame(f, Number(svg.querySelectorAll('.caption').length));
  const scale = frame.width / rect.width;
  const at = frame.areasAt((e.clientX - rect.left) * scale, (e.clientY - rect.top) * scale);
  if (at) followFrom(at);
}

// The same from the areas typed under the diagram (read as the checks
// read numbers).
function flowTyped(e) {
  e.preventDefault();
  const f = systemAnswer?.flow;
  if (!f) return;
  const at = [core.number($('flow-a1').value), core.number($('flow-a2').value)];
  const inside = (v, axis) => v !== null && v >= axis[0] && v <= axis[axis.length - 1];
  if (!inside(at[0], f.area1) || !inside(at[1], f.area2)) {
    const u = unitText(systemAnswer.result.units.area);
    notice(`Give areas within the diagram: ${f.inlets[f.first]} ${fmtG(f.area1[0], 3)} to ${fmtG(f.area1.at(-1), 3)} ${u}, ${f.inlets[f.second]} ${fmtG(f.area2[0], 3)} to ${fmtG(f.area2.at(-1), 3)} ${u}.`);
    return;
  }
  followFrom(at);
}

function followFrom(at) {
  const f = systemAnswer.flow;
  const a = core.flowPath(f, at[0], at[1]);
  if (!a.ok) {
    notice(a.errors.map((x) => x.text).join(' '));
    return;
  }
  if (a.path.area1.length === 0) {
    notice('That point is outside the flow diagram’s grid.');
    return;
  }
  flowMine.push(a.path);
  drawFlowMine();
  const end = a.path.area1.length - 1;
  notice(`From ${f.inlets[f.first]} ${fmtG(at[0], 4)} and ${f.inlets[f.second]} ${fmtG(at[1], 4)}: the areas go to ${fmtG(a.path.area1[end], 4)} and ${fmtG(a.path.area2[end], 4)}.`);
}

function drawSystem(a) {
  const r = a.result;
  const u = r.units;
  const inlets = Object.entries(r.channels).filter(([, c]) => c.kind === 'inlet').map(([n]) => n);
  const eq = r.equilibria;
  $('system-status').textContent = `${systemCase.name}: ${inlets.length} inlet${inlets.length === 1 ? '' : 's'}, ${Object.keys(r.basins).length} basin${Object.keys(r.basins).length === 1 ? '' : 's'}; ${eq.length} equilibri${eq.length === 1 ? 'um' : 'a'} (criterion: the ${r.criterion} peak).`;
  const w = $('system-warning');
  w.replaceChildren(...a.warnings.map((t) => Object.assign(document.createElement('p'), { textContent: `Warning: ${unitText(t)}` })));
  w.hidden = a.warnings.length === 0;
  const et = $('system-equilibria');
  et.tHead.replaceChildren(cellsRow(['No.', 'Kind', ...inlets.map((n) => `${n} [${unitText(u.area)}]`), 'Eigenvalues'], true));
  et.tBodies[0].replaceChildren(...eq.map((e, i) => {
    const tr = cellsRow([String(i + 1), e.kind, ...inlets.map((n) => fmtG(e.areas[n])),
      e.eigenvalues.map((l) => (l.re === null ? '∞' : l.im ? `${fmtG(l.re, 4)} ${l.im < 0 ? '−' : '+'} ${fmtG(Math.abs(l.im), 4)}i` : fmtG(l.re, 4))).join(', ')]);
    inlets.forEach((n, k) => { tr.cells[2 + k].dataset.value = String(e.areas[n]); });
    tr.className = e.kind;
    return tr;
  }));
  const ct = $('system-channels');
  ct.tHead.replaceChildren(cellsRow(['Name', 'Kind', `Area [${unitText(u.area)}]`, `Flood peak [${unitText(u.velocity)}]`, `Ebb peak [${unitText(u.velocity)}]`, `Equilibrium velocity [${unitText(u.velocity)}]`], true));
  ct.tBodies[0].replaceChildren(...Object.entries(r.channels).map(([n, c]) => cellsRow([n, c.kind, fmtG(c.area), fmtG(c.floodPeakVel), fmtG(c.ebbPeakVel), c.equilVel == null ? '—' : fmtG(c.equilVel)])));
}

// ---- The page's state, and everything drawn from it

let criteria = [];         // [{name, label}] of the study layer's criteria
let shownSweep = null;     // the sweep answer the diagram shows (refined equilibria)
let shownWarnings = [];    // the warnings beside it, as the study layer words them

const criterionLabel = (name) => criteria.find((c) => c.name === name)?.label ?? name;

// The fields' text as case-file keys: the inputs of the case, the area of
// the tide curves among them (a sweep takes areaScale, a section area).
function stateInputs() {
  const o = sectionInputs();
  if (field('areaScale').value.trim() !== '') o.areaScale = field('areaScale').value;
  return o;
}

function pageState() {
  return {
    view: systemCase ? 'system' : 'inlet',
    model: modelName(),
    compare: comparedModels(),
    criterion: $('criterion').value,
    unitSystem: unitSystem(),
    inputs: stateInputs(),
    zoom: diagram?.zoom ? { min: diagram.zoom.min, max: diagram.zoom.max } : null,
    presenting: document.body.classList.contains('presenting'),
    system: systemCase ? { name: systemCase.name, text: systemCase.text, pair: flowPair ?? { first: 0, second: 1 } } : null,
  };
}

// A choice of a list by its value; false when the list has no such choice.
function choose(id, value) {
  const list = $(id);
  if (![...list.options].some((o) => o.value === value)) return false;
  list.value = value;
  return true;
}

// Case-file keys' text into the fields, as typed (a unit system among them
// is set, not converted to: the numbers are in it).
function applyTexts(inputs) {
  for (const [key, value] of Object.entries(inputs)) {
    const text = String(value);
    if (key === 'unitSystem') {
      $('f-unitSystem').value = /^english$|^0$/i.test(text.trim()) ? 'English' : 'SI';
      fieldUnits = unitSystem();
    } else if (key === 'relationSet') {
      if (['0', '1', '2', '3'].includes(text.trim())) {
        $('f-relation').value = text.trim();
      } else {
        $('f-relation').value = 'custom';
        field('relationSet').value = text;
      }
    } else if (field(key)) {
      setField(key, text);
    }
  }
  showCustom();
  showUnits();
}

async function setPageState(p) {
  await readyPromise;
  const bad = [];
  if (p.model !== undefined && !choose('model', String(p.model))) bad.push({ key: 'model', text: `model: unknown model "${p.model}"` });
  if (p.criterion !== undefined && !choose('criterion', String(p.criterion))) bad.push({ key: 'criterion', text: `criterion: unknown criterion "${p.criterion}"` });
  if (p.compare !== undefined) {
    const want = new Set((Array.isArray(p.compare) ? p.compare : [p.compare]).map(String));
    const unknown = [...want].filter((m) => !$(`compare-${m}`));
    if (unknown.length) bad.push({ key: 'compare', text: `compare: unknown model "${unknown[0]}"` });
    else document.querySelectorAll('#compare input').forEach((el) => { el.checked = want.has(el.value); });
  }
  if (bad.length) throw new InputError(bad);
  showModelNote();
  if (p.system) {
    flowPair = p.system.pair ? { first: Number(p.system.pair.first), second: Number(p.system.pair.second) } : null;
    openSystemTables(String(p.system.name ?? 'system.toml'), String(p.system.text));
    showSystem(String(p.system.name ?? 'system.toml'), String(p.system.text));
    return window.zefcalc.whenDrawn();
  }
  if (systemCase && (p.view === 'inlet' || p.view === undefined && !p.criterion)) hideSystem();
  if (systemCase) {
    showSystem(systemCase.name, systemCase.text);
    return window.zefcalc.whenDrawn();
  }
  if (p.presenting !== undefined) presentMode(Boolean(p.presenting));
  if (p.unitSystem !== undefined && p.unitSystem !== unitSystem()) {
    if (!choose('f-unitSystem', String(p.unitSystem))) throw new InputError([{ key: 'unitSystem', text: 'unitSystem: use SI or English' }]);
    convertUnits(fieldUnits, unitSystem());
    fieldUnits = unitSystem();
    showUnits();
  }
  if (p.inputs) {
    $('example').value = '';
    applyTexts(p.inputs);
  }
  update();
  if (p.zoom !== undefined) {
    await window.zefcalc.whenDrawn();
    if (p.zoom) diagram.chart.setScale('x', { min: Number(p.zoom.min), max: Number(p.zoom.max) });
    else diagram.showAll();
  }
  return window.zefcalc.whenDrawn();
}

// The caption of an exported figure: the model and the criterion, the
// case's inputs with their units, and the warnings, in words.
function captionText(r = shownSweep.result, extras = shownExtras, warnings = shownWarnings) {
  const u = unitSystem();
  const rel = r.inputs.relationSet;
  const builtIn = relations.find((x) => x.set === rel);
  const relation = builtIn ? `area–prism relation set ${rel}: ${unitText(builtIn[u])}` : `custom area–prism relation A = c·Pᵐ (set ${rel})`;
  const beside = extras.length ? `, beside it ${extras.map((x) => `the ${x.model}`).join(' and ')} model${extras.length > 1 ? 's' : ''}` : '';
  const head = `${labelOf(modelName())} model${beside}; equilibria where the ${criterionLabel($('criterion').value)} velocity equals the equilibrium velocity; ${u} units; ${relation}`;
  const inputs = Object.entries(r.inputs)
    .filter(([k, v]) => typeof v === 'number' && k !== 'unitSystem' && k !== 'relationSet')
    .map(([k, v]) => `${k} = ${fmtG(v)}${keyInfo[k]?.unit[u] ? ` ${unitText(keyInfo[k].unit[u])}` : ''}`);
  return [head, inputs.join(', '), ...warnings.map((w) => `Warning: ${unitText(w)}`)].join('\n');
}

class ExportRefused extends Error {}

// Why the diagram's exports are refused now; null when they are not.
function exportProblem() {
  const sweep = lastAnswer.sweep;
  const section = lastAnswer.section;
  const errors = !sweep ? [] : !sweep.ok ? sweep.errors : section && !section.ok ? section.errors : null;
  if (errors || !shownSweep) {
    if (errors?.length) showErrors(errors);
    return 'some inputs are refused (marked beside them); mend them first';
  }
  return null;
}

// The runs made for an export of a slower model, in the second thread too,
// beside the diagram's (a new input does not end them).
const exportRunner = new Runner(scriptUrl ? new URL('explorer-worker.js', scriptUrl).href : null);

async function workerRun(job) {
  if (!inWorker()) return runJob(core, job);
  const [a] = await exportRunner.run([job]);
  return a;
}

function linkUrl() {
  return `${location.href.split('#')[0]}#${linkParams().toString()}`;
}

// The case file of the state: every key of the case, and the model and
// criterion it is drawn with in a comment (the tool takes them as options).
function caseText() {
  const a = core.saveCase(Mode.sweep, sweepInputs());
  if (!a.ok) {
    showErrors(a.errors);
    throw new ExportRefused('The case has problems and was not saved: mend the inputs marked beside them.');
  }
  const [first, ...rest] = a.toml.split('\n');
  const how = `# Drawn with the ${modelName()} model, equilibria from the ${criterionLabel($('criterion').value)}: zefcalc sweep FILE --model ${modelName()} --criterion ${$('criterion').value}`;
  return [first, how, ...rest].join('\n');
}

function blobUrl(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

async function exportData(kind) {
  await readyPromise;
  await window.zefcalc.whenDrawn();
  if (systemCase) return systemExport(kind);
  if (kind === 'link') return linkUrl();
  if (kind === 'case') return caseText();
  if (!['png', 'svg', 'csv', 'json', 'tides-csv', 'series-csv'].includes(kind)) throw new Error(`exportData: unknown kind "${kind}" (png, svg, csv, json, tides-csv, series-csv, case, link)`);
  const problem = exportProblem();
  if (problem) throw new ExportRefused(`The ${kind === 'png' || kind === 'svg' ? 'diagram' : kind.toUpperCase()} was not exported: ${problem}.`);
  if (kind === 'series-csv') {
    // The series of the state's inputs and model, as the panel draws it.
    const a = await workerRun(seriesJob());
    if (!a.ok) throw new ExportRefused(`The series was not exported: ${a.errors.map((e) => unitText(e.text)).join(' ')}`);
    return csvOf(kind, a, a.series);
  }
  if (kind === 'csv' || kind === 'tides-csv') return csvOf(kind, await toolCsv(kind));
  const view = diagram.zoom;
  if (kind === 'svg') return diagramSvg(shownSweep.result, view, captionText(), shownExtras);
  if (kind === 'png') return blobUrl(await diagramPng(shownSweep.result, view, captionText(), shownExtras));
  if (kind === 'json') {
    // Several models: an object of each one's sweep by its name, as the tool's.
    if (!shownExtras.length) return `${JSON.stringify(lastAnswer.sweep.result, null, 2)}\n`;
    const all = { [modelName()]: lastAnswer.sweep.result };
    for (const x of shownExtras) all[x.model] = x.raw;
    return `${JSON.stringify(all, null, 2)}\n`;
  }
  throw new Error(`exportData: no export "${kind}"`);
}

// The tool's CSV of the curves (a column per model beside the chosen one)
// or of the section's tides, computed beside the page for a slower model:
// the answer {csv, warnings}, the warnings the tool gives for that run.
async function toolCsv(kind) {
  if (kind === 'csv' && shownExtras.length) {
    const a = await workerRun(['models', sweepInputs(), Format.csv, { models: [modelName(), ...comparedModels()], criterion: $('criterion').value }]);
    if (!a.ok) throw new ExportRefused(`The CSV was not exported: ${a.errors.map((e) => e.text).join(' ')}`);
    return a;
  }
  const job = kind === 'csv'
    ? [Mode.sweep, sweepInputs(), Format.csv, runOptions()]
    : [Mode.section, sectionInputs(), Format.csv, runOptions()];
  const a = await workerRun(job);
  if (!a.ok) {
    showErrors(a.errors);
    throw new ExportRefused('The CSV was not exported: some inputs are refused (marked beside them).');
  }
  return a;
}

// An exported CSV: the caption of the figures' (the models, the criterion,
// the unit system, the relation, the inputs with their units) with the
// case, how the tool writes the same rows, the unit of every column and
// the warnings of the run that made it, over the CSV itself. `answer` is
// the run's {csv, warnings}; `series` the period series' record, for its
// CSV.
function csvOf(kind, answer, series = null) {
  const body = answer.csv;
  const result = kind === 'csv' ? shownSweep.result : lastSection.result;
  const all = [modelName(), ...(kind === 'csv' ? comparedModels() : [])].join(',');
  const how = {
    csv: `the curves of the sweep, as zefcalc sweep CASE --model ${all} --criterion ${$('criterion').value} --format csv writes them`,
    'tides-csv': `the tides of the section over two days, as zefcalc section CASE --model ${all} --format csv writes them`,
    'series-csv': `one period (${fmtG(series?.periodHours)} h) of the section from the ${series?.continuous ? 'model’s continuous answer' : 'its half-hourly samples'}, ${series?.points} points (the explorer's series panel)`,
  }[kind];
  const [header] = body.split(/\r?\n/, 1);
  return captionedCsv([
    `ZefCalc explorer, case ${caseName}: ${how}.`,
    ...captionText(result, kind === 'csv' ? shownExtras : [], []).split('\n'),
    ...describeColumns(header, result.units).map((c) => `Column ${c}.`),
    ...answer.warnings.map((w) => `Warning: ${unitText(w)}`),
  ], body);
}

// What a download of the system view holds: its file and its equilibria.
async function systemExport(kind) {
  if (kind === 'case') return systemCase.text;
  if ((kind === 'svg' || kind === 'png') && systemAnswer?.flow) {
    const svg = flowPicture();
    return kind === 'svg' ? svg : blobUrl(await svgPng(svg));
  }
  if (kind === 'json' && systemAnswer) return `${JSON.stringify(systemAnswer.result, null, 2)}\n`;
  throw new ExportRefused(kind === 'json'
    ? 'The system’s equilibria are still being computed.'
    : `${kind === 'svg' || kind === 'png' ? 'A system of one inlet has no flow diagram' : `A system of inlets has no ${kind === 'link' ? 'link' : kind.toUpperCase()} export yet`}: save its case file or its equilibria (JSON).`);
}

// A download of an export, and the notice that says it was made or why
// it was not (the notice of an earlier refusal does not stay).
async function offer(kind, name, type) {
  try {
    const data = await exportData(kind);
    if (kind === 'png') {
      const a = document.createElement('a');
      a.href = data;
      a.download = name;
      document.body.append(a);
      a.click();
      a.remove();
    } else {
      download(name, data, type);
    }
    notice(`Exported ${name}.`);
  } catch (e) {
    if (e.message === 'cancelled') return;
    notice(e instanceof ExportRefused || e instanceof InputError ? e.message : `The export failed: ${e.message || e}`);
  }
}

// ---- Start

// The inputs of the link just read, shown.
function openLink() {
  showCustom();
  showUnits();
  if (!field('area').value) {
    runSweepOnly();
    setField('area', defaultArea());
  }
  update();
}

async function start() {
  diagram = new Diagram($('diagram'), {
    onDraw: drawn,
    onPick: (area) => {
      if (!(area > 0)) return;
      picked = { before: field('area').value, at: performance.now() };
      setField('area', fmtG(area, 4));
      update();
    },
    // A double click zooms out only: the area its first click picked goes
    // back to what it was.
    onDoubleClick: () => {
      if (picked && performance.now() - picked.at < 1500) {
        setField('area', picked.before);
        update();
      }
      picked = null;
    },
    onZoom: (zoomed) => { $('unzoom').hidden = !zoomed; },
  });
  tides = new Tides($('tides'), { onDraw: drawn });
  periodTides = new PeriodTides($('period-tides'), { onDraw: drawn });
  // On paper the charts are dark on white, whatever the screen's scheme.
  window.addEventListener('beforeprint', () => printScheme(true, [diagram, tides, periodTides]));
  window.addEventListener('afterprint', () => printScheme(false, [diagram, tides, periodTides]));
  matchMedia('print').addEventListener('change', (e) => printScheme(e.matches, [diagram, tides, periodTides]));
  // The pinned pane's height, for the scroll padding that keeps a field
  // scrolled to clear of it (a phone's layout).
  new ResizeObserver(() => {
    const pinned = getComputedStyle($('pinned')).position === 'sticky' ? $('pinned').offsetHeight : 0;
    document.documentElement.style.setProperty('--pinned-height', `${pinned}px`);
  }).observe($('pinned'));
  core = await loadCore();
  const k = core.keys();
  for (const info of k.keys) {
    keyInfo[info.name] = info;
    keyInfo[info.snake] = info;
  }
  unitNames = k.units;
  criteria = k.criteria;
  showModels(k.models);
  relations = k.relations;
  for (const f of modelFields) setField(f.key, '0');

  if (readLink()) {
    openLink();
  } else {
    const said = $('notice').textContent;
    loadCaseText(examples.si.name, examples.si.text);
    notice(said);
  }
  wire();
  // A link opened in this page (a new address after '#', not the page's
  // own rewrite of it) is read as on a fresh page; the pending rewrite of
  // the address with the old inputs is dropped.
  window.addEventListener('hashchange', () => {
    if (location.hash.replace(/^#/, '') === linkWritten) return;
    clearTimeout(linkTimer);
    hideSystem();
    if (readLink()) openLink();
  });
  await window.zefcalc.whenDrawn();
  performance.mark('zefcalc-ready');
}

// What the page calls a model: its name, capitalised, with the default's
// mark; its note is the model's own description and its cost.
const modelLabel = (m) => `${m.name[0].toUpperCase()}${m.name.slice(1)}${m.default ? ' (the default)' : ''}`;
const labelOf = (name) => (models[name] ? modelLabel(models[name]) : name);
const costNote = {
  instant: 'a sweep within a frame.',
  iterative: 'its sweep is computed beside the page, in a second thread.',
};

function showModels(list) {
  models = Object.fromEntries(list.map((m) => [m.name, m]));
  const select = $('model');
  select.replaceChildren(...list.map((m) => Object.assign(document.createElement('option'), {
    value: m.name, textContent: modelLabel(m),
  })));
  select.value = (list.find((m) => m.default) ?? list[0]).name;
  showCompare(list.map((m) => m.name));
  showModelNote();
}

// ---- Models side by side

let compareAnswer = null;  // the last run of the models beside the chosen one
let shownExtras = [];      // [{model, result}] drawn beside it

// The models checked to be drawn beside the chosen one, in the registry's order.
function comparedModels() {
  return [...document.querySelectorAll('#compare input:checked')].map((el) => el.value).filter((m) => m !== modelName());
}

// The answers of the models beside the chosen one, as the diagram takes
// them (equilibria as `best` gives them).
function extrasOf(answer, best) {
  if (!answer?.ok) return [];
  return Object.entries(answer.models).map(([model, a]) => ({
    model, result: { ...a.result, equilibria: a.result.equilibria.map(best) }, raw: a.result,
  }));
}

// A check box per model of the registry: drawn beside the chosen one.
function showCompare(names) {
  const box = document.createElement('fieldset');
  box.id = 'compare';
  box.className = 'compare';
  box.append(Object.assign(document.createElement('legend'), { textContent: 'Beside it, also draw' }));
  for (const n of names) {
    const label = document.createElement('label');
    const input = Object.assign(document.createElement('input'), { type: 'checkbox', value: n, id: `compare-${n}` });
    input.addEventListener('change', () => { showModelNote(); update(); });
    label.append(input, ` ${labelOf(n)}`);
    box.append(label);
  }
  $('model-note').after(box);
}

function showModelNote() {
  document.querySelectorAll('#compare input').forEach((el) => {
    el.disabled = el.value === modelName();
    el.parentElement.hidden = el.value === modelName();
  });
  const m = models[modelName()];
  $('model-note').textContent = m ? `${m.description[0].toUpperCase()}${m.description.slice(1)}: ${costNote[m.cost] ?? ''}` : '';
  document.querySelectorAll('.by-model').forEach((el) => { el.hidden = !takesRiver(); });
}

// The presentation mode: the diagram and the reading fill the screen.
function presentMode(on) {
  document.body.classList.toggle('presenting', on);
  $('present').setAttribute('aria-pressed', String(on));
  if (on) $('diagram').focus({ preventScroll: true });
  window.scrollTo(0, 0);
  diagram.rebuild();
}

function wire() {
  for (const f of allFields) {
    field(f.key).addEventListener('input', () => { $('example').value = ''; syncSlider(f); update(); });
    slider(f.key).addEventListener('input', () => {
      const v = fromPosition(Number(slider(f.key).value), sliderRange(f), f.log);
      field(f.key).value = String(v);
      slider(f.key).setAttribute('aria-valuetext', `${v} ${unitText(keyInfo[f.key]?.unit[unitSystem()] || '')}`.trim());
      update();
    });
  }
  field('relationSet').addEventListener('input', update);
  $('f-unitSystem').addEventListener('change', () => {
    convertUnits(fieldUnits, unitSystem());
    fieldUnits = unitSystem();
    showUnits();
    update();
  });
  // The custom relation starts from the built-in one chosen before it
  // (its c and m in the fields' units), not from empty fields the checks
  // refuse at once.
  let relationBefore = $('f-relation').value;
  $('f-relation').addEventListener('change', () => {
    const from = relations.find((r) => String(r.set) === relationBefore);
    if (isCustom() && from && field('prismCoef').value.trim() === '' && field('prismExp').value.trim() === '') {
      setField('prismCoef', String(from.coef[unitSystem()]));
      setField('prismExp', String(from.exponent));
      notice(`The custom relation starts from set ${from.set}’s c and m.`);
    }
    relationBefore = $('f-relation').value;
    showCustom();
    update();
  });
  $('model').addEventListener('change', () => { showModelNote(); update(); });
  $('criterion').addEventListener('change', () => (systemCase ? showSystem(systemCase.name, systemCase.text) : update()));
  $('system-cancel').addEventListener('click', () => systemRunner.cancel());
  $('flow').addEventListener('click', flowClick);
  $('flow-from').addEventListener('submit', flowTyped);
  $('system-add').addEventListener('click', addInlet);
  $('flow-clear').addEventListener('click', () => { flowMine = []; drawFlowMine(); });
  for (const id of ['flow-first', 'flow-second']) {
    $(id).addEventListener('change', () => {
      const [a, b] = [Number($('flow-first').value), Number($('flow-second').value)];
      if (a === b) {
        notice('The flow diagram needs two different inlets.');
        return;
      }
      flowPair = { first: a, second: b };
      showSystem(systemCase.name, systemCase.text);
    });
  }
  // The system view's criterion is the page's.
  $('system-criterion').addEventListener('change', () => {
    $('criterion').value = $('system-criterion').value;
    if (systemCase) showSystem(systemCase.name, systemCase.text);
  });
  $('inputs').addEventListener('submit', (e) => e.preventDefault());

  $('load').addEventListener('click', () => $('load-file').click());
  $('load-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) await readFile(file);
  });
  // The example list loads on an explicit choice: a click on an option,
  // Enter, or a change made in its list. Arrows and letters on the closed
  // list only move the choice (Chromium changes the value at once), so
  // that a keyboard user can reach every example without losing the case.
  const exampleList = $('example');
  let browsing = false;
  const loadExample = () => {
    browsing = false;
    const ex = examples[exampleList.value];
    if (ex) loadCaseText(ex.name, ex.text);
  };
  exampleList.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      loadExample();
    } else if (!e.altKey && (/^(Arrow|Page)|^(Home|End)$/.test(e.key) || e.key.length === 1 && e.key !== ' ')) {
      browsing = true;
    }
  });
  exampleList.addEventListener('pointerdown', () => { browsing = false; });
  exampleList.addEventListener('change', () => {
    if (!browsing) {
      loadExample();
      return;
    }
    browsing = false;
    const option = exampleList.selectedOptions[0];
    if (option?.value) notice(`Example “${option.textContent}”: press Enter to load it.`);
  });
  $('save').addEventListener('click', () => offer('case', systemCase ? systemCase.name : caseName.endsWith('.toml') ? caseName : `${caseName}.toml`, 'application/toml'));
  // A CSV's name says the models, the criterion and the unit system its
  // numbers are of (its caption says the rest); the section's tides and
  // series are of the chosen model alone.
  const runName = (what, all = [modelName(), ...comparedModels()]) => `zefcalc-${what}-${all.join('+')}-${$('criterion').value}-${unitSystem()}`;
  $('csv-sweep').addEventListener('click', () => offer('csv', `${runName('sweep')}.csv`, 'text/csv'));
  $('csv-tides').addEventListener('click', () => offer('tides-csv', `${runName('section', [modelName()])}.csv`, 'text/csv'));
  $('csv-series').addEventListener('click', () => offer('series-csv', `${runName('period', [modelName()])}.csv`, 'text/csv'));
  $('json').addEventListener('click', () => offer('json', systemCase ? `zefcalc-system-${$('criterion').value}.json` : `${runName('sweep')}.json`, 'application/json'));
  $('svg').addEventListener('click', () => offer('svg', 'zefcalc-stability.svg', 'image/svg+xml'));
  $('png').addEventListener('click', () => offer('png', 'zefcalc-stability.png', 'image/png'));
  $('share').addEventListener('click', async () => {
    let url;
    try {
      url = await exportData('link');
    } catch (e) {
      notice(e.message);
      return;
    }
    writeLinkNow();
    try {
      await navigator.clipboard.writeText(url);
      notice('The link to these inputs is copied.');
    } catch {
      notice(`The link to these inputs: ${url}`);
    }
  });
  $('unzoom').addEventListener('click', () => diagram.showAll());
  $('tide-play').addEventListener('click', () => playTide(!tidePlaying));
  $('tide-time').addEventListener('input', () => { playTide(false); showTideAt(Number($('tide-time').value)); });
  $('present').addEventListener('click', () => presentMode(true));
  $('present-end').addEventListener('click', () => { presentMode(false); $('present').focus(); });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && document.body.classList.contains('presenting')) {
      presentMode(false);
      $('present').focus();
    }
  });
  // Keyboard zoom on the diagram: + and − about the chosen area, the arrows
  // move the view, 0 shows every area.
  $('diagram').addEventListener('keydown', (e) => {
    const chosen = lastSweep?.start ?? NaN;
    const act = { '+': () => diagram.zoomBy(2, chosen), '=': () => diagram.zoomBy(2, chosen), '-': () => diagram.zoomBy(0.5),
      ArrowLeft: () => diagram.zoomBy(1, NaN, -0.25), ArrowRight: () => diagram.zoomBy(1, NaN, 0.25), 0: () => diagram.showAll() }[e.key];
    if (!act) return;
    e.preventDefault();
    act();
  });
  $('system-close').addEventListener('click', () => { hideSystem(); update(); });
  $('to-stable').addEventListener('click', () => {
    const r = lastSweep?.result;
    const stable = r?.equilibria.filter((e) => e.kind === 'stable').pop();
    if (!stable) return;
    setField('area', fmtG(stable.area, 5));
    update();
  });
}
