import { memo, useCallback, useEffect, useRef, useState, type DragEvent } from 'react';
import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { Clock, GripVertical } from 'lucide-react';
import { mouseButtonLabel, vkLabel } from '../keys/tables';
import type { Action } from '../types';
import { MAX_U32, readDelayField } from './numberField';
import { TOOLS_MIN_WIDTH } from './ToolsColumn';
import { useStableCallback } from './useStableCallback';

export const MIN_SEQUENCE_WIDTH = 250;
export const MAX_SEQUENCE_WIDTH = 800;

// A row's height before it has been measured (its 2 px top line, 8 px above and below a 20 px
// line); the closer it is, the less a long list moves once its rows in view have been measured.
const ROW_ESTIMATE = 38;
const ROW_GAP = 4;
const LIST_PADDING_TOP = 16;

/** Moves the action at `from` directly in front of the one at `to` (`to` = length: to the end). */
export function moveAction(actions: readonly Action[], from: number, to: number): Action[] {
  const copy = [...actions];
  const [moved] = copy.splice(from, 1);
  copy.splice(to > from ? to - 1 : to, 0, moved);
  return copy;
}

/**
 * The width the column is drawn at: the editor's width value, but never so wide that the tools
 * column beside it is squeezed below what it needs (the value itself is kept, so the column comes
 * back to it when the window grows again).
 */
export function sequenceColumnCss(width: number): string {
  return `clamp(${MIN_SEQUENCE_WIDTH}px, ${width}px, calc(100% - ${TOOLS_MIN_WIDTH}px))`;
}

/** How far a resize may go in an editor body of the given width. */
export function sequenceWidthLimits(bodyWidth: number): { min: number; max: number } {
  const max = Math.max(MIN_SEQUENCE_WIDTH, Math.min(MAX_SEQUENCE_WIDTH, bodyWidth - TOOLS_MIN_WIDTH));
  return { min: MIN_SEQUENCE_WIDTH, max };
}

// Where the column is narrower than designed, its 40 px side padding gives way first, so that a
// delay row still shows the largest delay, 4294967295, whole.
const SIDE_PADDING = { paddingLeft: 'clamp(8px, calc((100cqw - 250px) / 2 + 8px), 40px)' };
const SIDES = { ...SIDE_PADDING, paddingRight: SIDE_PADDING.paddingLeft };

function actionLabel(action: Action): string {
  if (action.vk) return vkLabel(action.vk);
  if (action.button) return mouseButtonLabel(action.button);
  return '?';
}

interface RowProps {
  action: Action;
  index: number;
  dropTarget: boolean;
  // Whether the row may show that the pointer is over it.
  hoverLook: boolean;
  onDragStart: (index: number, e: DragEvent) => void;
  onDragOver: (index: number, e: DragEvent) => void;
  onDrop: (index: number, e: DragEvent) => void;
  onDragEnd: () => void;
  onRemove: (index: number) => void;
  onDelay: (index: number, text: string) => void;
}

/** One action; rendered again only when its action, its place or its highlight changes. */
const SequenceRow = memo(function SequenceRow(props: RowProps) {
  const { action, index: i, dropTarget, hoverLook, onDragStart, onDragOver, onDrop, onDragEnd, onRemove, onDelay } = props;
  const ms = action.ms || 0;
  return (
    <div
      draggable
      onDragStart={(e) => onDragStart(i, e)}
      onDragOver={(e) => onDragOver(i, e)}
      onDrop={(e) => onDrop(i, e)}
      // However the drag ends (released outside a target, cancelled with Escape), nothing of it may
      // stay behind for a later drop to act on.
      onDragEnd={onDragEnd}
      className={`group flex cursor-grab items-center gap-3 border-t-2 py-2 transition-all duration-300 active:cursor-grabbing ${
        dropTarget ? 'border-white bg-white/5' : 'border-transparent'
      }`}
      data-testid="action-row"
    >
      <GripVertical size={14} className={`shrink-0 text-white/10 ${hoverLook ? 'group-hover:text-white/30' : ''}`} />
      <span className="w-5 shrink-0 text-[10px] font-bold text-white/20" data-testid="action-position">
        {i + 1}
      </span>
      {action.type === 'delay' ? (
        <div className="flex min-w-0 flex-1 items-center gap-2 font-mono text-[13px] text-[#f5a623]">
          <Clock size={12} className="shrink-0 opacity-80" />
          <input
            type="number"
            min={0}
            max={MAX_U32}
            value={ms}
            onChange={(e) => onDelay(i, e.target.value)}
            // 48 px as designed, wider for a number that would not fit: up to ten digits show whole.
            style={{ width: `max(48px, calc(${String(ms).length}ch + 4px))` }}
            className="h-5 shrink-0 border-b border-transparent bg-transparent text-[#f5a623] outline-none hover:border-white/20 focus:border-white/50"
            data-testid="delay-field"
          />
          <span className="whitespace-pre">{' ms'}</span>
        </div>
      ) : (
        <div className="flex min-w-0 flex-1 items-center gap-3 text-[13px] font-semibold tracking-wide">
          {action.type.includes('Down') ? (
            <span className="text-green-400">↓</span>
          ) : (
            <span className="text-red-400">↑</span>
          )}
          <span className="truncate text-white/80" data-testid="action-label">
            {actionLabel(action)}
          </span>
        </div>
      )}
      <button
        type="button"
        tabIndex={-1}
        className={`shrink-0 cursor-pointer p-1 text-xs leading-none text-white/20 opacity-0 transition-colors hover:text-red-400 ${
          hoverLook ? 'group-hover:opacity-100' : ''
        }`}
        onClick={() => onRemove(i)}
        data-testid="remove-action"
      >
        ✕
      </button>
    </div>
  );
});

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

