interface ToggleSwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
}

/** An on/off switch that always shows its owner's value; worked with the mouse only. */
export function ToggleSwitch({ checked, onChange }: ToggleSwitchProps) {
  return (
    <div
      role="switch"
      aria-checked={checked}
      className={`relative h-5 w-10 shrink-0 cursor-pointer rounded-lg transition-all duration-300 ${
        checked ? 'bg-white' : 'border border-white/5 bg-white/10'
      }`}
      onClick={() => onChange(!checked)}
    >
      <div
        className={`absolute h-3 w-3 rounded transition-all duration-300 ${
          checked ? 'top-1 left-6 bg-black shadow-sm' : 'top-[3px] left-[3px] bg-white/40'
        }`}
      />
    </div>
  );
}
