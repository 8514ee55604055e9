import { memo, useRef } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { FileDown, FileUp, Plus, SquareTerminal } from 'lucide-react';
import { useMacroStore } from '../store/macroStore';
import type { MacroDef } from '../types';
import { chooseImportFile, exportMacros } from '../io/importExport';
import { MacroEditor } from './MacroEditor';
import { triggerLabel } from './labels';

// A row's height before it has been measured: 12 px padding around a 13 px name and a 10 px label.
const ROW_ESTIMATE = 62;
const ROW_GAP = 4;

interface RowProps {
  macro: MacroDef;
  selected: boolean;
  running: boolean;
  onSelect: (id: string) => void;
}

/** One macro of the library; rendered again only when its macro, selection or running dot changes. */
const LibraryRow = memo(function LibraryRow({ macro, selected, running, onSelect }: RowProps) {
  return (
    <div
      className={`group relative cursor-pointer rounded-lg p-3 transition-colors duration-200 ${
        selected ? 'bg-white/10' : 'hover:bg-white/5'
      }`}
      onClick={() => onSelect(macro.id)}
      data-testid="macro-row"
      data-selected={selected}
    >
      {selected && (
        <div className="absolute top-1/2 left-0 h-6 w-0.5 -translate-y-1/2 rounded-r bg-white shadow-[0_0_10px_rgba(255,255,255,0.8)]" />
      )}
      <div className="flex items-center justify-between">
        <span
          className={`min-w-0 truncate pr-2 text-[13px] font-semibold ${
            selected ? 'text-white' : 'text-white/70 group-hover:text-white'
          }`}
          data-testid="macro-name"
        >
          {macro.name}
        </span>
        {running && (
          <div
            className="h-1.5 w-1.5 shrink-0 animate-pulse rounded-full bg-green-500 shadow-[0_0_8px_rgb(34,197,94)]"
            data-testid="running-dot"
          />
        )}
      </div>
      <div className="mt-1 truncate text-[10px] font-bold uppercase text-white/40" data-testid="macro-trigger">
        {triggerLabel(macro.trigger, 'UNBOUND')}
      </div>
    </div>
  );
});

interface ListProps {
  macros: MacroDef[];
  selectedId: string | null;
  running: Record<string, boolean>;
  onSelect: (id: string) => void;
}

/** The scrolling list of macros; only the rows in view are in the document. */
function LibraryList({ macros, selectedId, running, onSelect }: ListProps) {
  const list = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: macros.length,
    getScrollElement: () => list.current,
    estimateSize: () => ROW_ESTIMATE,
    gap: ROW_GAP,
    overscan: 6,
  });

  return (
    <div ref={list} className="min-h-0 flex-1 overflow-y-auto px-3 pb-3" data-testid="library-list">
      {macros.length === 0 ? (
        <div className="mt-10 text-center text-xs text-white/30">Нет сохраненных макросов</div>
      ) : (
        <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const macro = macros[item.index];
            return (
              <div
                key={`${item.index}:${macro.id}`}
                ref={virtualizer.measureElement}
                data-index={item.index}
                className="absolute top-0 left-0 w-full"
                style={{ transform: `translateY(${item.start}px)` }}
              >
                <LibraryRow
                  macro={macro}
                  selected={macro.id === selectedId}
                  running={running[macro.id] === true}
                  onSelect={onSelect}
                />
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}

/** The MACROS tab: the library column and the editor pane. */
export function MacroLibrary({ onCapture }: { onCapture: (openedAt: number) => void }) {
  const macros = useMacroStore((s) => s.macros);
  const selectedId = useMacroStore((s) => s.selectedId);
  const running = useMacroStore((s) => s.running);
  const addMacro = useMacroStore((s) => s.addMacro);
  const selectMacro = useMacroStore((s) => s.selectMacro);

  return (
    <>
      <aside className="flex h-full w-72 shrink-0 flex-col border-r border-white/5 bg-[#080808]" data-testid="library">
        <div className="flex items-center justify-between p-5">
          <h2 className="text-[11px] font-bold uppercase tracking-widest text-white/50">Library</h2>
          <button
            type="button"
            tabIndex={-1}
            className="cursor-pointer text-white/30 transition-colors hover:text-white"
            onClick={addMacro}
            aria-label="Add macro"
            data-testid="add-macro"
          >
            <Plus size={16} />
          </button>
        </div>

        <LibraryList macros={macros} selectedId={selectedId} running={running} onSelect={selectMacro} />

        <div className="flex items-center justify-center gap-4 border-t border-white/5 p-4">
          <button
            type="button"
            tabIndex={-1}
            className="flex cursor-pointer items-center gap-2 text-[10px] font-bold uppercase tracking-widest text-white/40 transition-colors hover:text-white"
            onClick={chooseImportFile}
            data-testid="import"
          >
            <FileUp size={14} />
            <span>{' Импорт'}</span>
          </button>
          <div className="h-4 w-px bg-white/10" />
          <button
            type="button"
            tabIndex={-1}
            className="flex cursor-pointer items-center gap-2 text-[10px] font-bold uppercase tracking-widest text-white/40 transition-colors hover:text-white"
            onClick={() => void exportMacros()}
            data-testid="export"
          >
            <FileDown size={14} />
            <span>{' Экспорт'}</span>
          </button>
        </div>
      </aside>

      <section className="h-full min-w-0 flex-1 bg-[#0a0a0a]">
        {selectedId !== null ? (
          <MacroEditor id={selectedId} onCapture={onCapture} />
        ) : (
          <div className="flex h-full flex-col items-center justify-center" data-testid="placeholder">
            <SquareTerminal size={48} strokeWidth={1} className="text-white/20 opacity-50" />
            <p className="mt-4 text-[15px] font-medium text-white/40">Выберите макрос для настройки</p>
          </div>
        )}
      </section>
    </>
  );
}
