// The page's input fields: the case-file key each one edits, its label, and
// the range its slider covers. The keys, their units and every check belong
// to the study layer; the slider ranges are only where a slider can take a
// value (a value typed into the field may lie anywhere the checks allow).
//
// Slider ranges are given in SI units; in English units a length range is
// divided by 0.3048 (feet per metre) and an area range by its square.
// `log` sliders move in equal ratios, the others in equal steps.

export const groups = [
  {
    legend: 'Sea tide',
    fields: [
      { key: 'tideAmp', label: 'Amplitude of the main constituent', range: [0.05, 5], log: true },
      { key: 'tideAmp2', label: 'Amplitude at twice its frequency', range: [0, 1] },
      { key: 'period', label: 'Period of the main constituent', range: [10000, 100000] },
    ],
  },
  {
    legend: 'Inlet channel',
    fields: [
      { key: 'areaScale', label: 'Area scale of the sweep (trial areas 0.001 to 20 times it)', range: [1, 1e5], log: true },
      { key: 'perimeter', label: 'Wetted perimeter', range: [1, 1e4], log: true },
      { key: 'channelLength', label: 'Channel length', range: [10, 1e5], log: true },
      { key: 'manningN', label: 'Manning roughness n', range: [0, 0.1] },
      { key: 'lossEntry', label: 'Entrance loss coefficient', range: [0, 2] },
      { key: 'lossExit', label: 'Exit loss coefficient', range: [0, 2] },
    ],
  },
  {
    legend: 'Bay',
    fields: [{ key: 'bayArea', label: 'Bay surface area', range: [1e4, 1e10], log: true }],
  },
];

// The custom area-prism relation A = c·Pᵐ, for a relationSet outside 0..3.
export const customFields = [
  { key: 'prismCoef', label: 'Coefficient c of A = c·Pᵐ', range: [1e-7, 1e-2], log: true },
  { key: 'prismExp', label: 'Exponent m of A = c·Pᵐ', range: [0.5, 1.5] },
];

// Inputs that only some models take (the library's linear model refuses
// them); shown while such a model is chosen.
export const modelFields = [
  { key: 'riverFlow', label: 'River flow into the bay', range: [0, 1000] },
];

// The area of the tide curves; its slider spans the sweep's trial areas.
export const areaField = { key: 'area', label: 'Inlet area: its tide curves and its fate', log: true };

export const sweepFields = groups.flatMap((g) => g.fields);

export const SliderSteps = 1000;

const FeetPerMetre = 1 / 0.3048;

// The factor from SI to English units for a key whose SI unit is `unit`.
export function englishFactor(unit) {
  if (unit === 'm') return FeetPerMetre;
  if (unit === 'm^2') return FeetPerMetre * FeetPerMetre;
  if (unit === 'm^3/s') return FeetPerMetre ** 3;
  return 1;
}

// Slider position (0 ... SliderSteps) for a value, and back.
export function toPosition(value, [lo, hi], log) {
  if (!Number.isFinite(value)) return 0;
  const t = log ? Math.log(value / lo) / Math.log(hi / lo) : (value - lo) / (hi - lo);
  return Math.round(Math.min(1, Math.max(0, Number.isFinite(t) ? t : 0)) * SliderSteps);
}

export function fromPosition(position, [lo, hi], log) {
  const t = position / SliderSteps;
  if (log) return Number((lo * Math.pow(hi / lo, t)).toPrecision(3));
  // Linear: to the slider's step, without binary noise (0.30000000000000004).
  const step = (hi - lo) / SliderSteps;
  const digits = Math.max(0, -Math.floor(Math.log10(step)));
  return Number((lo + t * (hi - lo)).toFixed(digits));
}
