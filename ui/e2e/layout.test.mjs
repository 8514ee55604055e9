// Every screen and overlay at the main window's smallest size, its default size and a larger one:
// nothing clipped, overlapping or scrolling sideways (see layoutCheck.mjs). Each screen is also
// saved as a picture in test-results/screens/layout-<size>-<screen>.png, to be looked at.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro } from './harness.mjs';
import { layoutProblems } from './layoutCheck.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

const SIZES = [
  { width: 960, height: 640 },
  { width: 1100, height: 720 },
  { width: 1600, height: 900 },
];

const STEPS = [
  { type: 'keyDown', vk: 160 },
  { type: 'keyUp', vk: 160 },
  { type: 'delay', ms: 4294967295 },
  { type: 'mouseDown', button: 1 },
  { type: 'delay', ms: 20 },
  { type: 'mouseUp', button: 1 },
];
const MACROS = [
  loadedMacro('a', 'Rapid fire with a name far too long for the library column', {
    trigger: { kind: 'key', code: 160 },
    mode: 'toggle',
    actions: STEPS,
  }),
  loadedMacro('b', 'Second', { trigger: { kind: 'mouse', code: 5 } }),
];

async function check(shell, name, size) {
  const { page } = shell;
  await page.waitForTimeout(350); // transitions settle
  // The picture first: the check scrolls each control into view.
  await shell.screenshot(`layout-${size.width}x${size.height}-${name}`);
  const problems = await page.evaluate(`(${layoutProblems})()`);
  assert.deepEqual(problems, [], `${name} at ${size.width} x ${size.height}`);
}

for (const size of SIZES) {
  describe(`at ${size.width} x ${size.height}`, () => {
    test('the library, the editor and both overlays fit', async () => {
      const shell = await browser.open({ viewport: size, loadState: { macros: MACROS, settings: { snapTap: false } } });
      const { page } = shell;
      await page.getByTestId('macro-row').first().waitFor();
      await check(shell, 'library', size);
      await page.getByTestId('macro-row').first().click();
      await page.getByTestId('action-row').nth(2).hover();
      await check(shell, 'editor', size);
      await page.getByTestId('tools').evaluate((e) => e.scrollTo(0, e.scrollHeight));
      await check(shell, 'editor-tools-scrolled', size);
      await page.getByTestId('tools').evaluate((e) => e.scrollTo(0, 0));

      await page.getByTestId('add-keystroke').click();
      await page.getByTestId('keystroke-overlay').waitFor();
      await check(shell, 'keystroke-overlay', size);
      await page.keyboard.press('Escape');

      await page.getByTestId('trigger-button').click();
      await page.getByTestId('trigger-overlay').waitFor();
      await check(shell, 'trigger-overlay', size);
      await page.keyboard.press('Escape');
      await shell.close();
    });

    test('the sequence column widened as far as it goes leaves the tools column whole', async () => {
      const shell = await browser.open({ viewport: size, loadState: { macros: MACROS, settings: { snapTap: false } } });
      const { page } = shell;
      await page.getByTestId('macro-row').first().click();
      const handle = await page.getByTestId('resize-handle').boundingBox();
      const y = handle.y + 100;
      await page.mouse.move(handle.x + 2, y);
      await page.mouse.down();
      await page.mouse.move(handle.x + 2000, y, { steps: 4 });
      await page.mouse.up();
      await page.getByTestId('action-row').nth(2).hover();
      await check(shell, 'sequence-widest', size);
      // And as narrow as it goes: the largest delay still shows whole.
      const narrow = await page.getByTestId('resize-handle').boundingBox();
      await page.mouse.move(narrow.x + 2, y);
      await page.mouse.down();
      await page.mouse.move(narrow.x - 2000, y, { steps: 4 });
      await page.mouse.up();
      assert.equal(await page.getByTestId('sequence').evaluate((e) => e.getBoundingClientRect().width), 250);
      await page.getByTestId('action-row').nth(2).hover();
      await check(shell, 'sequence-narrowest', size);
      await shell.close();
    });

    test('the features page, the dashboard and the empty library fit', async () => {
      const shell = await browser.open({ viewport: size });
      const { page } = shell;
      await page.getByText('Нет сохраненных макросов').waitFor();
      await check(shell, 'empty', size);
      await page.locator('[data-nav="FEATURES"]').click();
      await check(shell, 'features', size);
      await page.locator('[data-nav="DASHBOARD"]').click();
      await check(shell, 'dashboard', size);
      await shell.close();
    });
  });
}

test('the editor fits at every window width between the smallest and 1600, wherever the tool cards stack', async () => {
  const shell = await browser.open({ viewport: SIZES[0], loadState: { macros: MACROS, settings: { snapTap: false } } });
  const { page } = shell;
  await page.getByTestId('macro-row').first().click();
  const columns = new Set();
  for (let width = 960; width <= 1600; width += 16) {
    await page.setViewportSize({ width, height: 640 });
    const problems = await page.evaluate(`(${layoutProblems})()`);
    assert.deepEqual(problems, [], `editor at ${width} x 640`);
    columns.add(await page.getByTestId('add-keystroke').evaluate((e) => getComputedStyle(e.closest('.grid')).gridTemplateColumns.split(' ').length));
  }
  assert.deepEqual([...columns].sort(), [1, 2], 'the cards stand side by side where there is room, else one under the other');
  await shell.close();
});