/**
 * The macro's actions in play order: delays edited in place, rows removed and reordered by dragging.
 * Only the rows in view (and the one being dragged) are in the document, so a macro of tens of
 * thousands of steps opens and edits as quickly as a short one.
 */
export const SequenceColumn = memo(function SequenceColumn(props: SequenceColumnProps) {
  const { actions, setActions, width, setWidth, dragIndex, setDragIndex, dropTarget, setDropTarget } = props;
  const column = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const resize = useRef<{ x: number; width: number; min: number; max: number } | null>(null);
  const setWidthRef = useRef(setWidth);
  setWidthRef.current = setWidth;

  useEffect(() => {
    const move = (e: MouseEvent) => {
      const start = resize.current;
      if (!start) return;
      const w = start.width + (e.clientX - start.x);
      setWidthRef.current(Math.max(start.min, Math.min(start.max, w)));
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

  // The row being dragged stays in the document while it is scrolled out of view, so that its drag
  // keeps a source element and its events.
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (dragIndex === null || dragIndex >= range.count || indexes.includes(dragIndex)) return indexes;
      return [...indexes, dragIndex].sort((a, b) => a - b);
    },
    [dragIndex],
  );

  const virtualizer = useVirtualizer({
    count: actions.length,
    getScrollElement: () => list.current,
    estimateSize: () => ROW_ESTIMATE,
    gap: ROW_GAP,
    paddingStart: LIST_PADDING_TOP,
    paddingEnd: actions.length > 0 ? ROW_GAP : 0,
    overscan: 6,
    rangeExtractor,
  });

  // A browser may keep the pointer-over state of the row where a drag began once the drag has
  // ended (cancelled with Escape, released elsewhere) until the pointer moves: no row shows it from
  // the drag's start until then, so that only the row under the pointer ever looks hovered.
  const [hoverLook, setHoverLook] = useState(true);
  const endDrag = useStableCallback(() => {
    setDragIndex(null);
    setDropTarget(null);
    setHoverLook(false);
  });
  const drop = useStableCallback((j: number, e: DragEvent) => {
    e.preventDefault();
    if (dragIndex !== null && dragIndex !== j) setActions(moveAction(actions, dragIndex, j));
    endDrag();
  });
  const dragStart = useStableCallback((i: number, e: DragEvent) => {
    setDragIndex(i);
    setHoverLook(false);
    e.dataTransfer.effectAllowed = 'move';
    e.dataTransfer.setData('text/plain', String(i));
  });
  // Data dragged in from outside (a file, a text) is accepted, so the browser does not open it, and
  // ignored: only a drag of one of our rows shows a target and moves anything.
  const dragOver = useStableCallback((j: number, e: DragEvent) => {
    e.preventDefault();
    if (dragIndex === null) return;
    e.dataTransfer.dropEffect = 'move';
    if (j !== dragIndex) setDropTarget(j);
  });
  const remove = useStableCallback((i: number) => setActions(actions.filter((_, k) => k !== i)));
  const setDelay = useStableCallback((index: number, text: string) =>
    setActions(actions.map((a, i) => (i === index ? { ...a, ms: readDelayField(text) } : a))),
  );

  return (
    <div
      ref={column}
      className="@container relative flex h-full shrink-0 flex-col border-r border-white/5"
      style={{ width: sequenceColumnCss(width) }}
      data-testid="sequence"
    >
      <div
        className="absolute top-0 right-0 z-10 h-full w-1 cursor-col-resize transition-colors hover:bg-white/20 active:bg-white/40"
        onMouseDown={(e) => {
          e.preventDefault();
          const body = column.current?.parentElement?.clientWidth ?? Infinity;
          const drawn = column.current?.getBoundingClientRect().width ?? width;
          resize.current = { x: e.clientX, width: drawn, ...sequenceWidthLimits(body) };
        }}
        data-testid="resize-handle"
      />
      <div className="flex items-center justify-between py-2" style={SIDES}>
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

      <div
        ref={list}
        className="min-h-0 flex-1 overflow-y-auto pb-4"
        style={SIDES}
        onMouseMove={hoverLook || dragIndex !== null ? undefined : () => setHoverLook(true)}
        data-testid="sequence-list"
      >
        {actions.length === 0 ? (
          <div className="pt-4">
            <div className="mt-12 text-xs font-medium text-white/20" data-testid="no-actions">
              No actions.
              <br />
              Use the tools on the right to add them.
            </div>
          </div>
        ) : (
          <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((item) => (
              <div
                key={item.key}
                ref={virtualizer.measureElement}
                data-index={item.index}
                className="absolute top-0 left-0 w-full"
                style={{ transform: `translateY(${item.start}px)` }}
              >
                <SequenceRow
                  action={actions[item.index]}
                  index={item.index}
                  dropTarget={dropTarget === item.index}
                  hoverLook={hoverLook}
                  onDragStart={dragStart}
                  onDragOver={dragOver}
                  onDrop={drop}
                  onDragEnd={endDrag}
                  onRemove={remove}
                  onDelay={setDelay}
                />
              </div>
            ))}
          </div>
        )}
        <div
          onDragOver={(e) => dragOver(actions.length, e)}
          onDrop={(e) => drop(actions.length, e)}
          className={`h-12 shrink-0 rounded-lg border-2 border-dashed transition-all duration-300 ${
            dropTarget === actions.length ? 'border-white bg-white/5' : 'border-transparent'
          } ${actions.length === 0 ? 'mt-1' : ''}`}
          data-testid="drop-zone"
        />
      </div>
    </div>
  );
});
