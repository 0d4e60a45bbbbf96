// Numbers and units as the page shows them, and saving a file.

// A number with `digits` significant digits in the form of C's "%.*g" (the
// tool's rounded figures): exponent form below 1e-4 and from 10^digits on,
// trailing zeros dropped.
export function fmtG(v, digits = 6) {
  if (v === null || v === undefined) return '—';
  if (Number.isNaN(v)) return 'nan';
  if (!Number.isFinite(v)) return v < 0 ? '-inf' : 'inf';
  if (v === 0) return Object.is(v, -0) ? '-0' : '0';
  const exp = Number(v.toExponential(digits - 1).split('e')[1]);
  const trim = (s) => (s.includes('.') ? s.replace(/\.?0+$/, '') : s);
  if (exp < -4 || exp >= digits) {
    const [mant, e] = v.toExponential(digits - 1).split('e');
    const n = Math.abs(Number(e));
    return `${trim(mant)}e${e[0] === '-' ? '-' : '+'}${n < 10 ? '0' : ''}${n}`;
  }
  return trim(v.toFixed(Math.max(0, digits - 1 - exp)));
}

// "m^2" -> "m²", "m^3/s" -> "m³/s" for the screen.
export function unitText(unit) {
  return (unit || '').replace(/\^2/g, '²').replace(/\^3/g, '³');
}

// Offers `content` as a file to save.
export function download(name, content, type) {
  const blob = content instanceof Blob ? content : new Blob([content], { type });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Words wrapped into lines of at most `width` characters (the captions of
// the exported pictures).
export function wrap(text, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    if (line && line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines;
}
