/**
 * The transport between the page and the desktop shell that hosts it.
 *
 * Every native call and every native event of the page passes through one global object that the
 * shell must install BEFORE the page script runs (for WebKitGTK: a user script injected at document
 * start; for WebView2: a script added on document creation). Every shell injects the same script,
 * built in src/shell/page_contract.cpp, and adds only its own message channel:
 *
 *   window.__QM_SHELL__ = {
 *     label: string,
 *       // the label of the window this document lives in: "main" or "hud"; read synchronously
 *       // once, when the page script starts.
 *
 *     invoke(cmd: string, argsJson: string): Promise<string>,
 *       // runs the page command `cmd` with its named arguments given as compact JSON object
 *       // text ("{}" when there are none). Resolves with the command's answer as JSON text
 *       // ("null" for commands without a result). Rejects with the error as text (the command's
 *       // error string, or the shell's own refusal of an unknown command or bad argument).
 *       // The shell's prelude sends the message text '{"cmd":' + JSON.stringify(cmd) + ',"args":'
 *       // + argsJson + '}': the argument object spliced in as it is, so the shell reads it once
 *       // in place. With WebKitGTK that text goes to a script message handler with reply.
 *
 *     dispatch?(eventName: string, payloadJson: string): void,
 *       // INSTALLED BY THE PAGE, not by the shell. The shell delivers each native event to this
 *       // document by calling it with the event's name ("macro-state", "bind-captured", "cps")
 *       // and its compact JSON payload text, e.g. from
 *       //   webkit_web_view_evaluate_javascript(view,
 *       //     "window.__QM_SHELL__.dispatch('cps','{\"l\":1,\"r\":0}')", ...)
 *       // An event sent before the page has installed it (the call finds no function) may be
 *       // dropped: the page subscribes only after it has loaded its state.
 *   };
 *
 * That is the whole contract. Subscriptions (`listen`) are kept inside the page; the shell sends
 * every event to every window and never needs to know who listens.
 *
 * The Windows shell (WebView2) injects only { label, transport: "webview2" }: the page gives that
 * object its `invoke` over `window.chrome.webview` (see ./webview2.ts).
 */
import { attachWebView2, type WebViewHost } from './webview2';


export interface ShellTransport {
  readonly label: string;
  /** Set by a shell that leaves `invoke` to the page: the name of the page-side transport. */
  readonly transport?: string;
  invoke(cmd: string, argsJson: string): Promise<string>;
  dispatch?: (eventName: string, payloadJson: string) => void;
}

declare global {
  interface Window {
    __QM_SHELL__?: ShellTransport;
    chrome?: { webview?: WebViewHost };
  }
}

/** A transport for `npm run dev` in a plain browser: answers every command, sends no event. */
function developmentTransport(): ShellTransport {
  return {
    label: new URLSearchParams(window.location.search).get('window') ?? 'main',
    async invoke(cmd: string, argsJson: string): Promise<string> {
      console.info('[dev shell]', cmd, argsJson);
      if (cmd === 'load_state') return JSON.stringify({ macros: [], settings: { snapTap: false } });
      return 'null';
    },
  };
}

/** A stand-in for a missing shell in a production build: every command fails loudly. */
function missingTransport(): ShellTransport {
  return {
    label: 'main',
    invoke: async (cmd: string) => {
      throw `no desktop shell: cannot run "${cmd}"`;
    },
  };
}

export function shellTransport(): ShellTransport {
  const injected = window.__QM_SHELL__;
  if (!injected) {
    window.__QM_SHELL__ = import.meta.env.DEV ? developmentTransport() : missingTransport();
  } else if (typeof injected.invoke !== 'function') {
    const host = window.chrome?.webview;
    if (injected.transport === 'webview2' && host) {
      attachWebView2(injected, host);
    } else {
      injected.invoke = async (cmd: string) => {
        throw `the shell's transport "${String(injected.transport)}" is not available: cannot run "${cmd}"`;
      };
    }
  }
  return window.__QM_SHELL__!;
}
