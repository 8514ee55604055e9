// The main window at its default size.
import { describeScreensAt, sharedBrowser } from './layoutScreens.mjs';

describeScreensAt({ width: 1100, height: 720 }, sharedBrowser());
