// The main window at a size larger than its default.
import { describeScreensAt, sharedBrowser } from './layoutScreens.mjs';

describeScreensAt({ width: 1600, height: 900 }, sharedBrowser());
