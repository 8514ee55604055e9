import { useEffect, useRef, type DragEvent } from 'react';
import { Clock, GripVertical } from 'lucide-react';
import { mouseButtonLabel, vkLabel } from '../keys/tables';
import type { Action } from '../types';
import { MAX_U32, readDelayField } from './numberField';

export const MIN_SEQUENCE_WIDTH = 250;
export const MAX_SEQUENCE_WIDTH = 800;

/** Moves the action at `from` directly in front of the one at `to` (`to` = length: to the end). */
export function moveAction(actions: readonly Action[], from: number, to: number): Action[] {
  const copy = [...actions];
  const [moved] = copy.splice(from, 1);
  copy.splice(to > from ? to - 1 : to, 0, moved);
  return copy;
}

function actionLabel(action: Action): string {
  if (action.vk) return vkLabel(action.vk);
  if (action.button) return mouseButtonLabel(action.button);
  return '?';
}

interface SequenceColumnProps {
  actions: Action[];
  setActions: (actions: Action[]) => void;
  width: number;
  setWidth: (width: number) => void;
  dragIndex: number | null;
  setDragIndex: (index: number | null) => void;
  dropTarget: number | null;
  setDropTarget: (index: number | null) => void;
}

/** The macro's actions in play order: delays edited in place, rows removed and reordered by dragging. */
export function SequenceColumn(props: SequenceColumnProps) {
  const { actions, setActions, width, setWidth, dragIndex, setDragIndex, dropTarget, setDropTarget } = props;
  const resize = useRef<{ x: number; width: number } | null>(null);
  const setWidthRef = useRef(setWidth);
  setWidthRef.current = setWidth;

  useEffect(() => {
    const move = (e: MouseEvent) => {
      const start = resize.current;
      if (!start) return;
      const w = start.width + (e.clientX - start.x);
      setWidthRef.current(Math.max(MIN_SEQUENCE_WIDTH, Math.min(MAX_SEQUENCE_WIDTH, w)));
    };
    const up = () => {
      resize.current = null;
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
  }, []);

  // Data dragged in from outside (a file, a text) is accepted, so the browser does not open it, and
  // ignored: only a drag of one of our rows shows a target and moves anything.
  const dragOver = (e: DragEvent, j: number) => {
    e.preventDefault();
    if (dragIndex === null) return;
    e.dataTransfer.dropEffect = 'move';
    if (j !== dragIndex) setDropTarget(j);
  };

  const endDrag = () => {
    setDragIndex(null);
    setDropTarget(null);
  };

  const drop = (e: DragEvent, j: number) => {
    e.preventDefault();
    if (dragIndex !== null && dragIndex !== j) setActions(moveAction(actions, dragIndex, j));
    endDrag();
  };

  const setDelay = (index: number, text: string) =>
    setActions(actions.map((a, i) => (i === index ? { ...a, ms: readDelayField(text) } : a)));

  return (
    <div
      className="relative flex h-full shrink-0 flex-col border-r border-white/5"
      style={{ width }}
      data-testid="sequence"
    >
      <div
        className="absolute top-0 right-0 z-10 h-full w-1 cursor-col-resize transition-colors hover:bg-white/20 active:bg-white/40"
        onMouseDown={(e) => {
          e.preventDefault();
          resize.current = { x: e.clientX, width };
        }}
        data-testid="resize-handle"
      />
      <div className="flex items-center justify-between px-10 py-2">
        <span className="text-[10px] font-bold uppercase tracking-widest text-white/30">Sequence</span>
        <button
          type="button"
          tabIndex={-1}
          className="cursor-pointer text-[10px] font-bold uppercase text-white/20 transition-colors hover:text-white/80"
          onClick={() => setActions([])}
          data-testid="clear-actions"
        >
          Clear
        </button>
      </div>

      <div className="flex flex-1 flex-col gap-1 overflow-y-auto px-10 py-4">
        {actions.length === 0 && (
          <div className="mt-12 text-xs font-medium text-white/20" data-testid="no-actions">
            No actions.
            <br />
            Use the tools on the right to add them.
          </div>
        )}
        {actions.map((action, i) => (
          <div
            key={i}
            draggable
            onDragStart={(e) => {
              setDragIndex(i);
              e.dataTransfer.effectAllowed = 'move';
              e.dataTransfer.setData('text/plain', String(i));
            }}
            onDragOver={(e) => dragOver(e, i)}
            onDrop={(e) => drop(e, i)}
            // However the drag ends (released outside a target, cancelled with Escape), nothing of
            // it may stay behind for a later drop to act on.
            onDragEnd={endDrag}
            className={`group flex cursor-grab items-center gap-3 border-t-2 py-2 transition-all duration-300 active:cursor-grabbing ${
              dropTarget === i ? 'border-white bg-white/5' : 'border-transparent'
            }`}
            data-testid="action-row"
          >
            <GripVertical size={14} className="shrink-0 text-white/10 group-hover:text-white/30" />
            <span className="w-5 shrink-0 text-[10px] font-bold text-white/20">{i + 1}</span>
            {action.type === 'delay' ? (
              <div className="flex flex-1 items-center gap-2 font-mono text-[13px] text-[#f5a623]">
                <Clock size={12} className="shrink-0 opacity-80" />
                <input
                  type="number"
                  min={0}
                  max={MAX_U32}
                  value={action.ms || 0}
                  onChange={(e) => setDelay(i, e.target.value)}
                  className="w-12 border-b border-transparent bg-transparent text-[#f5a623] outline-none hover:border-white/20 focus:border-white/50"
                  data-testid="delay-field"
                />
                <span className="whitespace-pre">{' ms'}</span>
              </div>
            ) : (
              <div className="flex flex-1 items-center gap-3 text-[13px] font-semibold tracking-wide">
                {action.type.includes('Down') ? (
                  <span className="text-green-400">↓</span>
                ) : (
                  <span className="text-red-400">↑</span>
                )}
                <span className="text-white/80" data-testid="action-label">
                  {actionLabel(action)}
                </span>
              </div>
            )}
            <button
              type="button"
              tabIndex={-1}
              className="cursor-pointer p-1 text-xs leading-none text-white/20 opacity-0 transition-colors group-hover:opacity-100 hover:text-red-400"
              onClick={() => setActions(actions.filter((_, k) => k !== i))}
              data-testid="remove-action"
            >
              ✕
            </button>
          </div>
        ))}
        <div
          onDragOver={(e) => dragOver(e, actions.length)}
          onDrop={(e) => drop(e, actions.length)}
          className={`h-12 shrink-0 rounded-lg border-2 border-dashed transition-all duration-300 ${
            dropTarget === actions.length ? 'border-white bg-white/5' : 'border-transparent'
          }`}
          data-testid="drop-zone"
        />
      </div>
    </div>
  );
}
