// What the page tells the user about the stored macros: a save that failed, a stored file that
// could not be read.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

describe('notices about the stored macros', () => {
  test('a failed save stays in view with its error until a retry or a later change saves the list', async () => {
    const shell = await browser.open({
      loadState: { macros: [loadedMacro('a', 'Alpha')], settings: { snapTap: false } },
      // The program's own answer when the data folder cannot be written.
      failures: { save_macros: 'could not save macros.json: permission denied (creating macros.tmp)' },
      viewport: { width: 960, height: 640 },
    });
    const { page } = shell;
    await page.getByText('Alpha').click();
    await page.getByTestId('name-field').fill('Alpha 2');
    const notice = page.getByTestId('save-error');
    await notice.waitFor();
    assert.match(
      await notice.innerText(),
      /Не удалось сохранить макросы: could not save macros\.json: permission denied \(creating macros\.tmp\)\./,
    );
    await shell.screenshot('12-save-error');
    // Further edits while the native side still refuses: the notice stays.
    await page.getByTestId('mode-toggle').click();
    await shell.afterSavePause();
    assert.equal(await notice.count(), 1);

    await page.evaluate(() => delete window.__QM_TEST__.failures.save_macros);
    await page.getByTestId('save-retry').click();
    await notice.waitFor({ state: 'detached' });
    const saves = await shell.callsOf('save_macros');
    assert.deepEqual(saves.at(-1).args.macros, [{ ...loadedMacro('a', 'Alpha 2'), mode: 'toggle' }]);
    await shell.close();
  });

  test('a settings file that was not stored shows in the same notice, and the switch keeps its value', async () => {
    const shell = await browser.open({
      loadState: { macros: [], settings: { snapTap: false } },
      failures: { set_snap_tap: 'could not save settings.json: read-only file system (creating settings.tmp)' },
      viewport: { width: 960, height: 640 },
    });
    const { page } = shell;
    await page.locator('[data-nav="FEATURES"]').click();
    const toggle = page.getByTestId('snap-switch').getByRole('switch');
    await toggle.click();
    const notice = page.getByTestId('save-error');
    await notice.waitFor();
    assert.match(await notice.innerText(), /Не удалось сохранить настройки: could not save settings\.json: read-only file system/);
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    await shell.screenshot('14-settings-save-error');
    await page.evaluate(() => delete window.__QM_TEST__.failures.set_snap_tap);
    await page.getByTestId('save-retry').click();
    await notice.waitFor({ state: 'detached' });
    assert.deepEqual((await shell.callsOf('set_snap_tap')).map((c) => c.args), [{ on: true }, { on: true }]);
    await shell.close();
  });

  test('a stored file that could not even be kept aside is named with the reason nothing is saved', async () => {
    const path = '/home/user/.local/share/com.quenloria.macros/macros.json';
    const shell = await browser.open({
      loadState: { macros: [], settings: { snapTap: false }, keptFile: { path, reason: 'it cannot be read: permission denied (opening)' } },
      viewport: { width: 960, height: 640 },
    });
    const notice = shell.page.getByTestId('kept-file');
    await notice.waitFor();
    assert.ok((await notice.innerText()).includes(path));
    assert.match(await notice.innerText(), /изменения не сохраняются/);
    await shell.screenshot('15-kept-file');
    const box = await shell.page.getByTestId('import').boundingBox();
    assert.ok(box.y + box.height <= shell.page.viewportSize().height, 'the library footer is still inside the window');
    await shell.close();
  });

  test('a stored file that could not be read is named once, with the path of its copy', async () => {
    const path = '/home/user/.local/share/com.quenloria.macros/macros_corrupt.json';
    // At the window's smallest size.
    const shell = await browser.open({
      loadState: { macros: [], settings: { snapTap: false }, corruptCopy: path },
      viewport: { width: 960, height: 640 },
    });
    const { page } = shell;
    const notice = page.getByTestId('corrupt-copy');
    await notice.waitFor();
    assert.match(await notice.innerText(), /Сохранённые макросы не удалось прочитать/);
    assert.ok((await notice.innerText()).includes(path));
    await shell.screenshot('13-corrupt-copy');
    // The notice moves nothing out of the window.
    const box = await page.getByTestId('import').boundingBox();
    const view = page.viewportSize();
    assert.ok(box.y + box.height <= view.height, 'the library footer is still inside the window');
    await page.getByTestId('corrupt-copy-close').click();
    await notice.waitFor({ state: 'detached' });
    // Switching tabs does not bring it back.
    await page.locator('[data-nav="FEATURES"]').click();
    await page.locator('[data-nav="MACROS"]').click();
    assert.equal(await notice.count(), 0);
    await shell.close();
  });
});
