import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useMacroStore } from '../store/macroStore';
import { lastPressAt } from './buttonFocus';
import { keyboardClaimedAt } from './keyboardOwner';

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

  // Keys are the field's from the press that gave it the focus (or showed it another macro) until
  // the press that took the focus away or selected another macro. The web view may deliver keys
  // typed before such a click after it; they still belong to the macro the field showed then, and
  // are typed at the end of its name, where fast typing goes on.
  const focusedSince = useRef<number | null>(null);
  const typedFor = useRef<{ id: string; from: number; until: number } | null>(null);
  const leave = (macroId: string) => {
    flush();
    if (focusedSince.current !== null) typedFor.current = { id: macroId, from: focusedSince.current, until: lastPressAt() };
  };

  const onFocus = () => {
    focusedSince.current = lastPressAt();
  };
  const onBlur = () => {
    leave(id);
    focusedSince.current = null;
  };

  // Another macro selected ("+" leaves the focus in the field), or the editor gone.
  useEffect(
    () => () => {
      leave(id);
      if (focusedSince.current !== null) focusedSince.current = lastPressAt();
    },
    [id],
  );

  useEffect(() => {
    const typedBefore = (e: KeyboardEvent) => {
      const span = typedFor.current;
      if (!span || e.timeStamp < span.from || e.timeStamp >= span.until || keyboardClaimedAt(e.timeStamp)) return;
      const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
      const character = plain && [...e.key].length === 1;
      if (!character && !(plain && e.key === 'Backspace')) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      const macro = useMacroStore.getState().macros.find((m) => m.id === span.id);
      if (!macro) return;
      renameRef.current(span.id, character ? macro.name + e.key : [...macro.name].slice(0, -1).join(''));
    };
    window.addEventListener('keydown', typedBefore, true);
    return () => window.removeEventListener('keydown', typedBefore, true);
  }, []);

  const value = draft !== null && draft.id === id ? draft.text : (stored ?? '');
  return { value, onChange, onFocus, onBlur };
}
