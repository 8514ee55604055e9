// The page's side of the native calls: invoke a command, listen to an event, read the window label.
import { shellTransport, type ShellTransport } from './transport';

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

const handlers = new Map<string, Set<EventHandler<unknown>>>();

function deliver(eventName: string, payloadJson: string): void {
  const set = handlers.get(eventName);
  if (!set || set.size === 0) return;
  let payload: unknown;
  try {
    payload = JSON.parse(payloadJson);
  } catch (error) {
    console.error(`event "${eventName}" carries no valid JSON:`, error);
    return;
  }
  // A copy, so that a handler that unsubscribes does not disturb this delivery.
  for (const handler of [...set]) handler({ event: eventName, payload });
}

let installedOn: ShellTransport | null = null;

function transport(): ShellTransport {
  const shell = shellTransport();
  if (installedOn !== shell) {
    shell.dispatch = deliver;
    installedOn = shell;
  }
  return shell;
}

/** The label of the window this page runs in. */
export function currentWindowLabel(): string {
  return transport().label;
}

/** Runs a page command; resolves with its parsed answer, rejects with the error text. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const answer = await transport().invoke(cmd, JSON.stringify(args));
  return JSON.parse(answer) as T;
}

/** Subscribes to a native event; resolves to the function that removes the subscription. */
export async function listen<T>(eventName: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  transport();
  let set = handlers.get(eventName);
  if (!set) {
    set = new Set();
    handlers.set(eventName, set);
  }
  // Wrapped so that one handler function registered twice is also removed twice.
  const entry: EventHandler<unknown> = (event) => handler(event as ShellEvent<T>);
  set.add(entry);
  return () => {
    handlers.get(eventName)?.delete(entry);
  };
}
