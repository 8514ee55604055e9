// The macro records as the native side stores them. Records loaded from the native side carry
// every key (null where absent); records the page makes carry only the keys it set.

export type ActionType = 'keyDown' | 'keyUp' | 'mouseDown' | 'mouseUp' | 'delay';

export interface Action {
  type: ActionType | string;
  vk?: number | null;
  button?: number | null;
  ms?: number | null;
}

export interface Trigger {
  kind: 'key' | 'mouse' | string;
  code: number;
}

export interface MacroDef {
  id: string;
  name: string;
  trigger: Trigger | null;
  mode: 'toggle' | 'hold' | string;
  actions: Action[];
}

export interface AppSettings {
  snapTap: boolean;
}

/**
 * The answer of "load_state". `corruptCopy` is present only when the stored macro file could not be
 * read: it is the full path of the copy the program kept of it.
 */
export interface LoadStateAnswer {
  macros?: MacroDef[] | null;
  settings?: AppSettings | null;
  corruptCopy?: string;
  keptFile?: KeptFile;
}

/**
 * The member "keptFile" of the answer of "load_state": the stored macro file that could be neither
 * read nor kept aside (its full path) and why. The program then stores no macros until it is
 * started again.
 */
export interface KeptFile {
  path: string;
  reason: string;
}

export interface MacroStatePayload {
  id: string;
  running: boolean;
}

export interface BindCapturedPayload {
  cancelled: boolean;
  kind: string;
  code: number;
}

export interface CpsPayload {
  l: number;
  r: number;
}
