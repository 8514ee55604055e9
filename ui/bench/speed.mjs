// How quickly the page answers with real libraries and large macro lists, in the system's Chromium
// against the release build (`npm run bench` builds it first). Each figure is set beside the same
// action on a single macro of 5 steps. Targets: a keystroke in the name field or a delay field
// within 16 ms with 1,000 macros of 20 steps and with one macro of 10,000 steps; selecting a macro
// of 30,000 steps within 200 ms; importing 5,000 macros, rendered, within 1 s.
//
// A keystroke is timed from the key event to the end of the page's own work on it (its handlers,
// React's render and the style and layout it leaves), read in a listener that runs after the
// page's; "frame" adds the wait for the next drawn frame. Selecting is timed from the click, and
// importing from the chosen file's change event, to the next drawn frame that shows the result.
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, loadedMacro } from '../e2e/harness.mjs';

const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 40);
const SELECTIONS = Number(process.env.BENCH_SELECTIONS ?? 7);
const IMPORTS = Number(process.env.BENCH_IMPORTS ?? 3);
// BENCH_ONLY=typing, selecting or importing runs that group alone.
const only = (group) => !process.env.BENCH_ONLY || process.env.BENCH_ONLY === group;

/** Steps alternating key presses and delays, so that every macro has delay fields. */
function steps(n) {
  return Array.from({ length: n }, (_, i) =>
    i % 2 === 1 ? { type: 'delay', ms: 20 } : { type: i % 4 === 0 ? 'keyDown' : 'keyUp', vk: 65 + (i % 26) },
  );
}
const macros = (count, stepCount, prefix = 'm') =>
  Array.from({ length: count }, (_, i) => loadedMacro(`${prefix}${i}`, `Macro ${i}`, { actions: steps(stepCount) }));

// Runs in the page: records, for every timed event, the time to the end of the page's work and to
// the next frame after it.
function instrument() {
  const bench = { samples: [], start: null };
  window.__BENCH__ = bench;
  const settle = (t0) => {
    // Reading a size makes the browser finish the style and layout that the change left.
    void document.documentElement.getBoundingClientRect();
    const work = performance.now() - t0;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => bench.samples.push({ work, frame: performance.now() - t0 });
      channel.port2.postMessage(null);
    });
  };
  for (const type of ['keydown', 'mousedown']) {
    window.addEventListener(type, (e) => (bench.start = e.timeStamp), true);
  }
  for (const type of ['input', 'click']) {
    window.addEventListener(type, () => bench.start !== null && settle(bench.start));
  }
  // An import: from the chosen file's change event to the first frame that shows its rows.
  const click = HTMLInputElement.prototype.click;
  HTMLInputElement.prototype.click = function () {
    if (this.type === 'file') {
      this.addEventListener('change', (e) => {
        const t0 = e.timeStamp;
        const seen = new MutationObserver(() => {
          if (!document.querySelector('[data-testid="macro-row"]')) return;
          seen.disconnect();
          settle(t0);
        });
        seen.observe(document.body, { childList: true, subtree: true });
      });
    }
    return click.call(this);
  };
}

const waitForSamples = (page, n) => page.waitForFunction((k) => window.__BENCH__.samples.length >= k, n, { timeout: 60000 });
const takeSamples = (page) => page.evaluate(() => window.__BENCH__.samples.splice(0));

async function openPage(browser, list, viewport = { width: 1100, height: 720 }) {
  const shell = await browser.open({ viewport, loadState: { macros: list, settings: { snapTap: false } } });
  await shell.page.evaluate(instrument);
  return shell;
}

async function select(shell, name) {
  const { page } = shell;
  await page.getByText(name, { exact: true }).click();
  await page.getByTestId('editor').waitFor();
}

/** Keystrokes in a field: alternately one character typed and one taken away, each a change. */
async function keystrokes(shell, field, char) {
  const { page } = shell;
  await field.click();
  await page.keyboard.press('End');
  await page.waitForTimeout(50);
  await takeSamples(page);
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press(i % 2 === 0 ? char : 'Backspace');
    await waitForSamples(page, 1);
    samples.push(...(await takeSamples(page)));
  }
  const result = summarise(samples);
  samples.length = 0;
  return result;
}
const samples = [];

function summarise(list) {
  const pick = (key, q) => {
    const sorted = list.map((s) => s[key]).sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  };
  return { n: list.length, work: pick('work', 0.5), workP95: pick('work', 0.95), frame: pick('frame', 0.5), frameP95: pick('frame', 0.95) };
}

