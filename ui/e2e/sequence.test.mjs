import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro, pageState, screenshotDir } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

/** The rows as the user reads them: "↓ A", "20 ms", ... */
const rows = (page) =>
  page.getByTestId('action-row').evaluateAll((els) =>
    els.map((e) => {
      const field = e.querySelector('input');
      return field ? `${field.value} ms` : e.innerText.replace('✕', '').replace(/^\d+\s*/, '').replace(/\s+/g, ' ').trim();
    }),
  );

async function openWith(actions = [], viewport = undefined) {
  const shell = await browser.open({
    viewport,
    loadState: { macros: [loadedMacro('m', 'Seq', { actions })], settings: { snapTap: false } },
  });
  await shell.page.getByText('Seq').click();
  await shell.page.getByTestId('editor').waitFor();
  return shell;
}

const FIVE = [
  { type: 'keyDown', vk: 65 },
  { type: 'keyUp', vk: 65 },
  { type: 'delay', ms: 20 },
  { type: 'mouseDown', button: 1 },
  { type: 'mouseUp', button: 1 },
];

describe('the tools', () => {
  test('a keystroke, a delay and a left click give five rows and a cycle of 20', async () => {
    const shell = await openWith();
    const { page } = shell;
    assert.equal(await page.getByTestId('no-actions').innerText(), 'No actions.\nUse the tools on the right to add them.');
    await shell.screenshot('06-empty-editor');
    await page.getByTestId('add-keystroke').click();
    await page.getByTestId('keystroke-overlay').waitFor();
    await shell.screenshot('07-keystroke-overlay');
    await page.keyboard.press('KeyA');
    await page.getByTestId('insert-delay').click();
    await page.getByTestId('mouse-left').click();
    assert.deepEqual(await rows(page), ['↓ A', '↑ A', '20 ms', '↓ ЛКМ', '↑ ЛКМ']);
    assert.equal(await page.getByTestId('cycle').textContent(), '20');
    const saved = await shell.lastSaved();
    assert.deepEqual(saved[0].actions, FIVE);
    await shell.screenshot('08-sequence');
    await shell.close();
  });

  test('the mouse drawing appends each of its five buttons', async () => {
    const shell = await openWith();
    const { page } = shell;
    await page.getByTestId('mouse-drawing').scrollIntoViewIfNeeded();
    await page.getByTestId('mouse-drawing').screenshot({ path: `${screenshotDir}/11-mouse-drawing.png` });
    for (const id of ['mouse-left', 'mouse-right', 'mouse-middle', 'mouse-x1', 'mouse-x2']) await page.getByTestId(id).click();
    assert.deepEqual(
      (await shell.lastSaved())[0].actions.filter((a) => a.type === 'mouseDown').map((a) => a.button),
      [1, 2, 3, 4, 5],
    );
    await shell.close();
  });

  test('keystroke recording reads keys through their key value, then their capital, then their code', async () => {
    const shell = await openWith();
    const { page } = shell;
    const cdp = await browser.context.newCDPSession(page);
    const record = async (press) => {
      await page.getByTestId('add-keystroke').click();
      await page.getByTestId('keystroke-overlay').waitFor();
      await press();
      await page.getByTestId('keystroke-overlay').waitFor({ state: 'detached' });
    };
    await record(() => page.keyboard.press('KeyA'));
    await record(() => page.keyboard.press('ShiftLeft'));
    await record(() => page.keyboard.press('ShiftRight'));
    await record(() => page.keyboard.press('Space'));
    await record(() => page.keyboard.press('Tab'));
    // A Cyrillic layout: the key value "ф" has no entry; the physical code "KeyA" has.
    await record(async () => {
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'ф', code: 'KeyA', text: 'ф', windowsVirtualKeyCode: 65 });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'ф', code: 'KeyA', windowsVirtualKeyCode: 65 });
    });
    // Shift held before the overlay opens: "!" has no entry, "Digit1" has.
    await page.keyboard.down('Shift');
    await record(() => page.keyboard.press('Digit1'));
    await page.keyboard.up('Shift');

    const downs = (await shell.lastSaved())[0].actions.filter((a) => a.type === 'keyDown').map((a) => a.vk);
    assert.deepEqual(downs, [65, 160, 161, 32, 9, 65, 49]);
    assert.equal((await rows(page))[2], '↓ LShift', 'row labels keep their own case');
    await shell.close();
  });

  test('keys without an entry leave the overlay open; Escape and the cancel button add nothing', async () => {
    const shell = await openWith();
    const { page } = shell;
    await page.getByTestId('add-keystroke').click();
    for (const key of ['Home', 'End', 'PageUp', 'PageDown', 'MetaLeft', 'NumpadMultiply', 'NumpadAdd']) await page.keyboard.press(key);
    assert.equal(await page.getByTestId('keystroke-overlay').count(), 1);
    await page.getByTestId('keystroke-overlay').click({ position: { x: 10, y: 10 } });
    assert.equal(await page.getByTestId('keystroke-overlay').count(), 1);
    await page.keyboard.press('Escape');
    assert.equal(await page.getByTestId('keystroke-overlay').count(), 0);
    await page.getByTestId('add-keystroke').click();
    await page.getByTestId('keystroke-overlay-cancel').click();
    assert.equal(await page.getByTestId('keystroke-overlay').count(), 0);
    await shell.afterSavePause();
    assert.equal((await shell.callsOf('save_macros')).length, 0);
    await shell.close();
  });
});

