// The page's one state store, and the only place where the main page talks to the native side.
import { create } from 'zustand';
import { invoke, listen } from '../bridge';
import type { AppSettings, BindCapturedPayload, KeptFile, LoadStateAnswer, MacroDef, MacroStatePayload } from '../types';
import { newMacroId } from './newMacroId';

export interface MacroStoreState {
  macros: MacroDef[];
  settings: AppSettings;
  selectedId: string | null;
  running: Record<string, boolean>;
  hudVisible: boolean;
  capturing: boolean;
  captureTarget: string | null;
  // The error of the last "save_macros" sent, until a later one succeeds: the list in the page is
  // then not the stored one.
  saveError: string | null;
  // The error of the last "set_snap_tap" sent, until a later one succeeds: the switch then shows a
  // value that the stored settings do not hold.
  settingsSaveError: string | null;
  // Where the program kept the stored macro file it could not read, until the user has seen it.
  corruptCopy: string | null;
  // The stored macro file that the program could neither read nor keep aside, so that it stores
  // nothing until it is started again.
  keptFile: KeptFile | null;

  init(): Promise<void>;
  saveMacros(): void;
  saveNow(): void;
  retrySaves(): void;
  dismissCorruptCopy(): void;
  updateMacro(id: string, patch: Partial<MacroDef>): void;
  deleteMacro(id: string): void;
  addMacro(): void;
  selectMacro(id: string | null): void;
  setMacros(macros: MacroDef[]): void;
  setSnapTap(on: boolean): Promise<void>;
  toggleHud(): Promise<void>;
  beginCapture(target: string): Promise<void>;
  cancelCapture(): Promise<void>;
}

export const SAVE_DELAY_MS = 300;

let saveTimer: ReturnType<typeof setTimeout> | null = null;
// Saves may overlap; only the answer to the latest one says whether the stored list is current.
let saveSequence = 0;
let settingsSequence = 0;
// Until "load_state" has answered, the list in the page is not the stored list: saving it would
// overwrite every stored macro with an empty (or partial) list. So nothing is saved before then.
let loaded = false;

/** The member "keptFile" of the answer, when it is what the program writes. */
function keptFileOf(answer: LoadStateAnswer | null): KeptFile | null {
  const kept = answer?.keptFile;
  if (typeof kept !== 'object' || kept === null) return null;
  if (typeof kept.path !== 'string' || typeof kept.reason !== 'string') return null;
  return { path: kept.path, reason: kept.reason };
}

/** The text of a failed command: the shell rejects with a text, a test or a bug with anything. */
function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

export const useMacroStore = create<MacroStoreState>()((set, get) => ({
  // What a fresh page holds, before "load_state" has answered.
  macros: [],
  settings: { snapTap: false },
  selectedId: null,
  running: {},
  hudVisible: false,
  capturing: false,
  captureTarget: null,
  saveError: null,
  settingsSaveError: null,
  corruptCopy: null,
  keptFile: null,

  async init() {
    try {
      const answer = await invoke<LoadStateAnswer | null>('load_state');
      set({
        macros: answer?.macros || [],
        settings: answer?.settings || { snapTap: false },
        corruptCopy: typeof answer?.corruptCopy === 'string' ? answer.corruptCopy : null,
        keptFile: keptFileOf(answer),
      });
      loaded = true;
      await listen<MacroStatePayload>('macro-state', ({ payload }) => {
        set((state) => ({ running: { ...state.running, [payload.id]: payload.running } }));
      });
      await listen<BindCapturedPayload>('bind-captured', ({ payload }) => {
        const { cancelled, kind, code } = payload;
        const { selectedId, captureTarget } = get();
        if (!cancelled && selectedId && captureTarget === 'trigger') {
          get().updateMacro(selectedId, { trigger: { kind, code } });
        }
        set({ capturing: false, captureTarget: null });
      });
    } catch (error) {
      console.error('loading the state failed:', error);
    }
  },

  saveMacros() {
    if (saveTimer !== null) clearTimeout(saveTimer);
    saveTimer = setTimeout(() => get().saveNow(), SAVE_DELAY_MS);
  },

  // Sends the list as it is now; the retry of a failed save, and the end of the save pause.
  saveNow() {
    if (saveTimer !== null) clearTimeout(saveTimer);
    saveTimer = null;
    if (!loaded) {
      console.error('not saving the macros: the stored list has not been loaded');
      return;
    }
    const sequence = ++saveSequence;
    invoke('save_macros', { macros: get().macros }).then(
      () => {
        if (sequence === saveSequence) set({ saveError: null });
      },
      (error: unknown) => {
        console.error('saving the macros failed:', error);
        if (sequence === saveSequence) set({ saveError: errorText(error) });
      },
    );
  },

  // The notice's retry: whatever has not been stored, as it is now.
  retrySaves() {
    const { saveError, settingsSaveError, settings } = get();
    if (saveError !== null || settingsSaveError === null) get().saveNow();
    if (settingsSaveError !== null) void get().setSnapTap(settings.snapTap);
  },

  dismissCorruptCopy() {
    set({ corruptCopy: null });
  },

  updateMacro(id, patch) {
    set((state) => ({ macros: state.macros.map((m) => (m.id === id ? { ...m, ...patch } : m)) }));
    get().saveMacros();
  },

  deleteMacro(id) {
    set((state) => ({
      macros: state.macros.filter((m) => m.id !== id),
      selectedId: state.selectedId === id ? null : state.selectedId,
    }));
    get().saveMacros();
  },

  addMacro() {
    const macro: MacroDef = { id: newMacroId(), name: 'Новый макрос', trigger: null, mode: 'hold', actions: [] };
    set((state) => ({ macros: [...state.macros, macro], selectedId: macro.id }));
    get().saveMacros();
  },

  selectMacro(id) {
    set({ selectedId: id });
  },

  setMacros(macros) {
    set({ macros });
    get().saveMacros();
  },

  // The switch keeps the user's value whatever becomes of the file: the program has it, and a
  // failed store stays in view until a later one succeeds.
  async setSnapTap(on) {
    set((state) => ({ settings: { ...state.settings, snapTap: on } }));
    const sequence = ++settingsSequence;
    try {
      await invoke('set_snap_tap', { on });
      if (sequence === settingsSequence) set({ settingsSaveError: null });
    } catch (error) {
      console.error('saving the settings failed:', error);
      if (sequence === settingsSequence) set({ settingsSaveError: errorText(error) });
    }
  },

  async toggleHud() {
    const show = !get().hudVisible;
    await invoke('toggle_hud', { show });
    set({ hudVisible: show });
  },

  async beginCapture(target) {
    set({ capturing: true, captureTarget: target });
    await invoke('begin_capture');
  },

  async cancelCapture() {
    await invoke('cancel_capture');
    set({ capturing: false, captureTarget: null });
  },
}));
