/**
 * The transport for the Windows shell, built on WebView2's web messages. The shell injects only
 *   window.__QM_SHELL__ = { label, transport: "webview2" }
 * and this file gives that object its `invoke`, over `window.chrome.webview`:
 *
 *   page -> shell  postMessage(string): JSON text {"id": n, "cmd": name, "args": argsObject}, the
 *                  argument object's text spliced in as it is (the shell reads it once, in place)
 *   shell -> page  a "message" event whose data is {"id": n, "ok": true, "answer": answerJsonText}
 *                  or {"id": n, "ok": false, "error": text}: the answer to call n;
 *                  or {"event": name, "payload": payloadJsonText}: an event, handed to `dispatch`.
 */
import type { ShellTransport } from './transport';

/** The part of `window.chrome.webview` the transport uses. */
export interface WebViewHost {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

interface Pending {
  resolve: (answer: string) => void;
  reject: (error: string) => void;
}

/** Gives `shell` its invoke over `host`, and hands the host's events to `shell.dispatch`. */
export function attachWebView2(shell: ShellTransport, host: WebViewHost): ShellTransport {
  let nextId = 1;
  const pending = new Map<number, Pending>();

  host.addEventListener('message', (event) => {
    const data = event.data as Record<string, unknown> | null;
    if (!data || typeof data !== 'object') return;
    if (typeof data.id === 'number') {
      const call = pending.get(data.id);
      if (!call) return;
      pending.delete(data.id);
      if (data.ok === true && typeof data.answer === 'string') call.resolve(data.answer);
      else call.reject(typeof data.error === 'string' ? data.error : 'the shell sent a malformed answer');
      return;
    }
    if (typeof data.event === 'string' && typeof data.payload === 'string') {
      shell.dispatch?.(data.event, data.payload);
    }
  });

  shell.invoke = (cmd: string, argsJson: string): Promise<string> =>
    new Promise<string>((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        host.postMessage(`{"id":${id},"cmd":${JSON.stringify(String(cmd))},"args":${argsJson}}`);
      } catch (error) {
        pending.delete(id);
        reject(error instanceof Error ? error.message : String(error));
      }
    });
  return shell;
}
