import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

const three = [loadedMacro('a', 'A'), loadedMacro('b', 'B'), loadedMacro('c', 'C')];

async function importFile(page, text) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByTestId('import').click();
  const fileChooser = await chooser;
  assert.equal(fileChooser.isMultiple(), false);
  assert.equal(await fileChooser.element().getAttribute('accept'), '.json');
  await fileChooser.setFiles({ name: 'macros.json', mimeType: 'application/json', buffer: Buffer.from(text) });
}

describe('import and export', () => {
  test('an import appends after the list and saves once; the selection stays', async () => {
    const shell = await browser.open({ loadState: { macros: three, settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('B', { exact: true }).click();
    const foreign = [
      {
        name: 'Foreign',
        triggerKey: 61,
        triggerMode: 'TOGGLE',
        actions: [
          { type: 'a.b.KeyPressAction', keyCode: 10 },
          { type: 'DelayAction', delayMs: 25 },
          { type: 'mouseRelease', buttons: 4096 },
        ],
      },
    ];
    await importFile(page, JSON.stringify(foreign));
    await page.getByText('Foreign').waitFor();
    assert.deepEqual(await page.getByTestId('macro-name').allTextContents(), ['A', 'B', 'C', 'Foreign']);
    assert.equal(await page.getByTestId('name-field').inputValue(), 'B');
    const saved = await shell.lastSaved();
    assert.equal((await shell.callsOf('save_macros')).length, 1);
    assert.deepEqual(saved.slice(0, 3), three);
    assert.deepEqual({ ...saved[3], id: 'x' }, {
      id: 'x',
      name: 'Foreign',
      trigger: { kind: 'key', code: 187 },
      mode: 'toggle',
      actions: [
        { type: 'keyDown', vk: 13 },
        { type: 'delay', ms: 25 },
        { type: 'mouseUp', button: 2 },
      ],
    });
    // A file that is not JSON adds nothing and saves nothing.
    await importFile(page, 'not json');
    await page.waitForTimeout(450);
    assert.equal((await shell.callsOf('save_macros')).length, 1);
    await shell.close();
  });

  test('an export copies the list as indented JSON and says so; importing it back gives copies with fresh ids', async () => {
    const macros = [
      loadedMacro('k', 'Клик', {
        trigger: { kind: 'mouse', code: 5 },
        mode: 'toggle',
        actions: [{ type: 'keyDown', vk: 65 }, { type: 'delay', ms: 20 }, { type: 'mouseUp', button: 2 }],
      }),
    ];
    const shell = await browser.open({ loadState: { macros, settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Клик').waitFor();
    const messages = [];
    page.once('dialog', (box) => {
      messages.push(box.message());
      void box.accept();
    });
    await page.getByTestId('export').click();
    assert.deepEqual(messages, ['Макросы скопированы в буфер обмена!']);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, JSON.stringify(macros, null, 2));

    await importFile(page, copied);
    await page.getByTestId('macro-row').nth(1).waitFor();
    const saved = await shell.lastSaved();
    assert.notEqual(saved[1].id, 'k');
    assert.deepEqual({ ...saved[1], id: 'k' }, macros[0]);
    await shell.close();
  });

  test('exporting an empty list copies "[]"', async () => {
    const shell = await browser.open();
    const { page } = shell;
    page.once('dialog', (d) => d.accept());
    await page.getByTestId('export').click();
    await page.waitForFunction(async () => (await navigator.clipboard.readText()) === '[]');
    await shell.close();
  });
});
