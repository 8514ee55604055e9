// A check, run inside the page, that what the user sees fits the window: nothing scrolls sideways;
// every control and every text is inside the window, inside the box that draws around it (a card,
// a button, a column) and inside every area that clips it; labels that are meant to be one line
// are one line; number fields show their whole value; no two controls overlap; and every control
// can be reached by the pointer at its centre (nothing lies over it), once scrolled into view.
//
// Returns a list of problems as sentences; an empty list means the screen fits.

export function layoutProblems() {
  const problems = [];
  const TOLERANCE = 1;
  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;

  const describe = (el) => {
    const id = el.closest('[data-testid]')?.dataset.testid;
    const text = (el.textContent || el.value || el.getAttribute('aria-label') || '').trim().slice(0, 30);
    return `${el.tagName.toLowerCase()}${id ? `[${id}]` : ''}${text ? ` "${text}"` : ''}`;
  };
  const shown = (el) => {
    if (el.closest('[aria-hidden="true"]')) return false;
    const s = style(el);
    if (s.display === 'none' || s.visibility === 'hidden') return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  // Each element's style is read once: the check walks up from every element and every text.
  const styles = new Map();
  const style = (el) => {
    let s = styles.get(el);
    if (!s) styles.set(el, (s = getComputedStyle(el)));
    return s;
  };
  const remembered = (fn) => {
    const seen = new Map();
    return (el) => {
      if (!seen.has(el)) seen.set(el, fn(el));
      return seen.get(el);
    };
  };
  const transparent = (c) => c === 'transparent' || /rgba\(.*,\s*0\)$/.test(c);
  // An element that draws a box of its own: a background, a border, or a control's face.
  const drawsBox = remembered((el) => {
    const s = style(el);
    if (['BUTTON', 'INPUT'].includes(el.tagName)) return true;
    if (el.getAttribute('role') === 'switch') return true;
    if (!transparent(s.backgroundColor)) return true;
    return ['Top', 'Right', 'Bottom', 'Left'].some(
      (side) => parseFloat(s[`border${side}Width`]) > 0 && !transparent(s[`border${side}Color`]),
    );
  });
  const clips = remembered((el) => {
    const s = style(el);
    return s.overflowX !== 'visible' || s.overflowY !== 'visible';
  });
  const inside = (inner, outer) =>
    inner.left >= outer.left - TOLERANCE &&
    inner.right <= outer.right + TOLERANCE &&
    inner.top >= outer.top - TOLERANCE &&
    inner.bottom <= outer.bottom + TOLERANCE;
  const fmt = (r) => `[${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}]`;

  // 1. Nothing scrolls sideways.
  for (const el of document.querySelectorAll('body, body *')) {
    const s = style(el);
    if (['auto', 'scroll'].includes(s.overflowX) && el.scrollWidth > el.clientWidth + TOLERANCE) {
      problems.push(`${describe(el)} scrolls sideways (${el.scrollWidth} > ${el.clientWidth})`);
    }
  }
  if (document.documentElement.scrollWidth > vw) problems.push('the document scrolls sideways');

  // 2. Every shown element and every text: in the window, in its box, in what clips it.
  const checkRect = (what, rect, from) => {
    if (rect.left < -TOLERANCE || rect.right > vw + TOLERANCE || rect.top < -TOLERANCE || rect.bottom > vh + TOLERANCE) {
      problems.push(`${what} ${fmt(rect)} is outside the window ${vw}x${vh}`);
    }
    for (let a = from; a && a !== document.body; a = a.parentElement) {
      if (clips(a) || drawsBox(a)) {
        const box = a.getBoundingClientRect();
        if (!inside(rect, box)) {
          problems.push(`${what} ${fmt(rect)} is outside ${describe(a)} ${fmt(box)}`);
          break;
        }
      }
    }
  };

  const elements = [...document.querySelectorAll('#root *')].filter(shown);
  const controls = elements.filter(
    (el) => el.matches('button, input, [role="switch"], [data-testid], [data-nav], img'),
  );
  for (const el of controls) {
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    checkRect(describe(el), el.getBoundingClientRect(), el.parentElement);
    // Reachable by the pointer: nothing of the page lies over its centre.
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const overlay = document.querySelector('[data-testid$="-overlay"]');
    const covered = hit && !el.contains(hit) && !hit.contains(el);
    const underOverlay = overlay && hit && overlay.contains(hit) && !overlay.contains(el);
    if (el.matches('button, input, [role="switch"], [data-nav]') && covered && !underOverlay && getComputedStyle(el).pointerEvents !== 'none') {
      if (!el.closest('[data-testid="disabled-card"]')) problems.push(`${describe(el)} is covered by ${describe(hit)}`);
    }
    if (el.matches('input[type="number"]') && el.scrollWidth > el.clientWidth + TOLERANCE) {
      problems.push(`${describe(el)} does not show its value ${el.value} whole (${el.scrollWidth} > ${el.clientWidth})`);
    }
  }

  const walker = document.createTreeWalker(document.getElementById('root'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!node.textContent.trim() || !shown(parent)) continue;
    // Text cut with an ellipsis is cut on purpose (long macro names).
    if (parent.closest('.truncate')) continue;
    parent.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0);
    const tops = new Set(rects.map((r) => Math.round(r.top)));
    const what = `the text "${node.textContent.trim().slice(0, 40)}"`;
    if (tops.size > 1 && !parent.closest('[data-wraps]')) problems.push(`${what} wraps onto ${tops.size} lines`);
    for (const r of rects) checkRect(what, r, parent);
  }

  // The part of an element left by the areas that clip it (a scrolled list hides part of a row).
  const visibleRect = (el) => {
    const r = el.getBoundingClientRect();
    let { left, right, top, bottom } = r;
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      if (!clips(a)) continue;
      const c = a.getBoundingClientRect();
      left = Math.max(left, c.left);
      right = Math.min(right, c.right);
      top = Math.max(top, c.top);
      bottom = Math.min(bottom, c.bottom);
    }
    return { left, right, top, bottom, width: right - left, height: bottom - top };
  };

  // 3. No two controls overlap, except where the page draws one over another on purpose.
  const solid = controls.filter((el) => el.matches('button, input, [role="switch"], [data-nav]') && !el.closest('[data-testid="mouse-drawing"]'));
  for (let i = 0; i < solid.length; i++) {
    for (let j = i + 1; j < solid.length; j++) {
      const a = solid[i];
      const b = solid[j];
      if (a.contains(b) || b.contains(a)) continue;
      // An open overlay lies over the controls beneath it on purpose.
      const overlay = document.querySelector('[data-testid$="-overlay"]');
      if (overlay && overlay.contains(a) !== overlay.contains(b)) continue;
      const ra = visibleRect(a);
      const rb = visibleRect(b);
      const w = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
      const h = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
      if (w > TOLERANCE && h > TOLERANCE) problems.push(`${describe(a)} ${fmt(ra)} overlaps ${describe(b)} ${fmt(rb)}`);
    }
  }
  return [...new Set(problems)];
}