describe('delays', () => {
  test('a delay field reads the whole number at its start and holds it within the unsigned range', async () => {
    const shell = await openWith([{ type: 'delay', ms: 20 }]);
    const { page } = shell;
    const field = page.getByTestId('delay-field');
    const cases = [
      ['2.9', 2, '2'],
      ['', 0, '0'],
      ['1e3', 1, '1'],
      ['-5', 0, '0'],
      ['99999999999', 4294967295, '4294967295'],
      ['250', 250, '250'],
    ];
    for (const [typed, stored, shown] of cases) {
      await field.fill(typed);
      assert.equal(await field.inputValue(), shown, `typed ${JSON.stringify(typed)}`);
      assert.equal((await shell.lastSaved())[0].actions[0].ms, stored, `typed ${JSON.stringify(typed)}`);
    }
    // Typed key by key, as a user does.
    await field.fill('');
    await field.pressSequentially('2.9');
    assert.equal((await shell.lastSaved())[0].actions[0].ms, 2);
    assert.equal(await page.getByTestId('cycle').textContent(), '2');
    // No spin arrows.
    const spinRules = await page.evaluate(() =>
      [...document.styleSheets]
        .flatMap((sheet) => [...sheet.cssRules])
        .filter((r) => r.selectorText?.includes('::-webkit-inner-spin-button'))
        .map((r) => r.style.getPropertyValue('-webkit-appearance') || r.style.getPropertyValue('appearance')),
    );
    assert.deepEqual(spinRules, ['none']);
    await shell.close();
  });

  test('the delay tool keeps its value within range and inserting does not change it', async () => {
    const shell = await openWith();
    const { page } = shell;
    const tool = page.getByTestId('delay-tool');
    await tool.fill('75');
    await page.getByTestId('insert-delay').click();
    await page.getByTestId('insert-delay').click();
    assert.equal(await tool.inputValue(), '75');
    await tool.fill('-3');
    assert.equal(await tool.inputValue(), '0');
    await page.getByTestId('insert-delay').click();
    assert.deepEqual((await shell.lastSaved())[0].actions.map((a) => a.ms), [75, 75, 0]);
    assert.equal(await page.getByTestId('cycle').textContent(), '150');
    // The tool's value is the editor's: another macro takes it over.
    await tool.fill('45');
    await page.getByTestId('add-macro').click();
    assert.equal(await tool.inputValue(), '45');
    await page.getByTestId('insert-delay').click();
    assert.deepEqual((await shell.lastSaved())[1].actions, [{ type: 'delay', ms: 45 }]);
    await shell.close();
  });
});

