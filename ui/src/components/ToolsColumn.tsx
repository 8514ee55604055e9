import { memo } from 'react';
import { Keyboard } from 'lucide-react';
import type { Action } from '../types';
import { MAX_U32, readDelayField } from './numberField';

// The narrowest the tools column may get: the mouse drawing whole (its side buttons reach 8 px out
// past its body on the left, so it needs as much room on each side to stay centred), the smallest
// padding and the scrollbar. The sequence column gives way to this, never the drawing.
export const TOOLS_MIN_WIDTH = 24 + 8 + 220 + 8 + 24 + 4;

interface ToolsColumnProps {
  onAppend: (actions: Action[]) => void;
  delayTool: number;
  setDelayTool: (ms: number) => void;
  // Called with the time stamp of the click that asks for the keystroke overlay.
  onRecord: (openedAt: number) => void;
}

function Caption({ children }: { children: string }) {
  return <div className="mb-6 text-[10px] font-bold uppercase tracking-widest text-white/30">{children}</div>;
}

// 24 px at the narrowest, growing with the column to the designed 48 px.
const TOOLS_PADDING = { padding: 'clamp(24px, calc((100cqw - 288px) / 4 + 24px), 48px)' };
// Two equal columns 48 px apart while each is at least as wide as the delay card's field, "MS" and
// padding, and "Add Keystroke" and "+ Insert Delay" on one line; one column below that.
export const TOOL_CARD_MIN_WIDTH = 208;
const TOOL_CARDS = {
  gridTemplateColumns: `repeat(auto-fit, minmax(max(${TOOL_CARD_MIN_WIDTH}px, calc((100% - 48px) / 2)), 1fr))`,
};

const pressAndRelease = (button: number): Action[] => [
  { type: 'mouseDown', button },
  { type: 'mouseUp', button },
];

/** A drawing of a mouse whose buttons append their press and release. */
function MouseDrawing({ onButton }: { onButton: (button: number) => void }) {
  const buttonLabel = 'text-[10px] font-bold tracking-widest text-white/20 group-hover:text-white/60';
  return (
    <div className="relative mx-auto h-[340px] w-[220px]" data-testid="mouse-drawing">
      <div className="absolute inset-0 rounded-t-[40px] rounded-b-[60px] border-2 border-white/5 bg-[#080808]" />
      <div className="pointer-events-none absolute bottom-12 left-0 w-full text-center text-2xl font-bold tracking-widest opacity-10">
        QUEN
      </div>
      <div
        className="group absolute top-0 left-0 flex h-[140px] w-1/2 cursor-pointer items-center justify-center rounded-tl-[40px] border-r border-b border-white/5 transition-colors hover:bg-white/5"
        onClick={() => onButton(1)}
        data-testid="mouse-left"
      >
        <span className={`mt-6 ${buttonLabel}`}>LMB</span>
      </div>
      <div
        className="group absolute top-0 right-0 flex h-[140px] w-1/2 cursor-pointer items-center justify-center rounded-tr-[40px] border-b border-white/5 transition-colors hover:bg-white/5"
        onClick={() => onButton(2)}
        data-testid="mouse-right"
      >
        <span className={`mt-6 ${buttonLabel}`}>RMB</span>
      </div>
      <div
        className="absolute top-[50px] left-1/2 z-10 flex h-[50px] w-6 -translate-x-1/2 cursor-pointer items-center justify-center rounded-lg border border-white/10 bg-[#0a0a0a] transition-colors hover:border-white/30"
        onClick={() => onButton(3)}
        data-testid="mouse-middle"
      >
        <div className="h-3 w-0.5 rounded-full bg-white/20" />
      </div>
      {[
        { button: 4, top: 130 },
        { button: 5, top: 200 },
      ].map(({ button, top }) => (
        <div
          key={button}
          className="absolute -left-2 z-10 h-16 w-4 cursor-pointer rounded-l-md border border-white/10 bg-[#0a0a0a] transition-colors hover:border-white/30"
          style={{ top }}
          onClick={() => onButton(button)}
          data-testid={`mouse-x${button - 3}`}
        />
      ))}
    </div>
  );
}

/**
 * The tools that append actions: a recorded keystroke, a delay, a mouse button.
 *
 * Where the column is narrow it gives way before anything in it is cut: its padding shrinks from
 * 48 px towards 24 px with its width, and the keyboard and delay cards stand one under the other
 * once two of them no longer fit side by side with their labels on one line.
 */
export const ToolsColumn = memo(function ToolsColumn({ onAppend, delayTool, setDelayTool, onRecord }: ToolsColumnProps) {
  return (
    <div className="@container min-w-0 flex-1 overflow-y-auto" data-testid="tools">
      <div className="flex flex-col gap-12" style={TOOLS_PADDING}>
        <div className="grid max-w-3xl gap-12" style={TOOL_CARDS}>
          <div>
            <Caption>Keyboard</Caption>
            <button
              type="button"
              tabIndex={-1}
              className="group flex h-32 w-full cursor-pointer flex-col items-center justify-center rounded-lg whitespace-nowrap border border-white/5 text-white/40 transition-colors hover:border-white/20 hover:bg-white/5 hover:text-white"
              onClick={(e) => onRecord(e.timeStamp)}
              data-testid="add-keystroke"
            >
              <Keyboard size={24} />
              <span className="mt-3 text-[10px] font-bold uppercase tracking-widest">Add Keystroke</span>
            </button>
          </div>
          <div>
            <Caption>Delay</Caption>
            <div className="flex h-32 flex-col justify-between rounded-lg border border-white/5 p-6 whitespace-nowrap">
              <div className="flex items-center gap-4 border-b border-white/10 pt-2 transition-colors hover:border-white">
                <input
                  type="number"
                  min={0}
                  max={MAX_U32}
                  value={delayTool}
                  onChange={(e) => setDelayTool(readDelayField(e.target.value))}
                  className="w-24 bg-transparent text-[30px] font-light text-white outline-none"
                  data-testid="delay-tool"
                />
                <span className="text-[10px] font-bold tracking-widest text-white/30">MS</span>
              </div>
              <button
                type="button"
                tabIndex={-1}
                className="cursor-pointer text-left text-[10px] font-bold uppercase tracking-widest text-white/40 transition-colors hover:text-white"
                onClick={() => onAppend([{ type: 'delay', ms: delayTool }])}
                data-testid="insert-delay"
              >
                + Insert Delay
              </button>
            </div>
          </div>
        </div>

        <div className="max-w-3xl">
          <Caption>Mouse</Caption>
          <div className="mt-10">
            <MouseDrawing onButton={(b) => onAppend(pressAndRelease(b))} />
          </div>
        </div>
      </div>
    </div>
  );
});
