export const MAX_U32 = 4294967295;

/**
 * The whole number at the start of a field's text ("2.9" gives 2, "1e3" gives 1, "" gives 0), held
 * within 0 to 4294967295: the native side stores delays as unsigned 32-bit numbers and refuses the
 * whole list when one does not fit, so a typed "-5" would make every later save fail.
 */
export function readDelayField(text: string): number {
  const match = /^-?\d+/.exec(text);
  if (!match) return 0;
  const n = Number(match[0]);
  if (n < 0) return 0;
  return Math.min(n, MAX_U32);
}
