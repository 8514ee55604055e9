// The main window at its smallest size, and the editor at every width from there to 1600.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { describeScreensAt, MACROS, problemsOf, sharedBrowser } from './layoutScreens.mjs';

const holder = sharedBrowser();
describeScreensAt({ width: 960, height: 640 }, holder);

test('the editor fits at every window width between the smallest and 1600, wherever the tool cards stack', async () => {
  const shell = await holder.browser.open({ viewport: { width: 960, height: 640 }, loadState: { macros: MACROS, settings: { snapTap: false } } });
  const { page } = shell;
  await page.getByTestId('macro-row').first().click();
  const columns = new Set();
  for (let width = 960; width <= 1600; width += 32) {
    await page.setViewportSize({ width, height: 640 });
    assert.deepEqual(await problemsOf(page), [], `editor at ${width} x 640`);
    columns.add(await page.getByTestId('add-keystroke').evaluate((e) => getComputedStyle(e.closest('.grid')).gridTemplateColumns.split(' ').length));
  }
  assert.deepEqual([...columns].sort(), [1, 2], 'the cards stand side by side where there is room, else one under the other');
  await shell.close();
});
