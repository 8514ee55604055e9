// Every screen and overlay at one window size: nothing clipped, overlapping or scrolling sideways
// (see layoutCheck.mjs). Each screen is also saved as a picture in
// test-results/screens/layout-<size>-<screen>.png, to be looked at. One file per size runs this.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, launch, loadedMacro } from './harness.mjs';
import { layoutProblems } from './layoutCheck.mjs';

const STEPS = [
  { type: 'keyDown', vk: 160 },
  { type: 'keyUp', vk: 160 },
  { type: 'delay', ms: 4294967295 },
  { type: 'mouseDown', button: 1 },
  { type: 'delay', ms: 20 },
  { type: 'mouseUp', button: 1 },
];
export const MACROS = [
  loadedMacro('a', 'Rapid fire with a name far too long for the library column', {
    trigger: { kind: 'key', code: 160 },
    mode: 'toggle',
    actions: STEPS,
  }),
  loadedMacro('b', 'Second', { trigger: { kind: 'mouse', code: 5 } }),
];

/** The problems the check finds on the page as it is now. */
export const problemsOf = (page) => page.evaluate(`(${layoutProblems})()`);

async function check(shell, name, size) {
  const { page } = shell;
  await animationsDone(page);
  // The picture first: the check scrolls each control into view.
  await shell.screenshot(`layout-${size.width}x${size.height}-${name}`);
  assert.deepEqual(await problemsOf(page), [], `${name} at ${size.width} x ${size.height}`);
}

/** The browser the tests of one file share. */
export function sharedBrowser() {
  const holder = {};
  before(async () => (holder.browser = await launch()));
  after(async () => holder.browser?.close());
  return holder;
}

export function describeScreensAt(size, holder) {
  describe(`at ${size.width} x ${size.height}`, () => {
    test('the library, the editor and both overlays fit', async () => {
      const shell = await holder.browser.open({ viewport: size, loadState: { macros: MACROS, settings: { snapTap: false } } });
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
      const shell = await holder.browser.open({ viewport: size, loadState: { macros: MACROS, settings: { snapTap: false } } });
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

    test('the name field takes the row up to the delete button: a name that fits there shows whole', async () => {
      const shell = await holder.browser.open({ viewport: size, loadState: { macros: MACROS, settings: { snapTap: false } } });
      const { page } = shell;
      await page.getByTestId('macro-row').nth(1).click();
      const field = page.getByTestId('name-field');
      const [box, trash] = [await field.boundingBox(), await page.getByTestId('delete-macro').boundingBox()];
      assert.ok(Math.abs(trash.x - 16 - (box.x + box.width)) <= 1, `the field ends at ${box.x + box.width}, the delete button starts at ${trash.x}`);
      // The longest start of a long name that the field's own font draws narrower than the field.
      const name = await field.evaluate((input) => {
        const context = document.createElement('canvas').getContext('2d');
        context.font = getComputedStyle(input).font;
        const words = 'Rapid fire of the left button while the right one is held down for aiming'.split(' ');
        let fits = words[0];
        for (const word of words.slice(1)) {
          if (context.measureText(`${fits} ${word}`).width > input.clientWidth - 8) break;
          fits = `${fits} ${word}`;
        }
        return fits;
      });
      await field.fill(name);
      await field.evaluate((input) => input.blur());
      const widths = await field.evaluate((input) => [input.scrollWidth, input.clientWidth]);
      assert.ok(widths[0] <= widths[1], `"${name}" is cut: ${widths.join(' > ')}`);
      assert.ok(widths[1] > 400, 'wider than its least width');
      await shell.screenshot(`layout-${size.width}x${size.height}-long-name`);
      await shell.close();
    });

    test('the features page, the dashboard and the empty library fit', async () => {
      const shell = await holder.browser.open({ viewport: size });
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
