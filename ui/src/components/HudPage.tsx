import { useEffect, useState } from 'react';
import { listen } from '../bridge';
import type { CpsPayload } from '../types';

/** The colour of a clicks-per-second figure: red from 12, amber from 8, green below. */
export function cpsColour(v: number): string {
  if (v >= 12) return '#ff5050';
  if (v >= 8) return '#ffc800';
  return '#64ff64';
}

const OUTLINE = '2px 2px 0 #000, -1px -1px 0 #000, 1px -1px 0 #000, -1px 1px 0 #000, 1px 1px 0 #000';

/** The clicks-per-second readout of the HUD window. */
export function HudPage() {
  const [cps, setCps] = useState<CpsPayload>({ l: 0, r: 0 });

  useEffect(() => {
    const registration = listen<CpsPayload>('cps', ({ payload }) => setCps({ l: payload.l, r: payload.r }));
    // Removed once registered, also when the page goes before the registration is in place.
    return () => {
      registration.then((unlisten) => unlisten()).catch(() => {});
    };
  }, []);

  return (
    <div
      className="no-drag flex h-screen w-screen flex-col justify-center px-4 font-bold tracking-widest"
      style={{ textShadow: OUTLINE }}
    >
      <div className="text-right text-2xl" style={{ color: cpsColour(cps.l) }} data-testid="hud-l">
        LMB: {cps.l}
      </div>
      <div className="text-right text-2xl" style={{ color: cpsColour(cps.r) }} data-testid="hud-r">
        RMB: {cps.r}
      </div>
    </div>
  );
}
