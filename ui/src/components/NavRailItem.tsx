import type { LucideIcon } from 'lucide-react';

interface NavRailItemProps {
  icon: LucideIcon;
  label: string;
  active: boolean;
  onClick: () => void;
}

/** One entry of the navigation rail: an icon square with its label below. */
export function NavRailItem({ icon: Icon, label, active, onClick }: NavRailItemProps) {
  return (
    <div className="group flex cursor-pointer flex-col items-center gap-2" onClick={onClick} data-nav={label}>
      <div
        className={`flex h-12 w-12 items-center justify-center rounded-lg transition-all duration-300 ${
          active
            ? 'bg-white/10 text-white shadow-[0_0_20px_rgba(255,255,255,0.05)]'
            : 'text-white/30 group-hover:bg-white/5 group-hover:text-white/70'
        }`}
      >
        <Icon size={22} strokeWidth={1.5} />
      </div>
      <span
        className={`text-[9px] font-bold tracking-widest ${active ? 'text-white' : 'text-white/30 group-hover:text-white/60'}`}
      >
        {label}
      </span>
    </div>
  );
}
