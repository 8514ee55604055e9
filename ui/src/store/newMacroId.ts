/** A fresh macro id: up to nine base-36 digits of a random fraction. */
export function newMacroId(): string {
  return Math.random().toString(36).substring(2, 11);
}
