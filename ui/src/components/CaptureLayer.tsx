import { useLayoutEffect, useRef, type MouseEvent, type ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import { lookupVk } from '../keys/tables';
import { claimKeyboard } from './keyboardOwner';

interface CaptureLayerProps {
  icon: LucideIcon;
  title: string;
  prompt: string;
  cancelText: string;
  className: string;
  // The time stamp of the click that opened the layer: keys pressed before it are not the layer's.
  openedAt: number;
  // A key that has a virtual-key code; Escape cancels instead, and other keys are ignored.
  onKey: (vk: number) => void;
  onMouseDown?: (e: MouseEvent<HTMLDivElement>) => void;
  onCancel: () => void;
  testId: string;
  children?: ReactNode;
}

/** A blurred layer that holds the keyboard from the click that opened it and waits for one input. */
export function CaptureLayer(props: CaptureLayerProps) {
  const { icon: Icon, title, prompt, cancelText, className, openedAt, onKey, onMouseDown, onCancel, testId } = props;
  const layer = useRef<HTMLDivElement>(null);
  const handlers = useRef({ onKey, onCancel });
  handlers.current = { onKey, onCancel };

  // No key pressed while the layer waits reaches the page or the browser, wherever the focus is.
  // Claimed, and the focus taken, as the layer is put on screen, before any later event is handled.
  useLayoutEffect(
    () =>
      claimKeyboard(
        openedAt,
        (e) => {
          if (e.key === 'Escape') {
            handlers.current.onCancel();
            return;
          }
          const vk = lookupVk(e);
          if (vk !== undefined) handlers.current.onKey(vk);
        },
        layer.current ?? undefined,
      ),
    [openedAt],
  );

  return (
    <div
      ref={layer}
      tabIndex={-1}
      className={`z-40 flex flex-col items-center justify-center bg-[#050505f2] outline-none backdrop-blur-md ${className}`}
      onMouseDown={onMouseDown}
      onContextMenu={(e) => e.preventDefault()}
      data-testid={testId}
    >
      <Icon size={48} strokeWidth={1} className="animate-pulse text-white/40" />
      <h3 className="mt-6 text-xl font-medium tracking-wide text-white">{title}</h3>
      <p className="mt-3 text-[13px] tracking-wider text-white/40">{prompt}</p>
      <button
        type="button"
        tabIndex={-1}
        className="mt-12 cursor-pointer rounded-lg border border-white/10 px-6 py-2 text-[10px] font-bold tracking-widest text-white/50 transition-colors hover:bg-white/5 hover:text-white"
        onMouseDown={(e) => e.stopPropagation()}
        onClick={onCancel}
        data-testid={`${testId}-cancel`}
      >
        {cancelText}
      </button>
    </div>
  );
}
