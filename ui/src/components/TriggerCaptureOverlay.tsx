import { Mouse } from 'lucide-react';
import { useMacroStore } from '../store/macroStore';
import { CaptureLayer } from './CaptureLayer';

// The browser's button numbers to ours: main, middle, secondary, back, forward.
const BROWSER_BUTTON_TO_BUTTON: Record<number, number> = { 0: 1, 1: 3, 2: 2, 3: 4, 4: 5 };

/** Sets the selected macro's trigger to the next key or mouse button pressed in the page. */
export function TriggerCaptureOverlay({ openedAt, onClose }: { openedAt: number; onClose: () => void }) {
  const setTrigger = (kind: 'key' | 'mouse', code: number) => {
    const { selectedId, updateMacro } = useMacroStore.getState();
    if (!selectedId) return;
    updateMacro(selectedId, { trigger: { kind, code } });
    onClose();
  };

  return (
    <CaptureLayer
      icon={Mouse}
      title="Ожидание ввода..."
      prompt="НАЖМИТЕ ЛЮБУЮ КЛАВИШУ ИЛИ КНОПКУ МЫШИ"
      cancelText="ОТМЕНА (ESC)"
      className="absolute inset-0"
      testId="trigger-overlay"
      openedAt={openedAt}
      onCancel={onClose}
      onKey={(vk) => setTrigger('key', vk)}
      onMouseDown={(e) => {
        e.preventDefault();
        e.stopPropagation();
        // A later press of the click sequence that opened the layer (the second press of a double
        // click on the trigger button) is not a choice of trigger.
        if (e.detail > 1) return;
        const button = BROWSER_BUTTON_TO_BUTTON[e.button];
        if (button !== undefined) setTrigger('mouse', button);
      }}
    />
  );
}
