// The compiled library and study layer (web/src/bindings.cpp) as JavaScript
// calls. Every answer is the binding's JSON object: {ok: true, ...} or
// {ok: false, errors: [{text, key?, what?}]}.
//
// Inputs are objects of case-file keys. They travel as JSON; a number that
// JSON cannot hold (NaN, Infinity) is sent as its text, which the study
// layer reads and then refuses with its usual message.
import createZefcalcCore from 'zefcalc-core';
// The module's bytes, embedded in the bundle: the glue is handed them and
// fetches nothing (a file:// page may not, and the page's policy forbids it).
import wasmBinary from 'zefcalc-core-wasm';

export const Mode = { section: 0, sweep: 1 };
export const Format = { json: 0, csv: 1 };

function inputsText(inputs) {
  return JSON.stringify(inputs ?? null, (key, value) =>
    typeof value === 'number' && !Number.isFinite(value) ? String(value) : value);
}

// The grid of a flow diagram that a trajectory is followed on (not its
// paths), as text, once for each diagram.
const gridTexts = new WeakMap();
function gridText(flow) {
  if (!flow || typeof flow !== 'object') return JSON.stringify(flow ?? null);
  let text = gridTexts.get(flow);
  if (text === undefined) {
    const { first, second, area1, area2, rate1, rate2, areas } = flow;
    text = JSON.stringify({ first, second, area1, area2, rate1, rate2, areas });
    gridTexts.set(flow, text);
  }
  return text;
}

export async function loadCore() {
  const m = await createZefcalcCore({ wasmBinary });

  // Strings go in through the module's heap (not its small stack: a case
  // file may be large) and come back as malloc'd text given back at once.
  function withStrings(strings, body) {
    const pointers = [];
    try {
      for (const s of strings) {
        const size = m.lengthBytesUTF8(s) + 1;
        const p = m._malloc(size);
        if (!p) throw new Error('out of memory');
        m.stringToUTF8(s, p, size);
        pointers.push(p);
      }
      return body(...pointers);
    } finally {
      for (const p of pointers) m._free(p);
    }
  }
  function answer(pointer) {
    if (!pointer) throw new Error('out of memory');
    try {
      return JSON.parse(m.UTF8ToString(pointer));
    } finally {
      m._zef_free(pointer);
    }
  }

  return {
    keys: () => answer(m._zef_keys()),
    // options: {model, criterion, start}; `start` for a sweep, the text of
    // the area whose fate the answer tells (read as the checks read it).
    run: (mode, inputs, format = Format.json, options = {}) =>
      withStrings([inputsText(inputs), JSON.stringify(options ?? {})],
        (p, o) => answer(m._zef_run(mode, p, format, o))),
    // One case's sweeps by several models: options {models, criterion}.
    runModels: (inputs, format = Format.json, options = {}) =>
      withStrings([inputsText(inputs), JSON.stringify(options ?? {})],
        (p, o) => answer(m._zef_run_models(p, format, o))),
    // A text as the checks read a number: the number, or null.
    number: (text) => withStrings([String(text ?? '')], (p) => answer(m._zef_number(p))).value,
    // A system of inlets (its TOML text): the tool's `system --format json`.
    system: (name, text, criterion = 'flood') =>
      withStrings([String(name), String(text), String(criterion)], (n, t, c) => answer(m._zef_system(n, t, c))),
    // A case file's bytes as they are (a Uint8Array, or text to be encoded),
    // so that the reader sees what the tool would read from the disk.
    loadCase: (name, content, model = 'linear') => {
      const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
      const p = m._malloc(Math.max(1, bytes.length));
      if (!p) throw new Error('out of memory');
      try {
        m.HEAPU8.set(bytes, p);
        return withStrings([name, model], (n, mo) => answer(m._zef_load_case(n, p, bytes.length, mo)));
      } finally {
        m._free(p);
      }
    },
    // The same from one search, with the flow diagram of two inlets:
    // options {first, second, points}.
    systemView: (name, text, criterion = 'flood', options = {}) =>
      withStrings([String(name), String(text), String(criterion), JSON.stringify(options ?? {})],
        (n, t, c, o) => answer(m._zef_system_view(n, t, c, o))),
    // A system file's tables, unchecked, for editing; the system view of
    // edited tables, with their TOML text.
    systemTables: (name, text) => withStrings([String(name), String(text)], (n, t) => answer(m._zef_system_tables(n, t))),
    systemEdit: (name, tables, criterion = 'flood', options = {}) =>
      withStrings([String(name), JSON.stringify(tables), String(criterion), JSON.stringify(options ?? {})],
        (n, t, c, o) => answer(m._zef_system_edit(n, t, c, o))),
    // A trajectory of that diagram (its `flow`) from the pair's areas.
    // A trajectory of a flow diagram from a point: the diagram's grid goes
    // as the same text at every click on it, which the binding reads once.
    flowPath: (flow, area1, area2) =>
      withStrings([gridText(flow), JSON.stringify({ area1, area2 })], (f, p) => answer(m._zef_flow_path(f, p))),
    // The section's series through one period from the model's continuous
    // answer, with its peaks and CSV: options {model, points}.
    periodSeries: (inputs, options = {}) =>
      withStrings([inputsText(inputs), JSON.stringify(options ?? {})],
        (p, o) => answer(m._zef_period_series(p, o))),
    // What a system's search reports as it goes (the scan's grid lines
    // done, and in all): fn(done, total), or null for nothing.
    onProgress: (fn) => { m.onProgress = fn; },
    saveCase: (mode, inputs) =>
      withStrings([inputsText(inputs)], (p) => answer(m._zef_save_case(mode, p))),
  };
}

// The error the scripting interface throws for refused inputs; `errors`
// holds the study layer's list.
export class InputError extends Error {
  constructor(errors) {
    super(errors.map((e) => e.text).join('; '));
    this.name = 'ZefcalcInputError';
    this.errors = errors;
  }
}

// One job of the page's second thread (worker.js), or of the page itself
// where it may start none: [mode, inputs, format, options] for a run,
// ['system', name, text, criterion] for a system of inlets,
// ['system-view', name, text, criterion, options] for it with its flow diagram,
// ['models', inputs, format, options] for a sweep by several models,
// ['system-edit', name, tables, criterion, options] for edited tables,
// ['period-series', inputs, options] for the section through one period.
export function runJob(core, job) {
  if (job[0] === 'period-series') return core.periodSeries(job[1], job[2]);
  if (job[0] === 'system') return core.system(job[1], job[2], job[3]);
  if (job[0] === 'models') return core.runModels(job[1], job[2], job[3]);
  if (job[0] === 'system-edit') return core.systemEdit(job[1], job[2], job[3], job[4]);
  if (job[0] === 'system-view') return core.systemView(job[1], job[2], job[3], job[4]);
  return core.run(...job);
}
