import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

const rowNames = (page) => page.getByTestId('macro-name').allTextContents();
const rowTriggers = (page) => page.getByTestId('macro-trigger').allInnerTexts();

describe('the library and the editor', () => {
  test('adding selects the new macro and saves it; rename shows at once and saves after the pause', async () => {
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'Alpha')], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').waitFor();
    assert.equal(await page.getByTestId('placeholder').count(), 1);
    await page.getByTestId('add-macro').click();
    assert.deepEqual(await rowNames(page), ['Alpha', 'Новый макрос']);
    assert.deepEqual(await rowTriggers(page), ['UNBOUND', 'UNBOUND']);
    assert.equal(await page.getByTestId('macro-row').nth(1).getAttribute('data-selected'), 'true');
    assert.equal(await page.getByTestId('trigger-button').innerText(), 'UNASSIGNED');
    assert.equal(await page.getByTestId('clear-trigger').count(), 0);
    assert.equal(await page.getByTestId('cycle').textContent(), '0');
    await shell.screenshot('03-new-macro');

    const saved = await shell.lastSaved();
    assert.equal(saved.length, 2);
    assert.deepEqual(Object.keys(saved[1]), ['id', 'name', 'trigger', 'mode', 'actions']);
    assert.deepEqual({ ...saved[1], id: undefined }, { id: undefined, name: 'Новый макрос', trigger: null, mode: 'hold', actions: [] });

    const field = page.getByTestId('name-field');
    await field.fill('');
    assert.equal(await field.getAttribute('placeholder'), 'Macro Name');
    await field.pressSequentially('Rapid fire', { delay: 20 });
    // The row follows with the next frame.
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="macro-name"]')].map((e) => e.textContent).join('|') === 'Alpha|Rapid fire',
      null,
      { timeout: 2000 },
    );
    const before = (await shell.callsOf('save_macros')).length;
    const afterRename = await shell.lastSaved();
    assert.equal((await shell.callsOf('save_macros')).length, before + 1, 'one save for the whole burst');
    assert.equal(afterRename[1].name, 'Rapid fire');

    // Mode buttons.
    await page.getByTestId('mode-toggle').click();
    assert.equal(await page.getByTestId('mode-toggle').getAttribute('data-active'), 'true');
    assert.equal((await shell.lastSaved())[1].mode, 'toggle');
    await page.getByTestId('mode-hold').click();
    assert.equal((await shell.lastSaved())[1].mode, 'hold');

    // Selecting another macro, then deleting it.
    await page.getByText('Alpha').click();
    assert.equal(await page.getByTestId('name-field').inputValue(), 'Alpha');
    await page.getByTestId('delete-macro').click();
    assert.deepEqual(await rowNames(page), ['Rapid fire']);
    assert.equal(await page.getByTestId('placeholder').count(), 1);
    assert.deepEqual((await shell.lastSaved()).map((m) => m.name), ['Rapid fire']);
    await shell.close();
  });

  test('a mode other than toggle or hold dims both buttons; long names end in an ellipsis', async () => {
    const long = 'A very long macro name that does not fit into the library column at all';
    const shell = await browser.open({
      loadState: { macros: [loadedMacro('a', long, { mode: 'turbo' })], settings: { snapTap: false } },
    });
    const { page } = shell;
    await page.getByTestId('macro-row').click();
    assert.equal(await page.getByTestId('mode-toggle').getAttribute('data-active'), 'false');
    assert.equal(await page.getByTestId('mode-hold').getAttribute('data-active'), 'false');
    const name = page.getByTestId('macro-name');
    assert.ok(await name.evaluate((e) => e.scrollWidth > e.clientWidth && getComputedStyle(e).textOverflow === 'ellipsis'));
    await shell.close();
  });

  test('trigger labels in the list are shown in capitals', async () => {
    const triggers = [
      { kind: 'key', code: 27 },
      { kind: 'key', code: 160 },
      { kind: 'key', code: 255 },
      { kind: 'mouse', code: 1 },
      { kind: 'mouse', code: 7 },
    ];
    const macros = triggers.map((trigger, i) => loadedMacro(`m${i}`, `M${i}`, { trigger }));
    const shell = await browser.open({ loadState: { macros, settings: { snapTap: false } } });
    await shell.page.getByText('M4').waitFor();
    assert.deepEqual(await rowTriggers(shell.page), ['ESC', 'LSHIFT', 'VK_FF', 'ЛКМ', 'M7']);
    await shell.close();
  });

  test('the running dot follows "macro-state", also for a macro that is not selected', async () => {
    const macros = [loadedMacro('a', 'Alpha'), loadedMacro('b', 'Beta')];
    const shell = await browser.open({ loadState: { macros, settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').click();
    assert.equal(await page.getByTestId('running-dot').count(), 0);
    await shell.send('macro-state', { id: 'b', running: true });
    const dot = page.getByTestId('macro-row').nth(1).getByTestId('running-dot');
    await dot.waitFor();
    const style = await dot.evaluate((e) => {
      const s = getComputedStyle(e);
      return { w: e.getBoundingClientRect().width, anim: s.animationName, duration: s.animationDuration, shadow: s.boxShadow };
    });
    assert.equal(style.w, 6);
    assert.equal(style.anim, 'pulse');
    assert.equal(style.duration, '2s');
    assert.match(style.shadow, /rgb\(34, 197, 94\) 0px 0px 8px/);
    await shell.screenshot('04-running-dot');
    await shell.send('macro-state', { id: 'b', running: false });
    await dot.waitFor({ state: 'detached' });
    await shell.afterSavePause();
    assert.equal((await shell.callsOf('save_macros')).length, 0);
    await shell.close();
  });
});

describe('trigger capture', () => {
  async function openCapture(shell) {
    await shell.page.getByTestId('trigger-button').click();
    await shell.page.getByTestId('trigger-overlay').waitFor();
  }

  test('a key press sets a key trigger; the labels follow; clearing brings UNASSIGNED back', async () => {
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'Alpha')], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').click();
    await openCapture(shell);
    await shell.screenshot('05-trigger-capture');
    // Keys without an entry leave the overlay open.
    for (const key of ['Home', 'PageUp', 'End']) await page.keyboard.press(key);
    assert.equal(await page.getByTestId('trigger-overlay').count(), 1);
    await page.keyboard.press('F5');
    assert.equal(await page.getByTestId('trigger-overlay').count(), 0);
    assert.equal(await page.getByTestId('trigger-button').innerText(), 'F5');
    assert.deepEqual(await rowTriggers(page), ['F5']);
    assert.deepEqual((await shell.lastSaved())[0].trigger, { kind: 'key', code: 116 });

    await openCapture(shell);
    await page.keyboard.press('ShiftLeft');
    assert.equal(await page.getByTestId('trigger-button').innerText(), 'LSHIFT');
    await page.getByTestId('clear-trigger').click();
    assert.equal(await page.getByTestId('trigger-button').innerText(), 'UNASSIGNED');
    assert.equal((await shell.lastSaved())[0].trigger, null);
    assert.equal((await shell.callsOf('begin_capture')).length, 0);
    await shell.close();
  });

  test('each mouse button sets its mouse trigger, and no context menu opens', async () => {
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'Alpha')], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').click();
    const cdp = await browser.context.newCDPSession(page);
    const pressAt = async (button) => {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await cdp.send('Input.dispatchMouseEvent', { type, x: 700, y: 700, button, clickCount: 1 });
      }
    };
    const cases = [
      ['left', 1, 'ЛКМ'],
      ['right', 2, 'ПКМ'],
      ['middle', 3, 'СКМ'],
      ['back', 4, 'X1'],
      ['forward', 5, 'X2'],
    ];
    for (const [button, code, label] of cases) {
      await openCapture(shell);
      await pressAt(button);
      await page.getByTestId('trigger-overlay').waitFor({ state: 'detached' });
      assert.equal(await page.getByTestId('trigger-button').innerText(), label);
      assert.deepEqual((await shell.lastSaved())[0].trigger, { kind: 'mouse', code });
    }
    assert.equal(page.url().endsWith('/index.html'), true, 'back and forward do not navigate');
    await shell.close();
  });

  test('Escape and the cancel button close it and leave the trigger; it takes the focus at once', async () => {
    const trigger = { kind: 'key', code: 65 };
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'Alpha', { trigger })], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').click();
    await openCapture(shell);
    await page.keyboard.press('Escape');
    assert.equal(await page.getByTestId('trigger-overlay').count(), 0);
    await openCapture(shell);
    await page.getByTestId('trigger-overlay-cancel').click();
    assert.equal(await page.getByTestId('trigger-overlay').count(), 0);
    await openCapture(shell);
    await page.getByTestId('trigger-overlay-cancel').click({ button: 'right' });
    assert.equal(await page.getByTestId('trigger-overlay').count(), 1, 'a right press on the button is no trigger');
    await page.keyboard.press('Escape');
    await shell.afterSavePause();
    assert.equal((await shell.callsOf('save_macros')).length, 0);
    assert.equal(await page.getByTestId('trigger-button').innerText(), 'A');

    // The overlay belongs to the frame: it stays open across a tab change by the gear button.
    await openCapture(shell);
    await page.getByTestId('gear').click();
    await page.getByTestId('features').waitFor();
    assert.equal(await page.getByTestId('trigger-overlay').count(), 1);
    await page.mouse.click(700, 500, { button: 'middle' });
    assert.deepEqual((await shell.lastSaved())[0].trigger, { kind: 'mouse', code: 3 });
    await shell.close();
  });
});

