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
