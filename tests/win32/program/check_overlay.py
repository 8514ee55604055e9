#!/usr/bin/env python3
"""Checks the run of the program with the stand-in DirectComposition (run.sh, case "overlay"): the HUD
is hosted by the composition controller, drawing into a visual of a window without a redirection
bitmap, and takes no click.

Each failed check prints one line saying what was expected and what was recorded; the exit code is
1 when any check failed.
"""
import os
import re
import sys

from check_run import FALLBACK_NOTE, begin, check_hud_passes_clicks, window_fields

WS_EX_TOPMOST, WS_EX_TRANSPARENT, WS_EX_TOOLWINDOW, WS_EX_LAYERED = 0x8, 0x20, 0x80, 0x80000
WS_EX_NOREDIRECTIONBITMAP = 0x200000


def main():
    started = begin()
    if not started:
        return 1
    args, run, check = started

    composition = run.first(r'^VIEW view\d+ composition-controller#')
    if not check(composition is not None, 'hud: hosted by a composition controller',
                 '; '.join(t for _, _, t in run.find(r'^VIEW view\d+ \S*controller#'))):
        return check.report()
    view = composition[2].split()[1]
    check('title="HUD"' in composition[2], 'the composition controller is the HUD\'s', composition[2])
    check(run.first(rf'^CHILD {view} ') is None, 'hud: no child window of the runtime lies in it')

    # The order of the calls, as the log has them (the two stand-ins write into one file).
    order = [text for _, _, text in run.lines]

    def at(pattern, start=0):
        for i in range(start, len(order)):
            if re.search(pattern, order[i]):
                return i
        return -1

    device = at(r'^DCOMP DCompositionCreateDevice2\(null\) -> device\d+')
    target = at(r'^DCOMP device\d+ CreateTargetForHwnd\(\S+, topmost=1\) exstyle=\S+ title="HUD" -> target\d+')
    visual = at(r'^DCOMP device\d+ CreateVisual -> visual\d+')
    root = at(r'^DCOMP target\d+ SetRoot\(visual\d+\)')
    controller = at(r'^VIEW view\d+ composition-controller#')
    given = at(rf'^VIEW {view} root-visual-target set')
    commit = at(r'^DCOMP device\d+ Commit$', max(given, 0))
    navigate = at(rf'^PAGE {view} navigate ')
    steps = {'device': device, 'target for the HUD': target, 'visual': visual, 'visual as the target\'s root': root,
             'composition controller': controller, 'visual given to the controller': given,
             'commit after it': commit, 'navigation': navigate}
    check(all(i >= 0 for i in steps.values()) and device < target < root and visual < root < controller < given
          < commit < navigate,
          'hud: device, target, visual, root, controller, the visual given to it, commit, then the page',
          ', '.join(f'{k} at {v}' for k, v in steps.items()))
    if target >= 0:
        exstyle = int(re.search(r'exstyle=(0x[0-9a-f]+)', order[target]).group(1), 16)
        check(exstyle & WS_EX_NOREDIRECTIONBITMAP and exstyle & WS_EX_TOPMOST and exstyle & WS_EX_TOOLWINDOW,
              'hud: its window has no redirection bitmap, stays above others and has no taskbar button',
              f'exstyle {exstyle:#x}')
    hud = next((window_fields(t) for _, _, t in run.find(rf'^WINDOW {view} closed=0')), None)
    if check(hud is not None, 'the window "hud" was measured while open'):
        exstyle = int(hud['exstyle'], 16)
        need = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOREDIRECTIONBITMAP
        check(exstyle & need == need, 'hud: transparent to the mouse and above other windows', f'exstyle {exstyle:#x}')
        check(hud['foreground'] == '1', 'hud: activated when built', hud['foreground'])
    controller_line = next((t for _, _, t in run.find(rf'^CONTROLLER composition-controller#\d+ view={view} ')), '')
    check('background=argb(0,' in controller_line, 'hud: the web view is see-through (background alpha 0)',
          controller_line)
    check(not run.find(rf'^CALL composition-controller#\d+ ICoreWebView2CompositionController\.SendMouseInput'),
          'hud: no mouse input is forwarded to the page')
    check_hud_passes_clicks(run, check)
    stderr = open(args.stderr, encoding='utf-8', errors='replace').read() if os.path.exists(args.stderr) else ''
    check(FALLBACK_NOTE not in stderr, 'with DirectComposition there is no note of a fallback', stderr[-300:])
    check(run.first(rf'^VIEW {view} closed') is not None, 'hud: its controller is closed after toggle_hud false')
    check(args.exit_code == '0', 'the program ends with exit code 0 when "main" is closed', args.exit_code)
    return check.report()


if __name__ == '__main__':
    sys.exit(main())
