#pragma once
// The page side of the stand-in: a script of steps, read from the file named by QM_STANDIN_PAGE,
// run on the program's UI thread once its first environment exists.
//
// One step a line ('#' starts a comment); <view> is an alias, bound to a window title by "alias":
//   alias <name> <window title>       the views whose parent window has this title
//   wait-loaded <view> <ms>           until the view's document has loaded
//   wait-gone <view> <ms>             until no open view has that title
//   fetch <view> <path>               the page asks for a resource (path or address)
//   post-json <view> <json>           the page posts a web message (an object, say)
//   post-string <view> <text>         the page posts a string
//   await <view> <ms> <text>          until something the program sent to that view since the
//                                     last post holds <text>
//   navigate <view> <address>         the page navigates itself (a link)
//   new-window <view> <address>       the page opens a window
//   windows                           logs every view's window, settings and controller
//   activate <view>                   brings the view's window to the foreground
//   activate-outside                  brings a window of another "application" to the foreground
//   key <virtual key>                 presses and releases a key (SendInput, as a user's key)
//   close <view>                      the system's close command for the view's window
//   wait-file <name> <ms>             until the file <name> exists in the output folder (the
//                                     suite's answer to a MARK it acted on)
//   minimize <view>, restore <view>   the window minimised, or restored (ShowWindow)
//   process-failed <view> renderer    the view's renderer process ends
//   process-failed browser            the browser process ends (every view hears of it)
//   keys-down                         logs the keys the system holds down now
//   sleep <ms>
//   mark <text>                       a line in the log
//   drag-region, hit-test, drag, measure: see pointer_steps.hpp
// Every step is logged "STEP <n> <line>"; a step that cannot be done is logged "STEP-FAILED".
namespace standin {

void start_page_script();

}  // namespace standin
