// The keyboard and the mouse as a quick user works them, in the window's smallest size.
import { focusTests } from './focusCases.mjs';

focusTests({ width: 960, height: 640 });