describe('editing the list', () => {
  const labels = async (page) => (await rows(page)).join(' | ');

  test('dragging a row puts it in front of the row it is dropped on, or last on the drop zone', async () => {
    const shell = await openWith(FIVE);
    const { page } = shell;
    const row = (i) => page.getByTestId('action-row').nth(i);
    // Row 1 onto row 4: position 3.
    await row(0).dragTo(row(3));
    assert.equal(await labels(page), '↑ A | 20 ms | ↓ A | ↓ ЛКМ | ↑ ЛКМ');
    // Row 4 onto row 1: first.
    await row(3).dragTo(row(0));
    assert.equal(await labels(page), '↓ ЛКМ | ↑ A | 20 ms | ↓ A | ↑ ЛКМ');
    // Row 2 onto the drop zone: last.
    await row(1).dragTo(page.getByTestId('drop-zone'));
    assert.equal(await labels(page), '↓ ЛКМ | 20 ms | ↓ A | ↑ ЛКМ | ↑ A');
    const saved = await shell.lastSaved();
    assert.deepEqual(saved[0].actions.map((a) => a.type), ['mouseDown', 'delay', 'keyDown', 'mouseUp', 'keyUp']);
    // No highlight is left behind.
    assert.equal(await page.locator('[data-testid="action-row"].border-white').count(), 0);

    // A row dropped onto itself changes nothing and saves nothing.
    const saves = (await shell.callsOf('save_macros')).length;
    await row(2).dragTo(row(2), { targetPosition: { x: 60, y: 10 } });
    await shell.afterSavePause();
    assert.equal((await shell.callsOf('save_macros')).length, saves);
    await shell.close();
  });

  test('a drag released outside a target leaves nothing behind; data dropped from outside changes nothing', async () => {
    const shell = await browser.open({
      loadState: {
        macros: [loadedMacro('m', 'Seq', { actions: FIVE }), loadedMacro('o', 'Other', { actions: FIVE })],
        settings: { snapTap: false },
      },
    });
    const { page } = shell;
    await page.getByText('Seq').click();
    const row = (i) => page.getByTestId('action-row').nth(i);
    const highlighted = () => page.locator('[data-testid="action-row"].border-white, [data-testid="drop-zone"].border-white').count();
    // Over row 3, then released on the tools column, which takes no drop.
    await row(0).hover();
    await page.mouse.down();
    // The first move starts the drag; the ones after it are drag-overs.
    for (const x of [20, 30, 40]) await row(2).hover({ position: { x, y: 8 } });
    assert.equal(await highlighted(), 1, 'the row under the drag is the target');
    await page.getByTestId('mouse-drawing').hover();
    await page.mouse.up();
    assert.equal(await highlighted(), 0, 'no highlight after the drag');

    // Outside data dropped on another macro's row and on the drop zone.
    await page.getByText('Other').click();
    const outside = await page.evaluateHandle(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '0');
      return data;
    });
    for (const target of [row(0), row(3), page.getByTestId('drop-zone')]) {
      await target.dispatchEvent('dragenter', { dataTransfer: outside });
      await target.dispatchEvent('dragover', { dataTransfer: outside });
      assert.equal(await highlighted(), 0, 'outside data shows no target');
      await target.dispatchEvent('drop', { dataTransfer: outside });
    }
    await shell.afterSavePause();
    assert.equal(await labels(page), '↓ A | ↑ A | 20 ms | ↓ ЛКМ | ↑ ЛКМ');
    assert.equal((await shell.callsOf('save_macros')).length, 0, 'nothing was saved');
    await shell.close();
  });

  test('a drag cancelled with Escape leaves no highlight, and the hover look only on the row the pointer then moves over', async () => {
    const shell = await openWith(FIVE);
    const { page } = shell;
    const row = (i) => page.getByTestId('action-row').nth(i);
    // Which rows show their remove button, as the pointer-over look does.
    const looks = () =>
      page.getByTestId('remove-action').evaluateAll((els) => els.map((e) => getComputedStyle(e).opacity).join(' '));
    const highlighted = () => page.locator('[data-testid="action-row"].border-white').count();
    await row(0).hover();
    assert.equal(await looks(), '1 0 0 0 0');
    await page.mouse.down();
    for (const x of [20, 30, 40]) await row(3).hover({ position: { x, y: 8 } });
    assert.equal(await highlighted(), 1);
    await page.keyboard.press('Escape');
    await page.mouse.up();
    assert.equal(await highlighted(), 0, 'no highlight after the drag');
    assert.equal(await looks(), '0 0 0 0 0', 'no row looks hovered before the pointer moves');
    await row(3).hover({ position: { x: 60, y: 10 } });
    assert.equal(await looks(), '0 0 0 1 0');
    await page.waitForTimeout(450);
    assert.equal((await shell.callsOf('save_macros')).length, 0, 'nothing was saved');
    await shell.close();
  });

  test('the resize handle holds the column between 250 and 800 pixels, and within what the window shows', async () => {
    const shell = await openWith(FIVE, { width: 1600, height: 900 });
    const { page } = shell;
    const width = (id = 'sequence') => page.getByTestId(id).evaluate((e) => e.getBoundingClientRect().width);
    assert.equal(await width(), 380);
    const handle = await page.getByTestId('resize-handle').boundingBox();
    const x = handle.x + 2;
    const y = handle.y + 200;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 100, y, { steps: 4 });
    assert.equal(await width(), 480);
    await page.mouse.move(x - 1000, y, { steps: 4 });
    assert.equal(await width(), 250);
    await page.mouse.move(x + 2000, y, { steps: 4 });
    assert.equal(await width(), 800);
    await page.mouse.up();
    await page.mouse.move(x, y, { steps: 2 });
    assert.equal(await width(), 800);
    await shell.screenshot('09-wide-sequence');

    // The window's default size has room for less: the column gives way to the tools column
    // (288 px: the mouse drawing whole), and comes back to its width when the window grows.
    await page.setViewportSize({ width: 1100, height: 720 });
    assert.equal(await width(), 1100 - 80 - 288 - 288);
    assert.equal(await width('tools'), 288);
    await page.setViewportSize({ width: 1600, height: 900 });
    assert.equal(await width(), 800);
    // Dragging in a small window stops where the tools column would be squeezed, however far.
    await page.setViewportSize({ width: 960, height: 640 });
    const small = await page.getByTestId('resize-handle').boundingBox();
    await page.mouse.move(small.x + 2, small.y + 100);
    await page.mouse.down();
    await page.mouse.move(small.x - 30, small.y + 100, { steps: 2 });
    assert.equal(await width(), 960 - 80 - 288 - 288 - 32);
    await page.mouse.move(small.x + 500, small.y + 100, { steps: 2 });
    await page.mouse.up();
    assert.equal(await width(), 960 - 80 - 288 - 288);
    await page.setViewportSize({ width: 1600, height: 900 });
    assert.equal(await width(), 960 - 80 - 288 - 288, 'the width the user dragged to is kept');

    // Another macro keeps the editor's values; leaving the tab resets them.
    await page.getByTestId('add-macro').click();
    assert.equal(await width(), 304);
    await page.locator('[data-nav="FEATURES"]').click();
    await page.locator('[data-nav="MACROS"]').click();
    assert.equal(await width(), 380);
    assert.equal(await page.getByTestId('delay-tool').inputValue(), '20');
    await shell.close();
  });

  test('remove takes one row, shown only while the row is hovered; Clear empties the list at once', async () => {
    const shell = await openWith(FIVE);
    const { page } = shell;
    const remove = page.getByTestId('action-row').nth(2).getByTestId('remove-action');
    assert.equal(await remove.evaluate((e) => getComputedStyle(e).opacity), '0');
    await page.getByTestId('action-row').nth(2).hover();
    await pageState(page, 'the remove button shown', (e) => getComputedStyle(e).opacity === '1', await remove.elementHandle());
    assert.equal(await remove.evaluate((e) => getComputedStyle(e).opacity), '1');
    await remove.click();
    assert.equal(await labels(page), '↓ A | ↑ A | ↓ ЛКМ | ↑ ЛКМ');
    assert.equal(await page.getByTestId('cycle').textContent(), '0');
    await page.getByTestId('clear-actions').click();
    assert.equal(await page.getByTestId('action-row').count(), 0);
    assert.equal(await page.getByTestId('no-actions').count(), 1);
    assert.equal(await page.getByTestId('drop-zone').count(), 1);
    assert.deepEqual((await shell.lastSaved())[0].actions, []);
    await shell.close();
  });

  test('steps without a label show "?", and a type without "Down" shows the release arrow', async () => {
    const shell = await openWith([{ type: 'keyDown' }, { type: 'mouseDown', vk: 0, button: 0 }, { type: 'weird', vk: 65 }]);
    assert.equal(await labels(shell.page), '↓ ? | ↓ ? | ↑ A');
    await shell.close();
  });
});

