import { useCallback, useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useMacroStore } from '../store/macroStore';
import { lastPressAt } from './buttonFocus';

interface Draft {
  id: string;
  text: string;
}

/**
 * The name field's text while the user types. The field shows every keystroke at once; the store
 * (and with it the library row and everything else that reads the list) takes the text once per
 * frame. A burst of keys that the web view delivers back to back then costs one update of the whole
 * page instead of one per key, so keys do not queue up behind each other.
 */
export function useNameDraft(id: string, stored: string | undefined, rename: (id: string, name: string) => void) {
  const [draft, setDraft] = useState<Draft | null>(null);
  const pending = useRef<Draft | null>(null);
  const frame = useRef<number | null>(null);
  const fallback = useRef<ReturnType<typeof setTimeout> | null>(null);
  const renameRef = useRef(rename);
  renameRef.current = rename;

  const flush = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    if (fallback.current !== null) clearTimeout(fallback.current);
    frame.current = null;
    fallback.current = null;
    const text = pending.current;
    if (!text) return;
    pending.current = null;
    renameRef.current(text.id, text.text);
    setDraft(null);
  }, []);

  const onChange = (e: ChangeEvent<HTMLInputElement>) => {
    const next = { id, text: e.target.value };
    // Typed into the field while it showed another macro: that macro's text goes first.
    if (pending.current && pending.current.id !== id) flush();
    pending.current = next;
    setDraft(next);
    if (frame.current === null) frame.current = requestAnimationFrame(flush);
    // A hidden window draws no frames; the name still reaches the store.
    if (fallback.current === null) fallback.current = setTimeout(flush, 100);
  };

  // Another macro selected, or the editor gone: what was typed belongs to the macro it was typed for.
  const previous = useRef<{ id: string; until: number } | null>(null);
  useEffect(
    () => () => {
      flush();
      previous.current = { id, until: lastPressAt() };
    },
    [id, flush],
  );

  // The field kept the focus through the click that selected another macro ("+" takes no focus), and
  // the web view may deliver keys typed before that click after it: they still belong to the macro
  // the field showed then, and are typed at the end of its name, where fast typing goes on.
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    const before = previous.current;
    if (!before || e.timeStamp >= before.until) return;
    e.preventDefault();
    const macro = useMacroStore.getState().macros.find((m) => m.id === before.id);
    if (!macro) return;
    const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
    if (plain && [...e.key].length === 1) rename(before.id, macro.name + e.key);
    else if (plain && e.key === 'Backspace') rename(before.id, [...macro.name].slice(0, -1).join(''));
  };

  const value = draft !== null && draft.id === id ? draft.text : (stored ?? '');
  return { value, onChange, onKeyDown, flush };
}
