import { useCallback, useMemo, useState } from 'react';
import { Trash2 } from 'lucide-react';
import { useMacroStore } from '../store/macroStore';
import { triggerLabel } from './labels';
import { SequenceColumn } from './SequenceColumn';
import { ToolsColumn } from './ToolsColumn';
import { KeystrokeOverlay } from './KeystrokeOverlay';
import type { Action } from '../types';
import { useNameDraft } from './nameDraft';

export const DEFAULT_DELAY_TOOL_MS = 20;
export const DEFAULT_SEQUENCE_WIDTH = 380;

/** The sum of the delays of one pass through the actions. */
export function cycleMs(actions: readonly Action[]): number {
  return actions.reduce((sum, a) => (a.type === 'delay' ? sum + (Number(a.ms) || 0) : sum), 0);
}

function Caption({ children }: { children: string }) {
  return <div className="text-[10px] font-bold uppercase tracking-widest text-white/30">{children}</div>;
}

/** Edits one macro: name, trigger, mode, and its action sequence. */
export function MacroEditor({ id, onCapture }: { id: string; onCapture: (openedAt: number) => void }) {
  const macro = useMacroStore((s) => s.macros.find((m) => m.id === id));
  const updateMacro = useMacroStore((s) => s.updateMacro);
  const deleteMacro = useMacroStore((s) => s.deleteMacro);

  // These carry over when another macro is selected: the editor stays, only `id` changes.
  const [dragIndex, setDragIndex] = useState<number | null>(null);
  const [dropTarget, setDropTarget] = useState<number | null>(null);
  const [delayTool, setDelayTool] = useState(DEFAULT_DELAY_TOOL_MS);
  const [sequenceWidth, setSequenceWidth] = useState(DEFAULT_SEQUENCE_WIDTH);
  // The time stamp of the click that opened the keystroke overlay, while it is open.
  const [recording, setRecording] = useState<number | null>(null);
  const nameField = useNameDraft(id, macro?.name, (macroId, name) => updateMacro(macroId, { name }));

  // Stable for as long as the editor shows one macro, so that the sequence and the tools columns
  // are not rendered again by a keystroke in the name field.
  const setActions = useCallback((actions: Action[]) => updateMacro(id, { actions }), [id, updateMacro]);
  const appendActions = useCallback(
    (added: Action[]) => {
      // Read at the moment of the change, not of the last render.
      const current = useMacroStore.getState().macros.find((m) => m.id === id)?.actions ?? [];
      updateMacro(id, { actions: [...current, ...added] });
    },
    [id, updateMacro],
  );
  const stopRecording = useCallback(() => setRecording(null), []);
  const recordKey = useCallback(
    (vk: number) => appendActions([{ type: 'keyDown', vk }, { type: 'keyUp', vk }]),
    [appendActions],
  );
  const actions = macro?.actions;
  const cycle = useMemo(() => (actions ? cycleMs(actions) : 0), [actions]);

  if (!macro) return null;

  return (
    <div className="flex h-full flex-col bg-[#050505]" data-testid="editor">
      <div className="flex shrink-0 flex-col gap-6 px-10 pt-8 pb-6">
        <div className="flex items-center justify-between gap-4">
          {/* As wide as the row leaves it, so that a long name shows whole where there is room. */}
          <input
            type="text"
            value={nameField.value}
            placeholder="Macro Name"
            onChange={nameField.onChange}
            onFocus={nameField.onFocus}
            onBlur={nameField.onBlur}
            className="min-w-[400px] flex-1 bg-transparent text-[32px] font-bold tracking-tight text-white outline-none placeholder:text-white/20"
            spellCheck={false}
            data-testid="name-field"
          />
          <button
            type="button"
            tabIndex={-1}
            className="cursor-pointer text-white/20 transition-colors hover:text-red-400"
            onClick={() => deleteMacro(id)}
            aria-label="Delete macro"
            data-testid="delete-macro"
          >
            <Trash2 size={20} strokeWidth={1.5} />
          </button>
        </div>

        <div className="flex flex-wrap items-center gap-x-16 gap-y-4 border-b border-white/5 pb-6">
          <div className="flex flex-col gap-2">
            <Caption>Trigger</Caption>
            <div className="flex items-center gap-3">
              <button
                type="button"
                tabIndex={-1}
                className="cursor-pointer text-[13px] font-semibold uppercase text-white transition-colors hover:text-white/70"
                onClick={(e) => onCapture(e.timeStamp)}
                data-testid="trigger-button"
              >
                {triggerLabel(macro.trigger, 'UNASSIGNED')}
              </button>
              {macro.trigger && (
                <button
                  type="button"
                  tabIndex={-1}
                  className="cursor-pointer text-white/20 transition-colors hover:text-white"
                  onClick={() => updateMacro(id, { trigger: null })}
                  data-testid="clear-trigger"
                >
                  ✕
                </button>
              )}
            </div>
          </div>

          <div className="flex flex-col gap-2">
            <Caption>Mode</Caption>
            <div className="flex items-center gap-6">
              {(['toggle', 'hold'] as const).map((mode) => (
                <button
                  key={mode}
                  type="button"
                  tabIndex={-1}
                  className={`cursor-pointer text-[13px] font-semibold transition-colors ${
                    macro.mode === mode ? 'text-white' : 'text-white/30 hover:text-white/60'
                  }`}
                  onClick={() => updateMacro(id, { mode })}
                  data-testid={`mode-${mode}`}
                  data-active={macro.mode === mode}
                >
                  {mode.toUpperCase()}
                </button>
              ))}
            </div>
          </div>

          <div className="ml-auto flex flex-col items-end gap-2">
            <Caption>Cycle</Caption>
            <div>
              <span className="font-mono text-[13px] font-medium text-white/80" data-testid="cycle">
                {cycle}
              </span>{' '}
              <span className="text-[10px] text-white/30">MS</span>
            </div>
          </div>
        </div>
      </div>

      <div className="relative flex min-h-0 flex-1 overflow-hidden" data-testid="editor-body">
        <SequenceColumn
          actions={macro.actions}
          setActions={setActions}
          width={sequenceWidth}
          setWidth={setSequenceWidth}
          dragIndex={dragIndex}
          setDragIndex={setDragIndex}
          dropTarget={dropTarget}
          setDropTarget={setDropTarget}
        />
        <ToolsColumn onAppend={appendActions} delayTool={delayTool} setDelayTool={setDelayTool} onRecord={setRecording} />
        {recording !== null && <KeystrokeOverlay openedAt={recording} onRecord={recordKey} onClose={stopRecording} />}
      </div>
    </div>
  );
}
