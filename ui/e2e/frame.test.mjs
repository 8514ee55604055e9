import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, launch, loadedMacro, pageState, served, waitUntil } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

describe('the first view and the frame', () => {
  test('starts on MACROS with an empty library, loads once, and draws in the sans stack', async () => {
    const shell = await browser.open();
    const { page } = shell;
    await page.getByText('Нет сохраненных макросов').waitFor();
    await page.getByText('Выберите макрос для настройки').waitFor();
    assert.equal(await page.locator('html').getAttribute('class'), null);
    assert.equal(await page.title(), 'Quenloria Macros');
    // The MACROS item is the active one: its label is white.
    const colour = (label) => page.locator(`[data-nav="${label}"] span`).evaluate((e) => getComputedStyle(e).color);
    assert.equal(await colour('MACROS'), 'rgb(255, 255, 255)');
    assert.notEqual(await colour('DASHBOARD'), 'rgb(255, 255, 255)');
    await shell.screenshot('01-first-view');
    // The header moves the window, except its right group; the body neither selects nor scrolls.
    const regions = await page.evaluate(() => {
      const region = (e) => getComputedStyle(e).getPropertyValue('-webkit-app-region');
      const header = document.querySelector('header');
      return [region(header), region(header.lastElementChild), region(document.querySelector('nav'))];
    });
    assert.deepEqual(regions, ['drag', 'no-drag', 'no-drag']);
    assert.deepEqual(
      await page.evaluate(() => [getComputedStyle(document.body).userSelect, getComputedStyle(document.body).overflow]),
      ['none', 'hidden'],
    );
    // The stop hint is a hint only.
    await page.getByTestId('stop-hint').click();
    assert.equal(await page.getByText('Нет сохраненных макросов').count(), 1);
    // Remounting is not possible from outside, but a second look shows one load and no save.
    await shell.afterSavePause();
    assert.deepEqual((await shell.calls()).map((c) => c.cmd), ['load_state']);
    assert.deepEqual(shell.errors, []);
    // The logo is served and drawn at 24 px.
    const logo = page.getByAltText('Logo');
    assert.deepEqual(await logo.evaluate((e) => [e.naturalWidth, e.getBoundingClientRect().width]), [1024, 24]);
    await shell.close();
  });

  test('rail items and the gear switch tabs; the dashboard shows information only', async () => {
    const macros = [loadedMacro('a', 'Alpha'), loadedMacro('b', 'Beta')];
    const shell = await browser.open({ loadState: { macros, settings: { snapTap: true } } });
    const { page } = shell;
    await page.locator('[data-nav="DASHBOARD"]').click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await shell.send('macro-state', { id: 'b', running: true });
    assert.equal(await page.locator('[data-card="Macros"]').textContent(), '2');
    assert.equal(await page.locator('[data-card="Running"]').textContent(), '1');
    assert.equal(await page.locator('[data-card="Snap-Mouse"]').textContent(), 'ON');
    await shell.screenshot('02-dashboard');
    await page.getByTestId('gear').click();
    await page.getByRole('heading', { name: 'Engine Features' }).waitFor();
    await page.getByTestId('gear').click();
    await page.getByRole('heading', { name: 'Engine Features' }).waitFor();
    await page.locator('[data-nav="MACROS"]').click();
    await page.getByText('Alpha').waitFor();
    assert.deepEqual((await shell.calls()).map((c) => c.cmd), ['load_state']);
    await shell.close();
  });

  test('no context menu opens on right-click anywhere in the frame', async () => {
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'Alpha')], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').click();
    await page.evaluate(() => {
      window.__menus = { prevented: 0, total: 0 };
      window.addEventListener('contextmenu', (e) => {
        window.__menus.total++;
        if (e.defaultPrevented) window.__menus.prevented++;
      });
    });
    for (const target of ['nav', '[data-testid="library"]', '[data-testid="editor"]', 'header', '[data-testid="tools"]']) {
      await page.locator(target).first().click({ button: 'right', position: { x: 5, y: 5 } });
    }
    await page.getByTestId('trigger-button').click();
    // A right click on the capture layer sets the trigger; its menu is suppressed too.
    await page.getByTestId('trigger-overlay').click({ button: 'right', position: { x: 20, y: 20 } });
    const menus = await page.evaluate(() => window.__menus);
    assert.equal(menus.total, 6);
    assert.equal(menus.prevented, 6);
    await shell.close();
  });

  test('the page is self-contained: every file it loads comes from the build', async () => {
    served.length = 0;
    const shell = await browser.open({ label: 'hud' });
    await shell.send('cps', { l: 1, r: 2 });
    await shell.page.getByText('LMB: 1').waitFor();
    await shell.page.evaluate(() => document.fonts.ready);
    assert.ok(served.some((p) => /^\/assets\/index-[\w-]{8}\.js$/.test(p)));
    assert.ok(served.some((p) => /^\/assets\/index-[\w-]{8}\.css$/.test(p)));
    // The HUD's bold Latin text needs only the latin 700 face, as woff2.
    assert.deepEqual(served.filter((p) => p.includes('/inter-')).map((p) => p.replace(/-[\w-]{8}\./, '.')), [
      '/assets/inter-latin-700-normal.woff2',
    ]);
    await shell.close();
  });
});

