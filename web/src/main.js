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
  areaField, customFields, englishFactor, fromPosition, sweepFields, toPosition,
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
let pendingDraws = 0;

const readyPromise = new Promise((resolve, reject) => {
  window.addEventListener('DOMContentLoaded', () => start().then(resolve, (e) => {
    showProblems([`The explorer could not start: ${e.message || e}`]);
    reject(e);
  }));
});

window.zefcalc = {
  ready: readyPromise,
  sweep: (inputs) => scripted(Mode.sweep, inputs),
  section: (inputs) => scripted(Mode.section, inputs),
  readCase: (name, content) => {
    if (!core) throw new Error('zefcalc is not loaded yet: await window.zefcalc.ready');
    const a = core.loadCase(String(name), content);
    if (!a.ok) throw new InputError(a.errors);
    return { mode: a.mode, inputs: a.inputs };
  },
  whenDrawn: () => (pendingDraws === 0 ? Promise.resolve() : new Promise((r) => drawWaiters.push(r))),
};

function scripted(mode, inputs) {
  if (!core) throw new Error('zefcalc is not loaded yet: await window.zefcalc.ready');
  const a = core.run(mode, inputs);
  if (!a.ok) throw new InputError(a.errors);
  return a.result;
}

// ---- Fields

const allFields = [...sweepFields, ...customFields, areaField];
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
  const v = Number(text);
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
function sweepInputs() {
  const o = { unitSystem: unitSystem(), relationSet: relationSetText() };
  const keys = [...sweepFields, ...(isCustom() ? customFields : [])].map((f) => f.key);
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

function showUnits() {
  const u = unitSystem();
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

// Lengths and areas to the other unit system, to six significant digits;
// text that is not a number stays as it is for the checks to report.
function convertUnits(from, to) {
  if (from === to) return;
  for (const f of [...sweepFields, areaField]) {
    const factor = englishFactor(keyInfo[f.key]?.unit.SI);
    if (factor === 1) continue;
    const text = field(f.key).value.trim();
    const v = Number(text);
    if (text === '' || !Number.isFinite(v)) continue;
    const converted = to === 'English' ? v * factor : v / factor;
    field(f.key).value = String(Number(converted.toPrecision(6)));
  }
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

function showProblems(texts) {
  const box = $('problems');
  box.replaceChildren(...texts.map((t) => Object.assign(document.createElement('p'), { textContent: t })));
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

function update() {
  performance.mark('zefcalc-update');
  clearErrors();
  const units = unitNames[unitSystem()];
  const area = Number(field('area').value);
  const sweep = core.run(Mode.sweep, sweepInputs(), Format.json, area);
  document.body.classList.toggle('stale', !sweep.ok);
  if (!sweep.ok) {
    showErrors(sweep.errors);
    showRefused();
    writeLink();
    return;
  }
  showProblems([]);
  lastSweep = sweep;
  pendingDraws += 1;
  diagram.show(sweep.result, units, area);
  showSweep(sweep, units);
  syncSlider(areaField);

  const section = core.run(Mode.section, sectionInputs());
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

  const rows = r.equilibria.map((e, i) => {
    const tr = document.createElement('tr');
    const last = i === r.equilibria.length - 1 && r.crossingFound;
    const cells = [
      [String(i + 1), null],
      [fmtG(e.area), e.area],
      [fmtG(e.velocity), e.velocity],
      [`${e.kind}${last ? ' (the library’s crossing)' : ''}`, null],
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
  const peak = Math.max(...r.velocity.filter((v) => Number.isFinite(v)));
  const text = `At ${fmtG(r.areaOut)} ${unitText(units.area)}: bay/sea amplitude ratio ${fmtG(r.ampRatio)}, peak velocity ${fmtG(peak)} ${unitText(units.velocity)}, equilibrium velocity ${fmtG(r.equilVel)} ${unitText(units.velocity)}, hydraulic radius ${fmtG(r.hydRadius)} ${unitText(units.length)}.`;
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

// Loads a case file (its bytes, or text); false when it was refused.
function loadCaseText(name, content) {
  const a = core.loadCase(name, content);
  if (!a.ok) {
    showProblems(a.errors.map((e) => e.text));
    notice(`${name} was not loaded.`);
    $('problems').scrollIntoView({ block: 'nearest' });
    return false;
  }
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
    notice(`Loaded ${name}, a section case: its area is the area of the tide curves; the sweep keeps its area scale.${warned}`);
  }
  update();
  return true;
}

// A sweep without drawing, to know the trial areas before an area is chosen.
function runSweepOnly() {
  const s = core.run(Mode.sweep, sweepInputs());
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

function writeLinkNow() {
  clearTimeout(linkTimer);
  const url = `${location.href.split('#')[0]}#${linkParams().toString()}`;
  try {
    history.replaceState(null, '', url);
  } catch {
    // Some file:// setups refuse it; the link button still has the address.
  }
}

// The inputs of a link (the page's address after '#'); false when it has none.
function readLink() {
  const hash = location.hash.replace(/^#/, '');
  if (!hash) return false;
  const p = new URLSearchParams(hash);
  const ignored = [];
  let any = false;
  for (const [key, value] of p) {
    if (key === 'unitSystem') {
      $('f-unitSystem').value = /^(english|0)$/i.test(value.trim()) ? 'English' : 'SI';
      fieldUnits = unitSystem();
    } else if (key === 'relationSet') {
      if (['0', '1', '2', '3'].includes(value.trim())) {
        $('f-relation').value = value.trim();
      } else {
        $('f-relation').value = 'custom';
        field('relationSet').value = value;
      }
    } else if (field(key) && allFields.some((f) => f.key === key)) {
      field(key).value = value;
    } else {
      ignored.push(key);
      continue;
    }
    any = true;
  }
  if (ignored.length) notice(`The link's ${ignored.map((k) => `“${k.slice(0, 40)}”`).join(', ')} ${ignored.length > 1 ? 'are' : 'is'} not an input of the explorer and was left out.`);
  return any;
}

async function readFile(file) {
  // A case file is a few hundred bytes; a large file is not one.
  if (file.size > 1 << 20) {
    showProblems([`${file.name}: not a case file (${file.size} bytes; case files are small TOML files)`]);
    return;
  }
  loadCaseText(file.name, new Uint8Array(await file.arrayBuffer()));
}

// ---- Start

async function start() {
  diagram = new Diagram($('diagram'), {
    onDraw: drawn,
    onPick: (area) => {
      if (!(area > 0)) return;
      setField('area', fmtG(area, 4));
      update();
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

  const fromLink = readLink();
  if (fromLink) {
    showCustom();
    showUnits();
    if (!field('area').value) {
      runSweepOnly();
      setField('area', defaultArea());
    }
    update();
  } else {
    const said = $('notice').textContent;
    loadCaseText(examples.si.name, examples.si.text);
    notice(said);
  }
  wire();
  await window.zefcalc.whenDrawn();
  performance.mark('zefcalc-ready');
}

function wire() {
  for (const f of allFields) {
    field(f.key).addEventListener('input', () => { syncSlider(f); update(); });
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
  $('inputs').addEventListener('submit', (e) => e.preventDefault());

  $('load').addEventListener('click', () => $('load-file').click());
  $('load-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) await readFile(file);
  });
  $('example').addEventListener('change', (e) => {
    const ex = examples[e.target.value];
    if (ex) loadCaseText(ex.name, ex.text);
    e.target.value = '';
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
    const a = core.run(Mode.sweep, sweepInputs(), Format.csv);
    if (a.ok) download('zefcalc-sweep.csv', a.csv, 'text/csv');
    else showErrors(a.errors);
  });
  $('csv-tides').addEventListener('click', () => {
    const a = core.run(Mode.section, sectionInputs(), Format.csv);
    if (a.ok) download('zefcalc-section.csv', a.csv, 'text/csv');
    else showErrors(a.errors);
  });
  $('svg').addEventListener('click', () => {
    if (lastSweep) download('zefcalc-stability.svg', diagramSvg(lastSweep.result, diagram.zoom), 'image/svg+xml');
  });
  $('png').addEventListener('click', async () => {
    if (!lastSweep) return;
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
  $('to-stable').addEventListener('click', () => {
    const r = lastSweep?.result;
    const stable = r?.equilibria.filter((e) => e.kind === 'stable').pop();
    if (!stable) return;
    setField('area', fmtG(stable.area, 5));
    update();
  });
}
