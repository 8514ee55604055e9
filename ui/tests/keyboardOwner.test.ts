import { describe, expect, it, vi } from 'vitest';
import { claimKeyboard, keyboardClaimedAt } from '../src/components/keyboardOwner';

/** A key event as the web view delivers it: stamped with the time the key was pressed. */
function press(type: 'keydown' | 'keyup', code: string, at: number, repeat = false): KeyboardEvent {
  const event = new KeyboardEvent(type, { key: code, code, repeat, bubbles: true, cancelable: true });
  Object.defineProperty(event, 'timeStamp', { value: at });
  document.body.dispatchEvent(event);
  return event;
}

describe('the keyboard of an open layer', () => {
  it('takes the keys pressed after its opening click and leaves the ones pressed before it', () => {
    const layer = vi.fn();
    const release = claimKeyboard(1000, layer);
    const typedBefore = press('keydown', 'KeyZ', 990);
    const typedAfter = press('keydown', 'KeyF', 1010);
    release();
    expect(typedBefore.defaultPrevented).toBe(false);
    expect(typedAfter.defaultPrevented).toBe(true);
    expect(layer.mock.calls.map(([e]) => e.code)).toEqual(['KeyF']);
    press('keyup', 'KeyF', 1020);
  });

  it('gives each key to the layer that was open when it was pressed, the last opened first', () => {
    const below = vi.fn();
    const above = vi.fn();
    const releaseBelow = claimKeyboard(2000, below);
    const releaseAbove = claimKeyboard(2100, above);
    expect([keyboardClaimedAt(1999), keyboardClaimedAt(2050)]).toEqual([false, true]);
    press('keydown', 'KeyA', 2050);
    press('keydown', 'KeyB', 2150);
    releaseAbove();
    press('keydown', 'KeyC', 2200);
    releaseBelow();
    expect(below.mock.calls.map(([e]) => e.code)).toEqual(['KeyA', 'KeyC']);
    expect(above.mock.calls.map(([e]) => e.code)).toEqual(['KeyB']);
    for (const code of ['KeyA', 'KeyB', 'KeyC']) press('keyup', code, 2300);
  });

  it('keeps the repeats and the release of a key it took, also after it has closed', () => {
    const layer = vi.fn();
    const release = claimKeyboard(3000, layer);
    press('keydown', 'Space', 3010);
    release();
    expect(press('keydown', 'Space', 3040, true).defaultPrevented).toBe(true);
    expect(press('keyup', 'Space', 3050).defaultPrevented).toBe(true);
    // Once released, the key is the page's again.
    expect(press('keydown', 'Space', 3100).defaultPrevented).toBe(false);
    expect(layer).toHaveBeenCalledTimes(1);
  });
});

describe('the focus while a layer is open', () => {
  function setUp() {
    document.body.innerHTML = '<input id="field" /><div id="below" tabindex="-1"></div><div id="above" tabindex="-1"></div>';
    const [field, below, above] = ['field', 'below', 'above'].map((id) => document.getElementById(id)!);
    return { field, below, above };
  }
  const keyOn = (target: Element, type: 'keydown' | 'keyup', code: string, at: number) => {
    const event = new KeyboardEvent(type, { key: code, code, bubbles: true, cancelable: true });
    Object.defineProperty(event, 'timeStamp', { value: at });
    target.dispatchEvent(event);
    return event;
  };

  it('is the layer’s; a key typed before the click has its field back until it is released', () => {
    const { field, below } = setUp();
    field.focus();
    const release = claimKeyboard(5000, vi.fn(), below);
    expect(document.activeElement).toBe(below);
    expect(keyOn(below, 'keydown', 'KeyX', 4990).defaultPrevented).toBe(false);
    expect(document.activeElement).toBe(field);
    keyOn(field, 'keyup', 'KeyX', 4995);
    expect(document.activeElement).toBe(below);
    release();
    // The closing key is often followed by more: they must not land in the field.
    expect(document.activeElement).toBe(document.body);
  });

  it('goes back to the layer below when the one above closes, and to no field after both', () => {
    const { field, below, above } = setUp();
    field.focus();
    const releaseBelow = claimKeyboard(6000, vi.fn(), below);
    const releaseAbove = claimKeyboard(6100, vi.fn(), above);
    expect(document.activeElement).toBe(above);
    releaseAbove();
    expect(document.activeElement).toBe(below);
    // A field clicked while the layer was open loses the focus with it.
    field.focus();
    releaseBelow();
    expect(document.activeElement).toBe(document.body);
  });
});
