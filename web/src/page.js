// The markup of the input fields, written into index.html when the page is
// built (build.mjs), so that the form is on the first paint before any
// script has run.
import { groups, customFields, areaField, modelFields } from './fields.js';

const escape = (s) =>
  s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// One input: its label, a text field (any text goes to the study layer's
// checks), the unit, a slider labelled like the field, and a place for the
// field's error.
export function fieldHtml({ key, label }, extraClass = '') {
  const k = escape(key);
  return `
<div class="field ${extraClass}" data-key="${k}">
  <label for="f-${k}" id="l-${k}">${escape(label)} <code>${k}</code></label>
  <div class="entry">
    <input id="f-${k}" name="${k}" type="text" inputmode="decimal" autocomplete="off" spellcheck="false" aria-describedby="u-${k} e-${k}">
    <span class="unit" id="u-${k}"></span>
  </div>
  <input id="s-${k}" class="slider" type="range" min="0" max="1000" step="1" aria-label="${escape(label)}, slider">
  <p class="error" id="e-${k}" role="alert" hidden></p>
</div>`;
}

export function formHtml() {
  const custom = customFields.map((f) => fieldHtml(f, 'custom')).join('');
  const byModel = modelFields.map((f) => fieldHtml(f, 'by-model')).join('');
  const sets = groups
    .map((g) => `
<fieldset>
  <legend>${escape(g.legend)}</legend>${g.fields.map((f) => fieldHtml(f)).join('')}
</fieldset>`)
    .join('');
  return `
<fieldset>
  <legend>Model and units</legend>
  <div class="field">
    <label for="model">Model</label>
    <select id="model" name="model" aria-describedby="model-note">
      <option value="linear" selected>Linear (the library)</option>
    </select>
    <p class="note" id="model-note"></p>
  </div>
  <div class="field">
    <label for="criterion">Equilibria from the <code>criterion</code></label>
    <select id="criterion" name="criterion" aria-describedby="criterion-note">
      <option value="flood" selected>flood peak (the library’s)</option>
      <option value="ebb">ebb peak</option>
      <option value="max">larger of the flood and ebb peaks</option>
    </select>
    <p class="note" id="criterion-note">The velocity an inlet is scoured by: into the bay (flood), out of it (ebb), or the faster of the two.</p>
  </div>
  <div class="field">
    <label for="f-unitSystem">Unit system <code>unitSystem</code></label>
    <select id="f-unitSystem" name="unitSystem" aria-describedby="unit-note e-unitSystem">
      <option value="SI">SI (metres, seconds)</option>
      <option value="English">English (feet, seconds)</option>
    </select>
    <p class="note" id="unit-note">Changing it converts the lengths and areas below.</p>
    <p class="error" id="e-unitSystem" role="alert" hidden></p>
  </div>
  <div class="field">
    <label for="f-relation">Area–prism relation <code>relationSet</code></label>
    <select id="f-relation" aria-describedby="e-relationSet">
      <option value="0">Built-in 0</option>
      <option value="1">Built-in 1</option>
      <option value="2">Built-in 2</option>
      <option value="3">Built-in 3</option>
      <option value="custom">Custom: A = c·Pᵐ</option>
    </select>
    <p class="error" id="e-relationSet" role="alert" hidden></p>
  </div>
  <div class="field custom" data-key="relationSet">
    <label for="f-relationSet" id="l-relationSet">Custom relation number (any outside 0 to 3) <code>relationSet</code></label>
    <div class="entry"><input id="f-relationSet" name="relationSet" type="text" inputmode="numeric" autocomplete="off" spellcheck="false" value="4"></div>
  </div>${custom}
</fieldset>${sets}
<fieldset class="by-model">
  <legend>Inputs of the chosen model</legend>${byModel}
</fieldset>`;
}

export function areaHtml() {
  return fieldHtml(areaField, 'area');
}