describe('the HUD page', () => {
  test('shows both counts in the colours of their thresholds, transparent and right-aligned', async () => {
    const shell = await browser.open({ label: 'hud', viewport: { width: 200, height: 100 } });
    const { page } = shell;
    assert.equal(await page.locator('html').getAttribute('class'), 'hud');
    const colours = () =>
      page.evaluate(() =>
        ['hud-l', 'hud-r'].map((id) => getComputedStyle(document.querySelector(`[data-testid="${id}"]`)).color),
      );
    await page.getByText('LMB: 0').waitFor();
    assert.deepEqual(await colours(), ['rgb(100, 255, 100)', 'rgb(100, 255, 100)']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgba(0, 0, 0, 0)');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor), 'rgba(0, 0, 0, 0)');

    await shell.send('cps', { l: 12, r: 8 });
    await page.getByText('LMB: 12').waitFor();
    assert.deepEqual(await colours(), ['rgb(255, 80, 80)', 'rgb(255, 200, 0)']);
    await shell.screenshot('20-hud-12-8');
    await shell.send('cps', { l: 11, r: 7 });
    await page.getByText('RMB: 7').waitFor();
    assert.deepEqual(await colours(), ['rgb(255, 200, 0)', 'rgb(100, 255, 100)']);

    const box = await page.getByTestId('hud-l').evaluate((e) => {
      const range = document.createRange();
      range.selectNodeContents(e);
      const r = range.getBoundingClientRect();
      const b = e.getBoundingClientRect();
      return { right: Math.round(r.right), top: Math.round(b.top) };
    });
    assert.equal(box.right, 184);
    assert.equal(box.top, 18);
    assert.deepEqual((await shell.calls()).map((c) => c.cmd), []);
    await shell.close();
  });

  test('a label that only resembles "hud" shows the main page', async () => {
    const shell = await browser.open({ label: 'HUD' });
    await shell.page.getByText('Нет сохраненных макросов').waitFor();
    assert.equal(await shell.page.locator('html').getAttribute('class'), null);
    await shell.close();
  });
});

describe('the features page', () => {
  test('shows the stored switch value once loaded and sends one "set_snap_tap" per click', async () => {
    const shell = await browser.open({ holdLoad: true, loadState: { macros: [], settings: { snapTap: true } } });
    const { page } = shell;
    await page.locator('[data-nav="FEATURES"]').click();
    const switchEl = page.getByTestId('snap-switch').getByRole('switch');
    assert.equal(await switchEl.getAttribute('aria-checked'), 'false');
    await shell.releaseLoad();
    await page.waitForFunction(() => document.querySelector('[data-testid="snap-switch"] [role=switch]').ariaChecked === 'true');
    await animationsDone(page);
    await shell.screenshot('10-features');
    await switchEl.click();
    assert.equal(await switchEl.getAttribute('aria-checked'), 'false');
    await pageState(page, 'a "set_snap_tap" call', () => window.__QM_TEST__.calls.some((c) => c.cmd === 'set_snap_tap'));
    assert.deepEqual(
      (await shell.callsOf('set_snap_tap')).map((c) => c.args),
      [{ on: false }],
    );
    // The placeholder cards take no clicks.
    const disabled = page.getByTestId('disabled-card').first();
    assert.equal(await disabled.evaluate((e) => getComputedStyle(e).pointerEvents), 'none');
    await page.mouse.click(...(await center(disabled)));
    assert.equal((await shell.calls()).length, 2);
    await shell.close();
  });

  test('the switch keeps its new position when the command fails', async () => {
    const shell = await browser.open({ failures: { set_snap_tap: 'refused' } });
    const { page } = shell;
    await page.getByTestId('gear').click();
    const switchEl = page.getByTestId('snap-switch').getByRole('switch');
    await switchEl.click();
    await waitUntil('the refusal reported', () => shell.errors.some((e) => e.includes('refused')));
    assert.equal(await switchEl.getAttribute('aria-checked'), 'true');
    assert.equal((await shell.callsOf('set_snap_tap')).length, 1);
    await shell.close();
  });
});

async function center(locator) {
  const b = await locator.boundingBox();
  return [b.x + b.width / 2, b.y + b.height / 2];
}

describe('layout', () => {
  test('the frame, the library, the editor and the tools have their sizes', async () => {
    const shell = await browser.open({ loadState: { macros: [loadedMacro('a', 'Alpha')], settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Alpha').click();
    const box = async (selector) => {
      const b = await page.locator(selector).first().boundingBox();
      return [Math.round(b.width), Math.round(b.height)];
    };
    assert.equal((await box('header'))[1], 56);
    assert.equal((await box('nav'))[0], 80);
    assert.deepEqual(await box('[data-nav="MACROS"] > div'), [48, 48]);
    assert.equal((await box('[data-testid="library"]'))[0], 288);
    assert.equal((await box('[data-testid="sequence"]'))[0], 380);
    assert.deepEqual(await box('[data-testid="mouse-drawing"]'), [220, 340]);
    assert.equal((await box('[data-testid="add-keystroke"]'))[1], 128);
    assert.equal((await box('[data-testid="name-field"]'))[0] >= 400, true);
    const nameFont = await page.getByTestId('name-field').evaluate((e) => getComputedStyle(e).fontSize);
    assert.equal(nameFont, '32px');
    const selectionMark = await page.locator('[data-selected="true"] > div').first().boundingBox();
    assert.deepEqual([selectionMark.width, selectionMark.height], [2, 24]);
    await page.getByTestId('gear').click();
    assert.deepEqual(await box('[role="switch"]'), [40, 20]);
    const knob = await page.locator('[data-testid="snap-switch"] [role="switch"] > div').boundingBox();
    const track = await page.locator('[data-testid="snap-switch"] [role="switch"]').boundingBox();
    assert.deepEqual([knob.width, knob.x - track.x, knob.y - track.y], [12, 4, 4]);
    await shell.close();
  });
});
