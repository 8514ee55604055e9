import { Keyboard } from 'lucide-react';
import { CaptureLayer } from './CaptureLayer';

/** Records one key pressed in the page as a press and a release. */
export function KeystrokeOverlay(props: { openedAt: number; onRecord: (vk: number) => void; onClose: () => void }) {
  const { openedAt, onRecord, onClose } = props;
  return (
    <CaptureLayer
      icon={Keyboard}
      title="Record Keystroke..."
      prompt="PRESS ANY KEY ON YOUR KEYBOARD"
      cancelText="CANCEL (ESC)"
      className="absolute inset-0"
      testId="keystroke-overlay"
      openedAt={openedAt}
      onCancel={onClose}
      onKey={(vk) => {
        onRecord(vk);
        onClose();
      }}
    />
  );
}
