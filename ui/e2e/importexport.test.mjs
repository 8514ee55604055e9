import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro, waitUntil } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

const three = [loadedMacro('a', 'A'), loadedMacro('b', 'B'), loadedMacro('c', 'C')];

/** Imports a file through the chooser; resolves with the one message the import shows. */
async function importFile(page, text, name = 'macros.json') {
  const chooser = page.waitForEvent('filechooser');
  await page.getByTestId('import').click();
  const fileChooser = await chooser;
  assert.equal(fileChooser.isMultiple(), false);
  assert.equal(await fileChooser.element().getAttribute('accept'), '.json');
  const messages = [];
  const onDialog = (box) => {
    messages.push(box.message());
    void box.accept();
  };
  page.on('dialog', onDialog);
  await fileChooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  await waitUntil('a message about the import', () => messages.length > 0);
  // A second message would be up before the page draws again.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  page.off('dialog', onDialog);
  assert.equal(messages.length, 1, 'one message per import');
  return messages[0];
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
    assert.equal(await importFile(page, JSON.stringify(foreign)), 'Импортировано макросов: 1.');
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
    // A file that is not JSON adds nothing, saves nothing, and says so.
    const message = await importFile(page, 'not json', 'notes.json');
    assert.match(message, /^Файл «notes\.json» не импортирован: это не JSON \(.+\)\.$/);
    await shell.afterSavePause();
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

    assert.equal(await importFile(page, copied), 'Импортировано макросов: 1.');
    await page.getByTestId('macro-row').nth(1).waitFor();
    const saved = await shell.lastSaved();
    assert.notEqual(saved[1].id, 'k');
    assert.deepEqual({ ...saved[1], id: 'k' }, macros[0]);
    await shell.close();
  });

  test('values the program cannot store are left out, named in one message, and the list still saves', async () => {
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'A')], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('A', { exact: true }).waitFor();
    const file = [
      { name: 'Text trigger', trigger: 'F5', actions: [{ type: 'delay', delayMs: -40 }, { type: 'keyPress', keyCode: 65 }] },
      { name: 'True trigger', trigger: true, actions: [{ type: 'delay', delayMs: 1.5 }] },
      { name: 'Object code', trigger: { code: { vk: 1 } }, actions: [{ type: 'delay', delayMs: {} }, { type: 'delay', ms: 20 }] },
      null,
    ];
    const message = await importFile(page, JSON.stringify(file));
    assert.equal(
      message,
      [
        'Импортировано макросов: 3.',
        '',
        'Не импортировано:',
        '• «Text trigger»: триггер "F5" не прочитан — макрос добавлен без триггера',
        '• «Text trigger», шаг 1: задержка -40 — нужно целое число от 0 до 4294967295 — шаг пропущен',
        '• «True trigger»: триггер true не прочитан — макрос добавлен без триггера',
        '• «True trigger», шаг 1: задержка 1.5 — нужно целое число от 0 до 4294967295 — шаг пропущен',
        '• «Object code»: триггер {"code":{"vk":1}} не прочитан — макрос добавлен без триггера',
        '• «Object code», шаг 1: задержка {} — нужно целое число от 0 до 4294967295 — шаг пропущен',
        '• элемент 4: пустое значение (null) — не макрос',
      ].join('\n'),
    );
    const rows = page.getByTestId('macro-trigger');
    assert.deepEqual(await rows.allInnerTexts(), ['UNBOUND', 'UNBOUND', 'UNBOUND', 'UNBOUND']);
    await page.getByText('Object code').click();
    assert.equal(await page.getByTestId('cycle').textContent(), '20');
    const saved = await shell.lastSaved();
    assert.deepEqual(
      saved.slice(1).map(({ name, trigger, actions }) => ({ name, trigger, actions })),
      [
        { name: 'Text trigger', trigger: null, actions: [{ type: 'keyDown', vk: 65 }] },
        { name: 'True trigger', trigger: null, actions: [] },
        { name: 'Object code', trigger: null, actions: [{ type: 'delay', ms: 20 }] },
      ],
    );
    assert.equal(await page.getByTestId('save-error').count(), 0);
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
