// The page over the Windows shell's transport: window.chrome.webview web messages, with only the
// label and the transport's name injected.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, loadedMacro, waitUntil } from './harness.mjs';

let browser;
before(async () => (browser = await launch()));
after(async () => browser?.close());

describe('the WebView2 transport', () => {
  test('calls go out as numbered JSON text, answers come back by number, events reach the page', async () => {
    const macros = [loadedMacro('a', 'Alpha'), loadedMacro('b', 'Beta')];
    const shell = await browser.open({ transport: 'webview2', loadState: { macros, settings: { snapTap: false } } });
    const { page } = shell;
    await page.getByText('Beta').waitFor();
    assert.deepEqual(await shell.posted(), ['{"id":1,"cmd":"load_state","args":{}}']);

    // Messages that answer nothing the page asked, or are not the shell's, change nothing.
    await shell.deliver({ id: 1, ok: true, answer: '{"macros":[],"settings":{"snapTap":true}}' });
    await shell.deliver({ id: 99, ok: false, error: 'stray' });
    await shell.deliver('plain text');
    await shell.deliver({ event: 'macro-state' });
    await shell.send('macro-state', { id: 'b', running: true });
    await page.getByTestId('macro-row').nth(1).getByTestId('running-dot').waitFor();
    assert.equal(await page.getByText('Alpha').count(), 1);

    // The next call takes the next number and carries its argument object in the message's text.
    await page.getByTestId('gear').click();
    await page.getByTestId('snap-switch').getByRole('switch').click();
    await page.waitForFunction(() => window.chrome.webview.posted.length === 2);
    assert.deepEqual((await shell.posted())[1], '{"id":2,"cmd":"set_snap_tap","args":{"on":true}}');
    assert.deepEqual(shell.errors, []);
    await shell.close();
  });

  test('a refused call rejects with the shell\'s text, which the page reports', async () => {
    const shell = await browser.open({ transport: 'webview2', failures: { set_snap_tap: 'set_snap_tap not allowed' } });
    const { page } = shell;
    await page.getByTestId('gear').click();
    await page.getByTestId('snap-switch').getByRole('switch').click();
    await page.waitForFunction(() => window.__QM_TEST__.calls.length === 2);
    await waitUntil('the refusal reported', () => shell.errors.some((e) => e.includes('set_snap_tap not allowed')));
    assert.ok(shell.errors.some((e) => e.includes('set_snap_tap not allowed')), shell.errors.join('\n'));
    await shell.close();
  });

  test('the HUD reads its label from the prelude and its counts from "cps" messages', async () => {
    const shell = await browser.open({ transport: 'webview2', label: 'hud', viewport: { width: 200, height: 100 } });
    const { page } = shell;
    assert.equal(await page.locator('html').getAttribute('class'), 'hud');
    await shell.send('cps', { l: 12, r: 8 });
    await page.getByText('LMB: 12').waitFor();
    await page.getByText('RMB: 8').waitFor();
    await shell.close();
  });
});
