// The keyboard and the mouse as a quick user works them, in the window's default size.
import { focusTests } from './focusCases.mjs';

focusTests({ width: 1100, height: 720 });