describe('a long library', () => {
  test('keeps only the rows in view in the page; a row far down selects, renames and shows its dot', async () => {
    const macros = Array.from({ length: 2000 }, (_, i) => loadedMacro(`m${i}`, `Macro ${i}`));
    const shell = await browser.open({ loadState: { macros, settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Macro 0', { exact: true }).waitFor();
    assert.ok((await page.getByTestId('macro-row').count()) < 40, 'rows out of view are not in the page');
    await page.getByTestId('library-list').evaluate((e) => (e.scrollTop = e.scrollHeight));
    const last = page.getByText('Macro 1999', { exact: true });
    await last.waitFor();
    await shell.send('macro-state', { id: 'm1999', running: true });
    await last.click();
    assert.equal(await page.getByTestId('name-field').inputValue(), 'Macro 1999');
    await page.getByTestId('name-field').fill('Last one');
    // The row takes the name with the next frame, and a frame can be late on a busy machine.
    const row = page.locator('[data-testid="macro-row"][data-selected="true"]');
    await row.getByTestId('macro-name').filter({ hasText: /^Last one$/ }).waitFor({ timeout: 5000 });
    await row.getByTestId('running-dot').waitFor({ timeout: 5000 });
    assert.equal(await row.getByTestId('running-dot').count(), 1);
    const saved = await shell.lastSaved((list) => list[1999]?.name === 'Last one');
    assert.equal(saved.length, 2000);
    assert.deepEqual([saved[1998].name, saved[1999].name], ['Macro 1998', 'Last one']);
    await shell.close();
  });
});