async function typingCase(browser, list, selectName) {
  const shell = await openPage(browser, list);
  await select(shell, selectName);
  const name = await keystrokes(shell, shell.page.getByTestId('name-field'), 'x');
  const delay = await keystrokes(shell, shell.page.getByTestId('delay-field').first(), '5');
  await shell.close();
  return { name, delay };
}

async function selectionCase(browser, stepCount) {
  const list = [loadedMacro('small', 'Small', { actions: steps(5) }), loadedMacro('big', 'Big', { actions: steps(stepCount) })];
  const shell = await openPage(browser, list);
  const { page } = shell;
  const timed = [];
  for (let i = 0; i < SELECTIONS; i++) {
    await select(shell, 'Small');
    await page.waitForTimeout(50);
    await takeSamples(page);
    await page.getByText('Big', { exact: true }).click();
    await waitForSamples(page, 1);
    timed.push(...(await takeSamples(page)).slice(0, 1));
  }
  await shell.close();
  return summarise(timed);
}

async function importCase(browser, count, stepCount) {
  const text = JSON.stringify(macros(count, stepCount, 'i'));
  const timed = [];
  for (let i = 0; i < IMPORTS; i++) {
    const shell = await openPage(browser, []);
    const { page } = shell;
    await page.getByText('Нет сохраненных макросов').waitFor();
    const chooser = page.waitForEvent('filechooser');
    await page.getByTestId('import').click();
    await takeSamples(page);
    await (await chooser).setFiles({ name: 'macros.json', mimeType: 'application/json', buffer: Buffer.from(text) });
    await waitForSamples(page, 1);
    timed.push(...(await takeSamples(page)).slice(0, 1));
    await shell.close();
  }
  return summarise(timed);
}

const browser = await launch();
const results = {};
try {
  if (only('typing')) {
    // Once without counting, so that the figures beside which the others are set are not those of
    // a page whose code has not been compiled yet.
    await typingCase(browser, [loadedMacro('one', 'One', { actions: steps(5) })], 'One');
    const base = await typingCase(browser, [loadedMacro('one', 'One', { actions: steps(5) })], 'One');
    const library = await typingCase(browser, macros(1000, 20), 'Macro 5');
    const long = await typingCase(browser, [loadedMacro('long', 'Long', { actions: steps(10000) })], 'Long');
    results['keystroke in the name field, 1 macro of 5 steps'] = base.name;
    results['keystroke in the name field, 1,000 macros of 20 steps'] = { ...library.name, base: base.name, target: 16 };
    results['keystroke in the name field, 1 macro of 10,000 steps'] = { ...long.name, base: base.name, target: 16 };
    results['keystroke in a delay field, 1 macro of 5 steps'] = base.delay;
    results['keystroke in a delay field, 1,000 macros of 20 steps'] = { ...library.delay, base: base.delay, target: 16 };
    results['keystroke in a delay field, 1 macro of 10,000 steps'] = { ...long.delay, base: base.delay, target: 16 };
  }
  if (only('selecting')) {
    const selectBase = await selectionCase(browser, 5);
    results['selecting a macro of 5 steps'] = selectBase;
    results['selecting a macro of 30,000 steps'] = { ...(await selectionCase(browser, 30000)), base: selectBase, target: 200 };
  }
  if (only('importing')) {
    const importBase = await importCase(browser, 1, 5);
    results['importing 1 macro of 5 steps'] = importBase;
    results['importing 5,000 macros of 20 steps'] = { ...(await importCase(browser, 5000, 20)), base: importBase, target: 1000 };
  }
} finally {
  await browser.close();
}

const ms = (v) => `${v.toFixed(1)} ms`;
let missed = 0;
console.log('median (95th percentile) in ms; "work": the page\'s own work; "frame": to the next drawn frame');
for (const [name, r] of Object.entries(results)) {
  const line = [`${name}:`.padEnd(58), `work ${ms(r.work)} (${ms(r.workP95)})`.padEnd(28), `frame ${ms(r.frame)} (${ms(r.frameP95)})`.padEnd(30)];
  if (r.base) {
    line.push(`x${(r.work / r.base.work).toFixed(1)} work, x${(r.frame / r.base.frame).toFixed(1)} frame beside 5 steps`.padEnd(44));
    // Keystrokes are held to the page's own work, selecting and importing to the drawn frame.
    const figure = r.target === 16 ? r.work : r.frame;
    const met = figure <= r.target;
    if (!met) missed++;
    line.push(`target ${r.target} ms: ${met ? 'met' : 'MISSED'}`);
  }
  console.log(line.join(' '));
}
const out = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results');
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'bench.json'), JSON.stringify(results, null, 2));
console.log(missed === 0 ? 'every target met' : `${missed} target(s) missed`);
process.exitCode = missed === 0 ? 0 : 1;
