// The caption of an exported CSV: leading comment lines ("# ...") that say
// what the numbers are (the case, the model, the criterion, the unit system,
// the unit of every column, the warnings), then the CSV exactly as the tool
// writes it. A reader told that "#" starts a comment (pandas.read_csv(f,
// comment="#"), R's read.csv(comment.char = "#"), gnuplot) reads the
// tool's header and rows; a spreadsheet shows the caption above them.
//
// A caption line is never data: every line break in the caption's text
// (from a warning or a file name) starts a new comment line, so no text
// can end the comment and pass for a row.

import { unitText } from './format.js';

// The tool's CSV columns (study/runs/result_csv.h, and the page's period
// series): the quantity of each, and what it holds. A column's name is its
// key, with ".MODEL" after it where several models are side by side and
// "_UNIT" after it in the period series.
export const columns = {
  step: { unit: null, what: 'the sweep step, counted from 1' },
  sweepArea: { unit: 'area', what: 'the trial area of the inlet' },
  peakVel: { unit: 'velocity', what: 'the flood peak velocity, into the bay' },
  peakEbbVel: { unit: 'velocity', what: 'the ebb peak velocity, out of the bay' },
  equilVel: { unit: 'velocity', what: 'the equilibrium velocity of the area-prism relation' },
  converged: { unit: null, what: '1 where the periodic state was found to its tolerance, else 0' },
  carriesRiver: { unit: null, what: '1 where the area can carry the river flow, else 0' },
  timeAxis: { unit: 'time', what: 'the time since the start of the two days' },
  hours: { unit: 'time', what: 'the time within the period' },
  seaTide: { unit: 'length', what: 'the sea level' },
  bayTide: { unit: 'length', what: 'the bay level' },
  velocity: { unit: 'velocity', what: 'the velocity through the inlet, positive into the bay' },
};

// The column's key and model: "peakVel.nonlinear" -> ["peakVel", "nonlinear"],
// "seaTide_m" -> ["seaTide", null].
function keyOf(name) {
  const [base, model = null] = name.split('.');
  return [base.replace(/_.*$/, ''), model];
}

// "name [unit]: what it holds" for each column of the header; `units` the
// result's units ({length, area, velocity, time}). A column the table above
// lacks is named as unknown, not guessed.
export function describeColumns(header, units) {
  return header.split(',').map((name) => {
    const [key, model] = keyOf(name);
    const c = columns[key];
    if (!c) return `${name}: (not described)`;
    const unit = c.unit ? ` [${unitText(units[c.unit])}]` : '';
    return `${name}${unit}: ${c.what}${model ? `, ${model} model` : ''}`;
  });
}

// The CSV `body` (header row first) under the caption `lines`, each line
// written as comments in the body's own line ending.
export function captionedCsv(lines, body) {
  const eol = /\r\n/.test(body) ? '\r\n' : '\n';
  const comments = lines.flatMap((l) => String(l).split(/\r\n|[\n\r\u2028\u2029\u0085]/))
    .map((l) => `# ${l}`.trimEnd());
  return `${comments.join(eol)}${eol}${body}`;
}
