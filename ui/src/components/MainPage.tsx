import { useEffect, useState } from 'react';
import { Cpu, LayoutDashboard, Settings, TriangleAlert, Zap } from 'lucide-react';
import { useMacroStore } from '../store/macroStore';
import { NavRailItem } from './NavRailItem';
import { MacroLibrary } from './MacroLibrary';
import { FeaturesPage } from './FeaturesPage';
import { DashboardPage } from './DashboardPage';
import { TriggerCaptureOverlay } from './TriggerCaptureOverlay';
import { Notices } from './Notices';
import { useButtonsTakeNoFocus } from './buttonFocus';

export type Tab = 'macros' | 'features' | 'dashboard';

// The store is started once per page load, however often the frame is mounted.
let storeStarted = false;

/** The frame of the main window: header, navigation rail and the current tab. */
export function MainPage() {
  const [tab, setTab] = useState<Tab>('macros');
  // The time stamp of the click that opened the trigger capture, while it is open.
  const [capturing, setCapturing] = useState<number | null>(null);

  useEffect(() => {
    if (storeStarted) return;
    storeStarted = true;
    void useMacroStore.getState().init();
  }, []);

  useButtonsTakeNoFocus();

  // The page is the whole application: the mouse's back and forward buttons must never navigate
  // away from it (the browser acts on their release unless that is cancelled).
  useEffect(() => {
    const keepPage = (e: MouseEvent) => {
      if (e.button === 3 || e.button === 4) e.preventDefault();
    };
    window.addEventListener('mouseup', keepPage);
    return () => window.removeEventListener('mouseup', keepPage);
  }, []);

  return (
    <div
      className="flex h-screen w-screen flex-col overflow-hidden bg-[#050505] font-sans text-[#ececec]"
      onContextMenu={(e) => e.preventDefault()}
    >
      <header className="drag-region relative z-50 flex h-14 shrink-0 items-center justify-between border-b border-white/5 bg-[#0a0a0a] px-6">
        <div className="flex items-center gap-3">
          <img src="/macros_logo.png" alt="Logo" className="h-6 w-6 object-contain" draggable={false} />
          <div className="flex flex-col leading-none">
            <span className="text-[15px] font-bold tracking-wide text-white">Quenloria</span>
            <span className="mt-1 text-[10px] font-semibold uppercase text-blue-400/80">Macro Engine</span>
          </div>
        </div>
        <div className="no-drag flex items-center gap-6">
          <div
            className="flex cursor-default items-center gap-2 text-[10px] font-bold tracking-widest text-red-500/60 transition-colors hover:text-red-500"
            data-testid="stop-hint"
          >
            <TriangleAlert size={14} strokeWidth={2} />
            <span>EMERGENCY STOP: END</span>
          </div>
          <div className="h-4 w-px bg-white/10" />
          <button
            type="button"
            tabIndex={-1}
            className="cursor-pointer text-white/30 transition-colors hover:text-white"
            onClick={() => setTab('features')}
            aria-label="Settings"
            data-testid="gear"
          >
            <Settings size={18} strokeWidth={1.5} />
          </button>
        </div>
      </header>
      <Notices />

      <div className="relative flex min-h-0 flex-1">
        <nav className="no-drag flex w-20 shrink-0 flex-col items-center gap-6 border-r border-white/5 bg-[#080808] pt-6">
          <NavRailItem icon={LayoutDashboard} label="DASHBOARD" active={tab === 'dashboard'} onClick={() => setTab('dashboard')} />
          <NavRailItem icon={Cpu} label="MACROS" active={tab === 'macros'} onClick={() => setTab('macros')} />
          <NavRailItem icon={Zap} label="FEATURES" active={tab === 'features'} onClick={() => setTab('features')} />
        </nav>
        <main className="no-drag flex min-w-0 flex-1 bg-[#0a0a0a]">
          {tab === 'macros' && <MacroLibrary onCapture={setCapturing} />}
          {tab === 'features' && <FeaturesPage />}
          {tab === 'dashboard' && <DashboardPage />}
        </main>
        {capturing !== null && <TriggerCaptureOverlay openedAt={capturing} onClose={() => setCapturing(null)} />}
      </div>
    </div>
  );
}
