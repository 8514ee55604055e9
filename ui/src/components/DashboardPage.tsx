import type { ReactNode } from 'react';
import { useMacroStore } from '../store/macroStore';

function Card({ title, value, note }: { title: string; value: ReactNode; note: string }) {
  return (
    <div className="rounded-lg border border-white/5 bg-[#0c0c0c] p-6">
      <div className="text-[10px] font-bold uppercase tracking-widest text-white/30">{title}</div>
      <div className="mt-3 text-3xl font-light text-white" data-card={title}>
        {value}
      </div>
      <div className="mt-2 text-xs text-white/40">{note}</div>
    </div>
  );
}

/** Information about the macros and the engine; changes nothing. */
export function DashboardPage() {
  const macros = useMacroStore((s) => s.macros);
  const running = useMacroStore((s) => s.running);
  const snapTap = useMacroStore((s) => s.settings.snapTap);

  const runningCount = macros.filter((m) => running[m.id]).length;
  const boundCount = macros.filter((m) => m.trigger !== null && m.trigger !== undefined).length;

  return (
    <div className="flex-1 overflow-y-auto p-12">
      <div className="max-w-3xl">
        <h1 className="mb-8 text-3xl font-extrabold tracking-tight">Dashboard</h1>
        <div className="grid grid-cols-2 gap-4">
          <Card title="Macros" value={macros.length} note={`С триггером: ${boundCount}`} />
          <Card title="Running" value={runningCount} note="Макросы, работающие сейчас" />
          <Card title="Snap-Mouse" value={snapTap ? 'ON' : 'OFF'} note="Переключается на странице FEATURES" />
          <Card title="Emergency stop" value="END" note="Клавиша End останавливает все макросы" />
        </div>
      </div>
    </div>
  );
}
