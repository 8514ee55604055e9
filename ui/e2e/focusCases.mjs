// The keyboard and the mouse as a quick user works them: overlays keep the keyboard, clicks leave
// no button to be fired again, and keys typed just before a click are neither lost nor reordered.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro, waitUntil } from './harness.mjs';

let browser;
let viewport;

const two = { macros: [loadedMacro('a', 'Alpha'), loadedMacro('b', 'Beta')], settings: { snapTap: false } };

async function openAlpha(loadState = two) {
  const shell = await browser.open({ loadState, viewport });
  await shell.page.getByText('Alpha').click();
  await shell.page.getByTestId('editor').waitFor();
  return shell;
}

const overlayCount = (page, id) => page.getByTestId(id).count();
const focused = (page) => page.evaluate(() => document.activeElement?.dataset.testid ?? document.activeElement?.tagName);

// The fields a user may be typing in when an overlay is opened, and what each holds at first.
const FIELDS = [
  { field: 'the name field', locator: (page) => page.getByTestId('name-field'), value: 'Alpha' },
  { field: "a step's delay field", locator: (page) => page.getByTestId('delay-field'), value: '20' },
  { field: 'the delay tool', locator: (page) => page.getByTestId('delay-tool'), value: '20' },
];
// The two overlays: what opens each, what a typed text leaves in the macro.
const OVERLAYS = [
  {
    overlay: 'trigger-overlay',
    opener: 'trigger-button',
    typed: 'abc',
    check: (macro) => assert.deepEqual(macro.trigger, { kind: 'key', code: 65 }),
  },
  {
    overlay: 'keystroke-overlay',
    opener: 'add-keystroke',
    typed: '12',
    check: (macro) =>
      assert.deepEqual(
        macro.actions.map((a) => [a.type, a.ms ?? a.vk]),
        [['delay', 20], ['keyDown', 49], ['keyUp', 49]],
      ),
  },
];
const withDelay = {
  macros: [loadedMacro('a', 'Alpha', { actions: [{ type: 'delay', ms: 20 }] }), loadedMacro('b', 'Beta')],
  settings: { snapTap: false },
};

// Input with the time stamps a platform gives it, through the browser's own input path: a key can
// be dated before a click that reaches the page ahead of it, as a web view does with queued keys.
async function rawInput(browserContext, page) {
  const cdp = await browserContext.newCDPSession(page);
  const key = async (char, at) => {
    const digit = /[0-9]/.test(char);
    const code = char === ' ' ? 'Space' : digit ? `Digit${char}` : `Key${char.toUpperCase()}`;
    const modifiers = /[A-Z]/.test(char) ? 8 : 0;
    const vk = char === ' ' ? 32 : char.toUpperCase().charCodeAt(0);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: char, code, text: char, modifiers, windowsVirtualKeyCode: vk, timestamp: at });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: char, code, modifiers, windowsVirtualKeyCode: vk, timestamp: at + 0.005 });
  };
  const click = async (locator, at) => {
    const b = await locator.boundingBox();
    const [x, y] = [b.x + b.width / 2, b.y + b.height / 2];
    await cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1, timestamp: at });
    await cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1, timestamp: at + 0.01 });
  };
  return { cdp, key, click };
}

