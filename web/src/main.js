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
// `inputs` holds case-file keys; refused inputs throw a ZefcalcInputError
// whose `errors` list the study layer's messages.
import { loadCore, Mode, Format, InputError } from './core.js';
import { Diagram, Tides } from './charts.js';
import { diagramPng, diagramSvg } from './svg.js';
import { download, fmtG, unitText } from './format.js';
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
  whenDrawn: () => (pendingDraws === 0 ? Promise.resolve() : new Promise((r) => drawWaiters.push(r))),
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
// An instant model runs within a frame; an iterative one in the worker.
const inWorker = () => chosenModel().cost !== 'instant';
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
function showWarnings(texts) {
  const box = $('warning');
  const unique = [...new Set(texts)];
  box.replaceChildren(...unique.map((t) => Object.assign(document.createElement('p'), { textContent: `Warning: ${unitText(t)}` })));
  box.hidden = unique.length === 0;
}

// ---- Computing and drawing

let diagram;
let tides;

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
        this.pending = null;
        p.resolve(e.data.answers);
      };
      this.worker.onerror = (e) => {
        e.preventDefault();
        this.failed = true;
        this.cancel();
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

  run(jobs) {
    this.cancel();
    const id = ++this.next;
    return new Promise((resolve, reject) => {
      this.pending = { id, resolve, reject };
      const w = this.spawn();
      if (w) {
        w.postMessage({ id, jobs });
        return;
      }
      // On the page's thread, after the "computing" notice is painted.
      setTimeout(() => {
        if (this.pending?.id !== id) return;
        this.pending = null;
        resolve(jobs.map((j) => core.run(...j)));
      }, 30);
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
  const status = $('computing');
  if (!on) {
    status.textContent = '';
    return;
  }
  computingSince = performance.now();
  const say = () => {
    const s = ((performance.now() - computingSince) / 1000).toFixed(1);
    status.textContent = `Computing the ${modelName()} model’s sweep … ${s} s (the faded diagram is the last finished one; a new input restarts it).`;
  };
  say();
  computingTimer = setInterval(say, 250);
}

function update() {
  performance.mark('zefcalc-update');
  const options = runOptions();
  const jobs = [
    [Mode.sweep, sweepInputs(), Format.json, { ...options, start: field('area').value }],
    [Mode.section, sectionInputs(), Format.json, options],
  ];
  if (!inWorker()) {
    runner.cancel();
    showComputing(false);
    present(core.run(...jobs[0]), () => core.run(...jobs[1]));
    return;
  }
  pendingDraws += 1;
  document.body.classList.add('stale');
  showComputing(true);
  runner.run(jobs).then(([sweep, section]) => {
    showComputing(false);
    present(sweep, () => section);
    performance.mark('zefcalc-result');
    drawn();
  }, () => drawn());
}

// Shows the answers of the sweep and (a function giving it) the section.
function present(answer, sectionOf) {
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
  pendingDraws += 1;
  // The area as the checks read it; refused text draws no line.
  diagram.show(sweep.result, units, sweep.start ?? NaN);
  showSweep(sweep, units);
  syncSlider(areaField);

  const section = sectionOf();
  lastAnswer.section = section;
  $('tides').classList.toggle('stale-chart', !section.ok);
  showWarnings([...sweep.warnings, ...(section.ok ? section.warnings : [])]);
  if (section.ok) {
    lastSection = section;
    pendingDraws += 1;
    tides.show(section.result, units);
    showSection(section, units);
  } else {
    lastSection = null;
    showErrors(section.errors.filter((e) => e.key === areaField.key || !e.key));
    $('tides-summary').textContent = '';
  }
  writeLink();
}

// What the results say while the inputs are refused: the faded charts are
// the last accepted case; no figure of it stays beside the inputs.
function showRefused() {
  $('reading').textContent = 'Some inputs have problems (marked beside them): the faded charts show the last accepted case.';
  $('fate').textContent = '';
  showWarnings([]);
  const td = Object.assign(document.createElement('td'), { colSpan: 4, textContent: '—' });
  const tr = document.createElement('tr');
  tr.append(td);
  $('equilibria').tBodies[0].replaceChildren(tr);
  $('tides-summary').textContent = '';
  $('to-stable').disabled = true;
}

function showSweep(answer, units) {
  const r = answer.result;
  const reading = answer.reading ? `Reading: ${unitText(answer.reading)}.` : '';
  $('reading').textContent = r.crossingFound
    ? reading
    : `No crossing: the peak-velocity and equilibrium-velocity curves do not cross. ${reading}`.trim();
  $('fate').textContent = unitText(answer.fate || '');

  // The library's crossing is the linear model's by the flood peak.
  const library = (r.model ?? 'linear') === 'linear' && (r.criterion ?? 'flood') === 'flood';
  const rows = r.equilibria.map((e, i) => {
    const tr = document.createElement('tr');
    const last = i === r.equilibria.length - 1 && r.crossingFound;
    const cells = [
      [String(i + 1), null],
      [fmtG(e.area), e.area],
      [fmtG(e.velocity), e.velocity],
      [`${e.kind}${last ? (library ? ' (the library’s crossing)' : ' (the crossing)') : ''}`, null],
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
  // The linear section's floodPeakVel and ebbPeakVel; the nonlinear
  // model's peakFloodVel and peakEbbVel, from its continuous solution.
  const floodPeak = r.floodPeakVel ?? r.peakFloodVel;
  const ebbPeak = r.ebbPeakVel ?? r.peakEbbVel;
  const ebb = ebbPeak == null ? 'none (the flow never runs out of the bay)' : `${fmtG(ebbPeak)} ${v}`;
  const text = `At ${fmtG(r.areaOut)} ${unitText(units.area)}: bay/sea amplitude ratio ${fmtG(r.ampRatio)}, flood peak velocity (into the bay, the diagram's curve) ${fmtG(floodPeak)} ${v}, ebb peak velocity (out of it) ${ebb}, equilibrium velocity ${fmtG(r.equilVel)} ${v}, hydraulic radius ${fmtG(r.hydRadius)} ${unitText(units.length)}.`;
  $('tides-summary').textContent = text;
  $('tides').setAttribute('aria-label', `Sea tide, bay tide and inlet velocity over 48 hours. ${text}`);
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
    showSystem(name, a.text);
    return true;
  }
  hideSystem();
  beforeSwitch.clear();
  applyInputs(a.inputs);
  caseName = name.replace(/[^\w.-]+/g, '_') || 'inlet.toml';
  // What the reader warned of (prismCoef given with a built-in relation,
  // which the case then leaves out).
  const warned = a.warnings.length ? ` Warning: ${a.warnings.map(unitText).join(' ')}` : '';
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
  ...(isCustom() ? customFields.map((f) => f.key) : []), areaField.key,
];

function linkParams() {
  const p = new URLSearchParams();
  const inputs = sectionInputs();
  inputs.areaScale = field('areaScale').value;
  for (const key of linkKeys()) if (inputs[key] !== undefined) p.set(key, inputs[key]);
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
  for (const [key, value] of p) {
    if (key === 'unitSystem' || key === 'relationSet' || allFields.some((f) => f.key === key)) given.set(key, value);
    else ignored.push(key);
  }
  const said = [];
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
  if (given.size === 0) {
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
  const set = [...given.keys()];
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

function hideSystem() {
  systemCase = null;
  $('system').hidden = true;
  document.querySelector('main.layout').hidden = false;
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

// A system case: its equilibria and channels as the study layer gives them
// (`zefcalc system --format json`).
function showSystem(name, text) {
  systemCase = { name, text };
  document.querySelector('main.layout').hidden = true;
  $('system').hidden = false;
  $('system-status').textContent = `Finding the equilibria of ${name}…`;
  notice(`Loaded ${name}, a system of inlets.`);
  setTimeout(() => {
    if (systemCase?.text !== text) return;
    const a = core.system(name, text);
    if (!a.ok) {
      hideSystem();
      refuseFile(name, a.errors.map((e) => e.text));
      return;
    }
    drawSystem(a);
  }, 20);
}

function drawSystem(a) {
  const r = a.result;
  const u = r.units;
  const inlets = Object.entries(r.channels).filter(([, c]) => c.kind === 'inlet').map(([n]) => n);
  const eq = r.equilibria;
  $('system-status').textContent = `${systemCase.name}: ${inlets.length} inlet${inlets.length === 1 ? '' : 's'}, ${Object.keys(r.basins).length} basin${Object.keys(r.basins).length === 1 ? '' : 's'}; ${eq.length} equilibri${eq.length === 1 ? 'um' : 'a'} (criterion: the ${r.criterion} peak).`;
  const w = $('system-warning');
  w.replaceChildren(...a.warnings.map((t) => Object.assign(document.createElement('p'), { textContent: `Warning: ${t}` })));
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
  ct.tBodies[0].replaceChildren(...Object.entries(r.channels).map(([n, c]) => cellsRow([n, c.kind, fmtG(c.area), fmtG(c.peakFloodVel), fmtG(c.peakEbbVel), c.equilVel == null ? '—' : fmtG(c.equilVel)])));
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
  core = await loadCore();
  const k = core.keys();
  for (const info of k.keys) {
    keyInfo[info.name] = info;
    keyInfo[info.snake] = info;
  }
  unitNames = k.units;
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

// The figure of refused inputs would be the last accepted case: an export
// is refused while any input is, with the messages beside the inputs.
function exportRefused() {
  if (document.body.classList.contains('computing')) {
    notice('The diagram was not exported: its sweep is still being computed.');
    return true;
  }
  const sweep = inWorker() ? lastAnswer.sweep : core.run(Mode.sweep, sweepInputs());
  const section = sweep.ok ? (inWorker() ? lastAnswer.section : core.run(Mode.section, sectionInputs())) : null;
  const errors = !sweep.ok ? sweep.errors : section.ok ? null : section.errors;
  if (!errors && lastSweep) return false;
  if (errors) showErrors(errors);
  notice('The diagram was not exported: some inputs are refused (marked beside them); mend them first.');
  return true;
}

// What the page calls a model: its name, capitalised, with the default's
// mark; its note is the model's own description and its cost.
const modelLabel = (m) => `${m.name[0].toUpperCase()}${m.name.slice(1)}${m.default ? ' (the default)' : ''}`;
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
  showModelNote();
}

function showModelNote() {
  const m = models[modelName()];
  $('model-note').textContent = m ? `${m.description[0].toUpperCase()}${m.description.slice(1)}: ${costNote[m.cost] ?? ''}` : '';
  document.querySelectorAll('.by-model').forEach((el) => { el.hidden = !takesRiver(); });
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
  $('f-relation').addEventListener('change', () => { showCustom(); update(); });
  $('model').addEventListener('change', () => { showModelNote(); update(); });
  $('criterion').addEventListener('change', update);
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
  $('save').addEventListener('click', () => {
    const a = core.saveCase(Mode.sweep, sweepInputs());
    if (!a.ok) {
      showErrors(a.errors);
      notice('The case has problems and was not saved.');
      return;
    }
    download(caseName.endsWith('.toml') ? caseName : `${caseName}.toml`, a.toml, 'application/toml');
  });
  $('csv-sweep').addEventListener('click', () => {
    const a = core.run(Mode.sweep, sweepInputs(), Format.csv, runOptions());
    if (a.ok) download('zefcalc-sweep.csv', a.csv, 'text/csv');
    else showErrors(a.errors);
  });
  $('csv-tides').addEventListener('click', () => {
    const a = core.run(Mode.section, sectionInputs(), Format.csv, runOptions());
    if (a.ok) download('zefcalc-section.csv', a.csv, 'text/csv');
    else showErrors(a.errors);
  });
  $('svg').addEventListener('click', () => {
    if (exportRefused()) return;
    download('zefcalc-stability.svg', diagramSvg(lastSweep.result, diagram.zoom), 'image/svg+xml');
  });
  $('png').addEventListener('click', async () => {
    if (exportRefused()) return;
    try {
      download('zefcalc-stability.png', await diagramPng(lastSweep.result, diagram.zoom));
    } catch (e) {
      showProblems([e.message]);
    }
  });
  $('share').addEventListener('click', async () => {
    writeLinkNow();
    const url = `${location.href.split('#')[0]}#${linkParams().toString()}`;
    try {
      await navigator.clipboard.writeText(url);
      notice('The link to these inputs is copied.');
    } catch {
      notice(`The link to these inputs: ${url}`);
    }
  });
  $('unzoom').addEventListener('click', () => diagram.showAll());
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
