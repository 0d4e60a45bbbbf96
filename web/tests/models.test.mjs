// The page offers every model of the study layer's registry, as the native
// tool does, and decides by the model's own traits: a model added to the
// registry and forgotten here fails.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { launch, openPage, repo, serve } from './harness.mjs';
import { cli } from './native.mjs';

const example = join(repo, 'examples', 'typical_si_section.toml');
const tool = (...args) => spawnSync(cli, args, { encoding: 'utf8' });

// The registry's models, as the tool's refusal of an unknown name lists them.
function registered() {
  const said = tool('section', example, '--model', '?').stderr.split('(use ')[1].split(')')[0];
  return said.replace(' or ', ', ').split(',').map((n) => n.trim());
}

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

test('the model list is the registry\'s, each with its note and its river field as the tool takes it', async () => {
  const names = registered();
  assert.ok(names.length >= 3, names.join());
  const { page, context } = await openPage(browser, server.url);
  await page.evaluate(() => window.zefcalc.whenDrawn());
  assert.deepEqual(await page.$$eval('#model option', (os) => os.map((o) => o.value)), names);
  for (const name of names) {
    await page.selectOption('#model', name);
    assert.notEqual((await page.textContent('#model-note')).trim(), '', name);
    // The tool takes a river flow for this model exactly when the page shows the field.
    const takesRiver = tool('section', example, '--model', name, '--set', 'riverFlow=1').status === 0;
    const shown = await page.$eval('fieldset.by-model', (f) => !f.hidden);
    assert.equal(shown, takesRiver, name);
  }
  await context.close();
});