/** The cases, in a window of the given size (one file per size keeps each file's run short). */
export function focusTests(size) {
  before(async () => {
    viewport = size;
    browser = await launch();
  });
  after(async () => browser?.close());

  describe('an open overlay keeps the keyboard', () => {
    for (const { overlay, opener, typed, check } of OVERLAYS) {
      for (const { field, locator, value } of FIELDS) {
        test(`"${typed}" typed into the ${overlay} opened from ${field}: the overlay takes the first key, no field changes`, async () => {
          const shell = await openAlpha(withDelay);
          const { page } = shell;
          await locator(page).click();
          assert.equal(await focused(page), await locator(page).getAttribute('data-testid'));
          await page.getByTestId(opener).click();
          await page.getByTestId(overlay).waitFor();
          assert.equal(await focused(page), overlay, 'the overlay has the focus');
          await page.keyboard.type(typed);
          assert.equal(await overlayCount(page, overlay), 0);
          assert.equal(await locator(page).inputValue(), value, `${field} kept its text`);
          assert.equal(await page.getByTestId('name-field').inputValue(), 'Alpha');
          assert.equal(await page.getByTestId('delay-tool').inputValue(), '20');
          assert.equal(await focused(page), 'BODY', 'no field has the focus after the overlay');
          const [macro] = await shell.lastSaved();
          assert.equal(macro.name, 'Alpha');
          check(macro);
          await shell.close();
        });
      }
    }

    test('after a click on the gear or the header, keys still reach the trigger capture', async () => {
      const shell = await openAlpha();
      const { page } = shell;
      await page.getByTestId('trigger-button').click();
      await page.getByTestId('gear').click();
      await page.getByTestId('features').waitFor();
      await page.keyboard.press('Escape');
      assert.equal(await overlayCount(page, 'trigger-overlay'), 0, 'Escape closes it after a click on the gear');

      await page.locator('[data-nav="MACROS"]').click();
      await page.getByText('Alpha').click();
      await page.getByTestId('trigger-button').click();
      await page.getByAltText('Logo').click();
      await page.getByText('Macro Engine').click();
      await page.keyboard.press('F5');
      assert.equal(await overlayCount(page, 'trigger-overlay'), 0);
      assert.equal(await page.getByTestId('trigger-button').innerText(), 'F5');
      assert.deepEqual((await shell.lastSaved())[0].trigger, { kind: 'key', code: 116 });
      await shell.close();
    });

    test('after a click in the library or in the name field, keys still reach the keystroke overlay', async () => {
      const shell = await openAlpha();
      const { page } = shell;
      await page.getByTestId('add-keystroke').click();
      await page.getByText('Beta').click();
      await page.keyboard.press('KeyA');
      assert.equal(await overlayCount(page, 'keystroke-overlay'), 0);

      await page.getByTestId('add-keystroke').click();
      await page.getByTestId('name-field').click();
      await page.keyboard.press('KeyX');
      assert.equal(await overlayCount(page, 'keystroke-overlay'), 0);
      assert.equal(await page.getByTestId('name-field').inputValue(), 'Beta', 'the key went to the overlay, not the field');
      const saved = await shell.lastSaved();
      assert.deepEqual(saved[0].actions, []);
      assert.deepEqual(saved[1].actions.map((a) => a.vk), [65, 65, 88, 88]);
      await shell.close();
    });

    test('a key held in the keystroke overlay is recorded once, and neither it nor its repeats reach the field', async () => {
      const shell = await openAlpha();
      const { page } = shell;
      const { cdp } = await rawInput(browser.context, page);
      await page.getByTestId('name-field').click();
      await page.getByTestId('add-keystroke').click();
      const a = { key: 'a', code: 'KeyA', text: 'a', windowsVirtualKeyCode: 65 };
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...a });
      for (let i = 0; i < 3; i++) await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...a, autoRepeat: true });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...a });
      assert.equal(await page.getByTestId('name-field').inputValue(), 'Alpha');
      assert.deepEqual((await shell.lastSaved())[0].actions, [{ type: 'keyDown', vk: 65 }, { type: 'keyUp', vk: 65 }]);
      await shell.close();
    });
  });

  describe('clicks', () => {
    test('a double click on the trigger button opens the capture and makes no trigger of its second press', async () => {
      const shell = await openAlpha();
      const { page } = shell;
      await page.getByTestId('trigger-button').dblclick();
      await page.getByTestId('trigger-overlay').waitFor();
      await shell.afterSavePause();
      assert.equal(await overlayCount(page, 'trigger-overlay'), 1);
      assert.equal((await shell.callsOf('save_macros')).length, 0);
      // A press of its own is a trigger.
      await page.mouse.click(700, 500);
      assert.equal(await overlayCount(page, 'trigger-overlay'), 0);
      assert.deepEqual((await shell.lastSaved())[0].trigger, { kind: 'mouse', code: 1 });
      await shell.close();
    });

    test('a clicked button keeps no focus: Enter and Space after it fire nothing', async () => {
      const shell = await openAlpha();
      const { page } = shell;
      await page.getByTestId('delay-tool').fill('30');
      const buttons = ['add-macro', 'insert-delay', 'mode-toggle', 'mode-hold', 'insert-delay'];
      for (const id of buttons) {
        await page.getByTestId(id).click();
        assert.notEqual(await page.evaluate(() => document.activeElement?.tagName), 'BUTTON', `${id} took the focus`);
        await page.keyboard.press('Enter');
        await page.keyboard.press('Space');
      }
      assert.deepEqual(await page.getByTestId('macro-name').allTextContents(), ['Alpha', 'Beta', 'Новый макрос']);
      const saved = await shell.lastSaved();
      assert.deepEqual(saved[2].actions, [{ type: 'delay', ms: 30 }, { type: 'delay', ms: 30 }]);
      assert.equal(saved[2].mode, 'hold');
      await shell.close();
    });
  });

  describe('keys typed just before a click', () => {
    // The web view delivered the click ahead of the last keys typed before it.
    for (const [typed, late, remounted] of [
      ['Hold', ' Z', false],
      ['abcdef', 'ghijkl', false],
      // An editor shown again listens to the keys after the layers do.
      ['abcdef', 'ghijkl', true],
    ]) {
      test(`"${typed}" typed, a click on the trigger button, then "${late}" typed before it: the name holds all of it${remounted ? ' (editor shown again)' : ''}`, async () => {
        const shell = await openAlpha();
        const { page } = shell;
        if (remounted) {
          await page.getByTestId('trigger-button').click();
          await page.keyboard.press('Escape');
          await page.locator('[data-nav="FEATURES"]').click();
          await page.locator('[data-nav="MACROS"]').click();
          await page.getByText('Alpha').click();
        }
        const { key, click } = await rawInput(browser.context, page);
        const field = page.getByTestId('name-field');
        await field.fill('');
        await field.pressSequentially(typed);
        const clickAt = Date.now() / 1000;
        await click(page.getByTestId('trigger-button'), clickAt);
        await page.getByTestId('trigger-overlay').waitFor();
        for (const [i, char] of [...late].entries()) await key(char, clickAt - 0.2 + i * 0.03);
        assert.equal(await field.inputValue(), typed + late);
        assert.equal(await overlayCount(page, 'trigger-overlay'), 1, 'the late keys are not the trigger');
        // The next key is.
        await page.keyboard.press('F6');
        assert.equal(await overlayCount(page, 'trigger-overlay'), 0);
        const saved = await shell.lastSaved();
        assert.equal(saved[0].name, typed + late);
        assert.deepEqual(saved[0].trigger, { kind: 'key', code: 117 });
        await shell.close();
      });
    }

    test('a digit typed into the delay tool before the click that opens the keystroke overlay goes to the tool', async () => {
      const shell = await openAlpha();
      const { page } = shell;
      const { key, click } = await rawInput(browser.context, page);
      const tool = page.getByTestId('delay-tool');
      await tool.fill('4');
      await page.waitForTimeout(200);
      const clickAt = Date.now() / 1000;
      await click(page.getByTestId('add-keystroke'), clickAt);
      await page.getByTestId('keystroke-overlay').waitFor();
      await key('5', clickAt - 0.1);
      assert.equal(await tool.inputValue(), '45');
      assert.equal(await overlayCount(page, 'keystroke-overlay'), 1, 'the late key is not recorded');
      assert.equal(await focused(page), 'keystroke-overlay', 'the overlay has the focus back');
      await key('7', Date.now() / 1000);
      assert.equal(await overlayCount(page, 'keystroke-overlay'), 0);
      assert.equal(await tool.inputValue(), '45');
      await page.getByTestId('insert-delay').click();
      const saved = await shell.lastSaved();
      assert.deepEqual(saved[0].actions, [{ type: 'keyDown', vk: 55 }, { type: 'keyUp', vk: 55 }, { type: 'delay', ms: 45 }]);
      await shell.close();
    });

    for (const [what, target, names] of [
      ['"+"', (page) => page.getByTestId('add-macro'), ['Alpha 2xy', 'Beta', 'Новый макрос']],
      ['another macro', (page) => page.getByText('Beta'), ['Alpha 2xy', 'Beta']],
    ]) {
      test(`keys typed before a click on ${what} go to the name they were typed into`, async () => {
        const shell = await openAlpha();
        const { page } = shell;
        const { key, click } = await rawInput(browser.context, page);
        const field = page.getByTestId('name-field');
        await field.click();
        await page.keyboard.press('End');
        await field.pressSequentially(' 2');
        // The late keys are stamped 100 ms before the click: the field must have had the focus by
        // then, however quickly the steps above ran.
        const typedBy = Date.now() / 1000;
        await waitUntil('100 ms since the typing', () => Date.now() / 1000 >= typedBy + 0.1);
        const clickAt = Date.now() / 1000;
        await click(target(page), clickAt);
        await page.waitForFunction((name) => document.querySelector('[data-testid="name-field"]')?.value === name, names.at(-1));
        for (const [i, char] of [...'xy'].entries()) await key(char, clickAt - 0.1 + i * 0.03);
        assert.equal(await field.inputValue(), names.at(-1));
        const saved = await shell.lastSaved();
        assert.deepEqual(saved.map((m) => m.name), names);
        await shell.close();
      });
    }
  });
}
