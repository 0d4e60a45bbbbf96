// The native zefcalc tool, for comparing the page with it: the tool that
// ZEFCALC_CLI names, or the one scripts/test.d/80-web.sh builds.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repo } from './harness.mjs';

export const cli = process.env.ZEFCALC_CLI || join(repo, 'build', 'ci', 'release', 'tools', 'zefcalc', 'zefcalc');
if (!existsSync(cli)) throw new Error(`${cli} not found: build the native tool (scripts/test.d/80-web.sh does) or set ZEFCALC_CLI`);

const scratch = mkdtempSync(join(tmpdir(), 'zefcalc-web-'));
let count = 0;

// A case file of `inputs` (case-file keys to numbers or strings).
export function toml(inputs) {
  return Object.entries(inputs)
    .map(([k, v]) => `${k} = ${typeof v === 'string' ? JSON.stringify(v) : String(v)}`)
    .join('\n') + '\n';
}

export function writeCase(inputs) {
  const path = join(scratch, `case${++count}.toml`);
  writeFileSync(path, typeof inputs === 'string' ? inputs : toml(inputs));
  return path;
}

// `zefcalc section|sweep CASE --format json|csv` of the inputs.
export function native(command, inputs, format = 'json') {
  const text = execFileSync(cli, [command, writeCase(inputs), '--format', format], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  return format === 'json' ? JSON.parse(text) : text;
}

// The tool's JSON of a case file.
export function nativeFile(command, path) {
  return JSON.parse(execFileSync(cli, [command, path, '--format', 'json'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
}

// The tool's messages (standard error) and exit code for a case file.
export function nativeRefusal(command, path, ...options) {
  const r = spawnSync(cli, [command, path, ...options, '--format', 'json'], { encoding: 'utf8' });
  return { status: r.status, messages: r.stderr.trim().split('\n').map((l) => l.replace(/^zefcalc: /, '')) };
}

// Walks two JSON values side by side: the same keys and types everywhere,
// strings, booleans and nulls equal, numbers within `rel` relative
// difference (or, for numbers that are zero to a model's accuracy, within
// `abs` of each other). Returns the largest relative difference, the count of numbers
// compared and of those not identical, and the first mismatches.
export function compare(a, b, rel = 1e-12, abs = 0) {
  const stats = { maxRel: 0, numbers: 0, differing: 0, problems: [] };
  const walk = (x, y, path) => {
    if (stats.problems.length > 10) return;
    if (typeof x === 'number' && typeof y === 'number') {
      stats.numbers += 1;
      if (x === y) return;
      stats.differing += 1;
      const d = Math.abs(x - y) / Math.max(Math.abs(x), Math.abs(y));
      stats.maxRel = Math.max(stats.maxRel, d);
      if (!(d <= rel) && !(Math.abs(x - y) <= abs)) stats.problems.push(`${path}: ${x} vs ${y} (relative ${d})`);
      return;
    }
    if (Array.isArray(x) || Array.isArray(y)) {
      if (!Array.isArray(x) || !Array.isArray(y) || x.length !== y.length) {
        stats.problems.push(`${path}: arrays differ in shape`);
        return;
      }
      x.forEach((v, i) => walk(v, y[i], `${path}[${i}]`));
      return;
    }
    if (x && y && typeof x === 'object' && typeof y === 'object') {
      const kx = Object.keys(x).join(',');
      const ky = Object.keys(y).join(',');
      if (kx !== ky) {
        stats.problems.push(`${path}: keys ${kx} vs ${ky}`);
        return;
      }
      for (const k of Object.keys(x)) walk(x[k], y[k], `${path}.${k}`);
      return;
    }
    if (x !== y) stats.problems.push(`${path}: ${JSON.stringify(x)} vs ${JSON.stringify(y)}`);
  };
  walk(a, b, '$');
  return stats;
}
