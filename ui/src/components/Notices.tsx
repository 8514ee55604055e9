import { TriangleAlert } from 'lucide-react';
import { useMacroStore } from '../store/macroStore';

const NOTICE = 'flex shrink-0 items-center gap-3 border-b px-6 py-2 text-[12px] font-medium';
const ACTION =
  'shrink-0 cursor-pointer rounded-md border border-white/10 px-3 py-1 text-[10px] font-bold uppercase tracking-widest text-white/70 transition-colors hover:bg-white/5 hover:text-white';

/**
 * What the user must know about the stored macros: a save that failed (shown until a save
 * succeeds, since every change made meanwhile exists only in this page), a stored macro file that
 * could not be read (shown until closed), and one that could not even be kept aside, so that
 * nothing is stored until the program starts again (shown for good).
 */
export function Notices() {
  const saveError = useMacroStore((s) => s.saveError);
  const settingsSaveError = useMacroStore((s) => s.settingsSaveError);
  const corruptCopy = useMacroStore((s) => s.corruptCopy);
  const keptFile = useMacroStore((s) => s.keptFile);
  // Once the user has macros again, the library is no longer what the failed load left.
  const libraryEmpty = useMacroStore((s) => s.macros.length === 0);
  const retrySaves = useMacroStore((s) => s.retrySaves);
  const dismissCorruptCopy = useMacroStore((s) => s.dismissCorruptCopy);
  if (saveError === null && settingsSaveError === null && corruptCopy === null && keptFile === null) return null;

  return (
    <div className="no-drag flex shrink-0 flex-col" role="alert">
      {keptFile !== null && (
        <div className={`${NOTICE} border-red-500/30 bg-red-500/10 text-red-200`} data-testid="kept-file">
          <TriangleAlert size={14} className="shrink-0 text-red-400" />
          <span className="min-w-0 flex-1 break-words">
            Сохранённые макросы не загружены, а их файл нельзя скопировать ({keptFile.reason}), поэтому он оставлен как
            есть и изменения не сохраняются, пока программа не будет запущена заново с исправным файлом. Файл:{' '}
            <span className="select-text font-mono text-[11px]">{keptFile.path}</span>
          </span>
        </div>
      )}
      {(saveError !== null || settingsSaveError !== null) && (
        <div className={`${NOTICE} border-red-500/30 bg-red-500/10 text-red-200`} data-testid="save-error">
          <TriangleAlert size={14} className="shrink-0 text-red-400" />
          <span className="min-w-0 flex-1 break-words">
            {saveError !== null && (
              <>
                Не удалось сохранить макросы: {saveError}. Изменения пока есть только в этом окне; они будут сохранены при
                следующем изменении или повторе.
              </>
            )}
            {saveError !== null && settingsSaveError !== null && ' '}
            {settingsSaveError !== null && (
              <>
                Не удалось сохранить настройки: {settingsSaveError}. Выбранное значение действует, пока программа открыта;
                оно будет сохранено при следующем изменении или повторе.
              </>
            )}
          </span>
          <button type="button" tabIndex={-1} className={ACTION} onClick={retrySaves} data-testid="save-retry">
            Повторить
          </button>
        </div>
      )}
      {corruptCopy !== null && (
        <div className={`${NOTICE} border-amber-500/30 bg-amber-500/10 text-amber-100`} data-testid="corrupt-copy">
          <TriangleAlert size={14} className="shrink-0 text-amber-400" />
          <span className="min-w-0 flex-1 break-words">
            {libraryEmpty
              ? 'Сохранённые макросы не удалось прочитать, поэтому библиотека пуста.'
              : 'Сохранённые макросы не удалось прочитать, поэтому библиотека открылась пустой.'}{' '}
            Копия файла сохранена здесь:{' '}
            <span className="select-text font-mono text-[11px]">{corruptCopy}</span>
          </span>
          <button type="button" tabIndex={-1} className={ACTION} onClick={dismissCorruptCopy} data-testid="corrupt-copy-close">
            Закрыть
          </button>
        </div>
      )}
    </div>
  );
}
