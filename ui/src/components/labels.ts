import { mouseButtonLabel, vkLabel } from '../keys/tables';
import type { Trigger } from '../types';

/** A trigger's label, or `unbound` when there is none. */
export function triggerLabel(trigger: Trigger | null | undefined, unbound: string): string {
  if (!trigger) return unbound;
  return trigger.kind === 'key' ? vkLabel(trigger.code) : mouseButtonLabel(trigger.code);
}