describe('long lists', () => {
  const many = (n) => Array.from({ length: n }, (_, i) => ({ type: 'delay', ms: i }));

  test('a long sequence keeps only the rows in view in the page; positions and edits follow the scroll', async () => {
    const shell = await openWith(many(3000));
    const { page } = shell;
    assert.ok((await page.getByTestId('action-row').count()) < 60, 'rows out of view are not in the page');
    const list = page.getByTestId('sequence-list');
    await list.evaluate((e) => (e.scrollTop = e.scrollHeight / 2));
    await pageState(page, 'the middle rows in the page', () => Number(document.querySelector('[data-testid="action-position"]')?.textContent) > 1000);
    const positions = await page.getByTestId('action-position').allTextContents();
    const fields = await page.getByTestId('delay-field').evaluateAll((els) => els.map((e) => Number(e.value)));
    assert.ok(positions.length > 5 && positions.length < 60);
    assert.ok(Number(positions[0]) > 1000, `scrolled to the middle, first row in the page is ${positions[0]}`);
    assert.deepEqual(positions.map(Number), fields.map((ms) => ms + 1), 'each row shows its own position and delay');

    // Editing a row in the middle changes that step alone.
    const row = page.getByTestId('action-row').nth(5);
    const index = Number(await row.getByTestId('action-position').textContent()) - 1;
    await row.getByTestId('delay-field').fill('77');
    const saved = (await shell.lastSaved())[0].actions;
    assert.equal(saved.length, 3000);
    assert.equal(saved[index].ms, 77);
    assert.deepEqual(saved.filter((a, i) => a.ms !== i).map((a) => a.ms), [77]);

    // The end of the list scrolls into view with the drop zone below the last row.
    await list.evaluate((e) => (e.scrollTop = e.scrollHeight));
    await pageState(page, 'the last row in the page', () => [...document.querySelectorAll('[data-testid="action-position"]')].at(-1)?.textContent === '3000');
    assert.equal((await page.getByTestId('action-position').allTextContents()).at(-1), '3000');
    const lastRow = await page.getByTestId('action-row').last().boundingBox();
    const zone = await page.getByTestId('drop-zone').boundingBox();
    assert.ok(zone.y >= lastRow.y + lastRow.height, 'the drop zone lies below the last row');
    await shell.close();
  });

  test('a row dragged out of view still drops: the first row onto the drop zone at the end', async () => {
    const shell = await openWith(many(500));
    const { page } = shell;
    const first = await page.getByTestId('action-row').first().boundingBox();
    await page.mouse.move(first.x + 20, first.y + first.height / 2);
    await page.mouse.down();
    await page.mouse.move(first.x + 20, first.y + first.height / 2 + 30, { steps: 3 });
    await page.getByTestId('sequence-list').evaluate((e) => (e.scrollTop = e.scrollHeight));
    await pageState(page, 'the last row in the page', () => [...document.querySelectorAll('[data-testid="action-position"]')].some((e) => e.textContent === '500'));
    // Its row stays in the page, so that the drag keeps its source and that source its events.
    assert.equal(await page.getByTestId('action-position').first().textContent(), '1');
    const zone = await page.getByTestId('drop-zone').boundingBox();
    await page.mouse.move(zone.x + zone.width / 2, zone.y + zone.height / 2, { steps: 3 });
    await page.mouse.up();
    const saved = (await shell.lastSaved())[0].actions.map((a) => a.ms);
    assert.deepEqual(saved.slice(0, 2), [1, 2]);
    assert.equal(saved.at(-1), 0);
    assert.equal(saved.length, 500);
    await shell.close();
  });
});
