import { Lock } from 'lucide-react';
import { useMacroStore } from '../store/macroStore';
import { ToggleSwitch } from './ToggleSwitch';

const CARD = 'flex items-center justify-between rounded-lg border border-white/5 bg-[#0c0c0c] p-6';

function DisabledCard({ title, text, badge }: { title: string; text: string; badge: string }) {
  return (
    <div className={`${CARD} pointer-events-none relative overflow-hidden opacity-50`} data-testid="disabled-card">
      <div className="blur-[8px]">
        <div className="text-sm font-bold">{title}</div>
        <div className="mt-1 text-xs text-white/40">{text}</div>
      </div>
      <div className="blur-[8px]">
        <ToggleSwitch checked={false} onChange={() => {}} />
      </div>
      <div className="absolute inset-0 flex items-center justify-center bg-black/40">
        <div className="flex items-center gap-2 rounded-lg border border-white/10 bg-black px-3 py-1.5 text-[10px] font-bold tracking-widest text-white/60">
          <Lock size={12} />
          <span>{badge}</span>
        </div>
      </div>
    </div>
  );
}

/** The engine's optional features; only Snap-Mouse works. */
export function FeaturesPage() {
  const snapTap = useMacroStore((s) => s.settings.snapTap);
  const setSnapTap = useMacroStore((s) => s.setSnapTap);

  return (
    <div className="flex-1 overflow-y-auto bg-[#0a0a0a] p-12" data-testid="features">
      <h1 className="text-3xl font-extrabold tracking-tight">Engine Features</h1>
      <p className="mt-2 text-sm font-medium text-white/40">Управление функциями движка.</p>
      <div className="mt-10 flex max-w-3xl flex-col gap-4">
        <div className={CARD}>
          <div className="flex items-center gap-3">
            <span className="text-[15px] font-semibold">Snap-Mouse</span>
            <span className="rounded-md border border-white/10 bg-white/5 px-2 py-1 text-[10px] font-semibold text-white/50">
              Экспериментальная функция
            </span>
          </div>
          <div data-testid="snap-switch">
            <ToggleSwitch checked={snapTap} onChange={(on) => void setSnapTap(on)} />
          </div>
        </div>
        <DisabledCard
          title="Rapid Trigger API"
          text="Динамический сброс точки срабатывания клавиш."
          badge=" IN DEVELOPMENT"
        />
        <DisabledCard
          title="AI Recoil Control"
          text="Умная компенсация отдачи на основе машинного обучения."
          badge=" COMING SOON"
        />
      </div>
    </div>
  );
}
