// The stand-in for the desktop shell: records the commands, answers them, sends events.
import type { ShellTransport } from '../src/bridge/transport';

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface StandInShell {
  calls: RecordedCall[];
  answers: Record<string, unknown>;
  failures: Record<string, string>;
  send(event: string, payload: unknown): void;
  callsOf(cmd: string): RecordedCall[];
}

export function installStandInShell(label = 'main'): StandInShell {
  const shell: StandInShell = {
    calls: [],
    answers: {},
    failures: {},
    send(event, payload) {
      window.__QM_SHELL__?.dispatch?.(event, JSON.stringify(payload));
    },
    callsOf(cmd) {
      return shell.calls.filter((c) => c.cmd === cmd);
    },
  };
  const transport: ShellTransport = {
    label,
    async invoke(cmd, argsJson) {
      shell.calls.push({ cmd, args: JSON.parse(argsJson) });
      if (cmd in shell.failures) throw shell.failures[cmd];
      return JSON.stringify(cmd in shell.answers ? shell.answers[cmd] : null);
    },
  };
  window.__QM_SHELL__ = transport;
  return shell;
}
