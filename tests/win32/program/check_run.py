#!/usr/bin/env python3
"""Checks what the stand-in WebView2 loader recorded of one run of the program (run.sh).

Each failed check prints one line saying what was expected and what was recorded; the exit code is
1 when any check failed.
"""
import argparse
import json
import os
import re
import sys

WS_CAPTION = 0x00C00000
WS_EX_TOPMOST, WS_EX_TRANSPARENT, WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, WS_EX_LAYERED = 0x8, 0x20, 0x80, 0x40000, 0x80000
# The stand-in's child window, as the runtime's windowed hosting puts one into the host.
STANDIN_CHILD = 'Standin_WidgetWin_0'
FALLBACK_NOTE = 'DirectComposition is not available'
HTCLIENT, HTCAPTION = 1, 2
EDGE_CODES = {'left': 10, 'right': 11, 'top': 12, 'top-left': 13, 'top-right': 14, 'bottom': 15, 'bottom-left': 16,
              'bottom-right': 17, 'header': HTCAPTION, 'centre': HTCLIENT}

CONTENT_TYPES = {
    '.html': ['text/html'],
    '.js': ['text/javascript', 'application/javascript'],
    '.css': ['text/css'],
    '.png': ['image/png'],
    '.woff2': ['font/woff2'],
    '.woff': ['font/woff'],
}


class Run:
    def __init__(self, path):
        self.lines = []
        with open(path, encoding='utf-8', errors='replace') as f:
            for raw in f:
                m = re.match(r'(\d+\.\d+) t(\d+) (.*)', raw.rstrip('\n'))
                if m:
                    self.lines.append((float(m.group(1)), int(m.group(2)), m.group(3)))

    def find(self, pattern):
        return [(t, tid, text) for t, tid, text in self.lines if re.search(pattern, text)]

    def first(self, pattern):
        found = self.find(pattern)
        return found[0] if found else None


def window_fields(text):
    fields = dict(re.findall(r'(\S+?)=(\{[^}]*\}|"(?:[^"\\]|\\.)*"|\S+)', text))
    return fields


class Checks:
    """Called as check(ok, what, detail): keeps each outcome; `report` prints them all."""

    def __init__(self):
        self.passed, self.failures = [], []

    def __call__(self, ok, what, detail=''):
        (self.passed if ok else self.failures).append(what + ('' if ok or not detail else ': ' + detail))
        return ok

    def report(self):
        return report(self.passed, self.failures)


def check_script_ran(run, check):
    """No fault the stand-ins caught, and the page script done to its end."""
    faults = run.find(r'^FAULT ')
    check(not faults, 'no fault caught by the stand-ins (a call from a wrong thread, a controller released '
          'without Close, a reference left, a navigation before a visual was given)',
          '; '.join(t for _, _, t in faults[:5]))
    step_failures = run.find(r'^STEP-FAILED ')
    check(not step_failures, 'every step of the page script was done', '; '.join(t for _, _, t in step_failures[:8]))
    check(run.first(r'^SCRIPT-END') is not None, 'the page script ran to its end')


def hits(run, alias):
    """The points of one "hit-test" of a window: name -> fields of its HIT line."""
    out = {}
    for _, _, text in run.find(rf'^HIT {alias} '):
        out[text.split()[2]] = window_fields(text)
    return out


def check_hud_passes_clicks(run, check):
    """Every point of the HUD gives a window below it, not the HUD nor a window in it."""
    grid = hits(run, 'hud')
    taken = [f'{name} ({f["x"]},{f["y"]}): {f["class"]} in {f["root"]}' for name, f in grid.items()
             if f['own'] != '0' or f['root'] == '"HUD"']
    check(len(grid) == 25 and not taken, 'hud: every point of it gives the window below it',
          f'{len(grid)} points looked at; taken by the HUD: ' + '; '.join(taken[:5]))


def rect_of(fields):
    return [int(v) for v in fields['rect'].strip('{}').split(',')]


def begin(*names):
    """Reads the arguments (--log, --stderr, --exit-code and `names`, all required) and the record, and
    checks the page script: (arguments, record, checks), or None when there is no record."""
    ap = argparse.ArgumentParser()
    for name in ('--log', '--stderr', '--exit-code') + names:
        ap.add_argument(name, required=True)
    args = ap.parse_args()
    if not os.path.exists(args.log):
        print('FAILED: the stand-in loader wrote no record (was it loaded at all?)')
        return None
    run, check = Run(args.log), Checks()
    check_script_ran(run, check)
    return args, run, check


def main():
    started = begin('--out', '--dist', '--second-exit-code', '--data')
    if not started:
        return 1
    args, run, check = started

    # --- the environment and its threads
    create = run.first(r'^CALL loader CreateCoreWebView2EnvironmentWithOptions')
    if not check(create is not None, 'the program asked for a WebView2 environment'):
        return check.report()
    ui_thread = create[1]
    folder = re.search(r'WithOptions\((?:null|"(?:[^"\\]|\\.)*"), ("(?:[^"\\]|\\.)*"|null)', create[2])
    folder = json.loads(folder.group(1)) if folder and folder.group(1) != 'null' else ''
    check('appdata\\local\\' in folder.lower() and 'com.quenloria.macros' in folder.lower(),
          'the WebView2 user-data folder lies in the local application-data folder, named after the identifier',
          repr(folder))
    off_thread = [t for _, tid, t in run.find(r'^CALL ') if tid != ui_thread]
    check(not off_thread, 'every WebView2 call came from the UI thread', '; '.join(off_thread[:3]))

    # --- views: which is which
    views = {}
    for _, _, text in run.find(r'^VIEW view\d+ \S*controller#'):
        m = re.match(r'VIEW (view\d+) (\S+) parent title=("(?:[^"\\]|\\.)*")', text)
        views.setdefault(json.loads(m.group(3)), m.group(1))
    for _, _, text in run.find(r'^WINDOW view\d+ '):
        m = re.match(r'WINDOW (view\d+) closed=\d title=("(?:[^"\\]|\\.)*")', text)
        if m and m.group(2) != '""':
            views.setdefault(json.loads(m.group(2)), m.group(1))
    main_view, hud_view = views.get('Quenloria Macros'), views.get('HUD')
    check(main_view is not None, 'a web view in the window "Quenloria Macros"', repr(views))
    check(hud_view is not None, 'a web view in the window "HUD"', repr(views))
    if not main_view:
        return check.report()

    # --- no white flash, no page laid out at a minimised size
    controllers = {}
    for _, _, text in run.find(r'^VIEW view\d+ \S*controller#'):
        m = re.match(r'VIEW (view\d+) (\S+) parent (.*)', text)
        controllers[m.group(1)] = m.group(2)
        fields = window_fields(m.group(3))
        check(fields.get('first-frame-background', '').startswith('argb(0,'),
              f'{m.group(1)}: the web view is see-through from its first frame', text)
        check(fields.get('visible') == '0', f'{m.group(1)}: its window is not shown before its page has loaded', text)
    main_controller = controllers.get(main_view)
    if main_controller:
        calls = run.find(rf'^CALL {re.escape(main_controller)} ICoreWebView2Controller\.put_(Bounds|IsVisible)\(')
        small = []
        for _, _, text in calls:
            m = re.search(r'put_Bounds\(\{(-?\d+),(-?\d+),(-?\d+),(-?\d+)\}\)', text)
            if m and (int(m.group(3)) - int(m.group(1)) < 960 or int(m.group(4)) - int(m.group(2)) < 640):
                small.append(text)
        check(not small, 'the page of "main" is never given a size below 960 x 640', '; '.join(small[:3]))
        minimizing, restored = run.first(r'^MARK minimizing'), run.first(r'^MARK restored')
        if check(minimizing is not None and restored is not None, 'the window "main" was minimised and restored'):
            during = [t for at, _, t in calls if minimizing[0] <= at <= restored[0] and 'put_IsVisible' in t]
            check([t[-2] for t in during] == ['0', '1'],
                  'minimising hides the page of "main" and restoring shows it again (IsVisible false, then true)',
                  '; '.join(during) or 'no IsVisible call')

    # --- the label before any page script
    for label, view in (('main', main_view), ('hud', hud_view)):
        if not view:
            continue
        scripts = run.find(rf'^PAGE {view} document-created-script ')
        before = [t for _, _, t in scripts if t.endswith('before-navigation')]
        ok = False
        for _, _, t in scripts:
            path = os.path.join(args.out, t.split()[4])
            text = open(path, encoding='utf-8').read() if os.path.exists(path) else ''
            ok = ok or re.search(r'label\W+' + re.escape(json.dumps(label)), text) is not None
        check(bool(before) and ok, f'the label "{label}" is set by a document-created script added before navigation',
              f'{len(before)} script(s) before navigation, label found: {ok}')

    # --- assets: every file of the page, byte-exact, with its content type
    served = {}
    for _, _, text in run.find(rf'^ASSET {main_view} '):
        m = re.match(r'ASSET \S+ (\S+) status=(\d+) type=("(?:[^"\\]|\\.)*")', text)
        served[m.group(1)] = (int(m.group(2)), json.loads(m.group(3))) if m else (0, text)
    bad = []
    count = 0
    for base, _, files in os.walk(args.dist):
        for name in files:
            count += 1
            rel = '/' + os.path.relpath(os.path.join(base, name), args.dist).replace(os.sep, '/')
            status, ctype = served.get(rel, (None, None))
            want = CONTENT_TYPES.get(os.path.splitext(name)[1], [])
            got = open(os.path.join(args.out, main_view, 'served') + rel, 'rb').read() if status == 200 else None
            expected = open(os.path.join(base, name), 'rb').read()
            if status != 200:
                bad.append(f'{rel}: status {status}')
            elif not any(ctype.split(';')[0].strip().lower() == w for w in want):
                bad.append(f'{rel}: content type {ctype!r}')
            elif got != expected:
                bad.append(f'{rel}: {len(got)} bytes served, {len(expected)} in ui/dist, or different bytes')
    check(count > 0 and not bad, f'all {count} files of ui/dist served byte-exact with their content types',
          '; '.join(bad[:6]))
    missing = served.get('/no-such-file.js', (None,))[0]
    check(missing is not None and missing != 200, 'an unknown path is not answered with 200', repr(missing))

    # --- page calls and their answers
    # What each view received from the program, decoded: (time, view, kind, text).
    received = []
    for t, _, text in run.find(r'^PAGE view\d+ answer-'):
        _, view, kind, quoted = text.split(' ', 3)
        received.append((t, view, kind[len('answer-'):], json.loads(quoted)))
    answers = {}
    for _, view, kind, text in received:
        message = json.loads(text) if kind == 'json' else None
        if isinstance(message, dict) and 'id' in message:
            answers[message['id']] = (view, message)

    def answer(n, view, ok, value=None, what=''):
        got = answers.get(n)
        good = got is not None and got[0] == view and got[1].get('ok') is ok
        if good and value is not None:
            good = got[1].get('answer') == value
        check(good, f'call {n} ({what}) answered in {view} with ok={ok}' + ('' if value is None else f' {value}'),
              repr(got))

    answer(1, main_view, True, '{"macros":[],"settings":{"snapTap":false}}', 'load_state on a fresh data folder')
    answer(2, main_view, True, 'null', 'set_snap_tap true')
    answer(3, main_view, False, None, 'set_snap_tap with the text "true"')
    answer(4, main_view, False, None, 'Stop_all: not a command')
    answer(5, main_view, False, None, 'closing the window through the shell: not granted')
    answer(6, main_view, False, None, 'opening an address through the shell plugin: not granted')
    answer(7, main_view, True, 'null', 'toggle_hud true')
    if hud_view:
        answer(8, hud_view, True, 'null', 'cancel_capture from the HUD')
        answer(9, hud_view, False, None, 'minimising the HUD through the shell: not granted')
    answer(10, main_view, True, 'null', 'save_macros')
    answer(11, main_view, True, 'null', 'stop_all')
    answer(12, main_view, True, 'null', 'toggle_hud false')
    settings = os.path.join(args.data, 'settings.json')
    stored = open(settings, encoding='utf-8').read() if os.path.exists(settings) else None
    check(stored == '{\n  "snapTap": true\n}', 'set_snap_tap stored settings.json in the roaming data folder', repr(stored))

    # --- events to both pages
    def events(view, name, since=0.0, until=float('inf')):
        return [text for t, v, _, text in received if v == view and since <= t <= until and name in text]

    for name in ('"cps"', '"bind-captured"', '"macro-state"'):
        for view in (main_view, hud_view):
            if view:
                check(bool(events(view, name)), f'the event {name} reached {view}')
    bind = events(main_view, '"bind-captured"')
    check(bool(bind) and '{\\"cancelled\\":true,\\"kind\\":\\"\\",\\"code\\":0}' in bind[0],
          'bind-captured carries {"cancelled":true,"kind":"","code":0}', bind[0] if bind else '')

    # --- focus: the trigger does nothing while "main" has the focus
    focused, outside = run.first(r'^MARK focused-main'), run.first(r'^MARK outside')
    if focused and outside:
        early = events(main_view, '"macro-state"', focused[0], outside[0])
        check(not early, 'the trigger starts no macro while "main" has the focus', '; '.join(early[:2]))
        late = events(main_view, '"macro-state"', outside[0])
        check(any('\\"running\\":true' in e for e in late) and any('\\"running\\":false' in e for e in late),
              'with another window in front the trigger starts the macro, and stop_all stops it', '; '.join(late[:3]))

    # --- navigation and new windows
    check(run.first(rf'^PAGE {main_view} navigation-cancelled "https://example.com/"') is not None,
          'an outside navigation is cancelled')
    check(run.first(rf'^PAGE {main_view} new-window-refused ') is not None, 'a new window is refused',
          '; '.join(t for _, _, t in run.find(rf'^PAGE {main_view} new-window')))

    # --- windows: sizes, styles, places
    windows = run.find(r'^WINDOW ')
    main_first = next((window_fields(t) for _, _, t in windows if t.startswith(f'WINDOW {main_view} ')), None)
    monitor = next((window_fields(t) for _, _, t in run.find(rf'^MONITOR {main_view} ')), None)
    if check(main_first is not None and monitor is not None, 'the window "main" was measured'):
        scale = int(main_first['dpi']) / 96
        style, exstyle = int(main_first['style'], 16), int(main_first['exstyle'], 16)
        client = tuple(int(v) for v in main_first['client'].split('x'))
        size = tuple(int(v) for v in main_first['size'].split('x'))
        rect = [int(v) for v in main_first['rect'].strip('{}').split(',')]
        check(client == (round(1100 * scale), round(720 * scale)), 'main: inner size 1100 x 720', repr(client))
        check((style & WS_CAPTION) != WS_CAPTION or size == client, 'main: no title bar or frame',
              f'style {style:#x}, window {size}, inner {client}')
        check(not exstyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), 'main: a taskbar button, not above other windows',
              f'exstyle {exstyle:#x}')
        check(main_first['visible'] == '1', 'main: visible')
        check(main_first.get('icon') == '1', 'main: carries the program\'s icon')
        check(main_first['min-track'] == f'{round(960 * scale)}x{round(640 * scale)}', 'main: at least 960 x 640',
              main_first['min-track'])
        centres = []
        for key in ('rect', 'work'):
            r = [int(v) for v in monitor[key].strip('{}').split(',')]
            centres.append(((r[0] + r[2]) / 2, (r[1] + r[3]) / 2))
        centre = ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        check(any(abs(centre[0] - c[0]) <= 2 and abs(centre[1] - c[1]) <= 2 for c in centres), 'main: centred',
              f'window centre {centre}, monitor and work-area centres {centres}')
    if hud_view:
        hud = next((window_fields(t) for _, _, t in windows if t.startswith(f'WINDOW {hud_view} closed=0')), None)
        hud_monitor = next((window_fields(t) for _, _, t in run.find(rf'^MONITOR {hud_view} ')), None)
        if check(hud is not None and hud_monitor is not None, 'the window "hud" was measured while open'):
            scale = int(hud['dpi']) / 96
            exstyle = int(hud['exstyle'], 16)
            client = tuple(int(v) for v in hud['client'].split('x'))
            rect = [int(v) for v in hud['rect'].strip('{}').split(',')]
            mon = [int(v) for v in hud_monitor['rect'].strip('{}').split(',')]
            check(client == (round(200 * scale), round(100 * scale)), 'hud: inner size 200 x 100', repr(client))
            need = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST
            check(exstyle & need == need, 'hud: click-through (layered, transparent) and above other windows',
                  f'exstyle {exstyle:#x}')
            check(bool(exstyle & WS_EX_TOOLWINDOW or hud['owner'] not in ('0000000000000000', '(nil)'))
                  and not exstyle & WS_EX_APPWINDOW, 'hud: no taskbar button', f'exstyle {exstyle:#x}, owner {hud["owner"]}')
            x = ((mon[2] - mon[0]) / scale - 220) * scale
            check(abs(rect[0] - x) <= 1 and abs(rect[1] - 20 * scale) <= 1,
                  'hud: placed at (monitor width / scale - 220, 20)', f'at ({rect[0]}, {rect[1]}), expected ({x}, {20 * scale})')
        gone = run.first(rf'^VIEW {hud_view} closed')
        check(gone is not None and run.first(r'^STEP \d+ post-string main .*"show":false') is not None
              and gone[0] > run.first(r'^STEP \d+ post-string main .*"show":false')[0],
              'hud: its controller is closed after toggle_hud false')

    # --- see-through pages, settings
    for _, _, text in run.find(r'^CONTROLLER '):
        name, view = text.split()[1], re.search(r'view=(\S+)', text).group(1)
        if 'closed=0' in text:
            check('background=argb(0,' in text, f'{view}: the web view is see-through (background alpha 0)', text)
            if not name.startswith('composition'):
                check('external-drop=0' in text, f'{view}: files dropped on the window are ignored', text)
    last_settings = {}
    for _, _, text in run.find(r'^SETTINGS '):
        last_settings[text.split()[1]] = dict(kv.split('=') for kv in text.split()[2:])
    for view, values in last_settings.items():
        for key in ('AreDevToolsEnabled', 'AreDefaultContextMenusEnabled', 'IsZoomControlEnabled',
                    'AreBrowserAcceleratorKeysEnabled', 'IsStatusBarEnabled'):
            check(values.get(key) == '0', f'{view}: {key} off', values.get(key))
    check(not run.find(r'devtools-opened'), 'the developer tools were never opened')

    # --- the end
    check(args.exit_code == '0', 'the program ends with exit code 0 when "main" is closed', args.exit_code)
    closing, detach = run.first(r'^STEP \d+ close main'), run.first(r'^DETACH process-exit')
    if check(closing is not None and detach is not None, 'the close of "main" and the end of the process were seen'):
        check(detach[0] - closing[0] >= 300, 'the process ends at least 300 ms after the close of "main"',
              f'{detach[0] - closing[0]:.0f} ms')
    check(args.second_exit_code == '0', 'a second start ends by itself with exit code 0', args.second_exit_code)

    # --- the user's pointer on the windows, with the runtime's child window over the client area
    check(run.first(rf'^CHILD {main_view} created') is not None,
          'main: the windowed web view put its child window into the window')
    edges = hits(run, 'main')
    wrong = [f'{name}: {f.get("class")} in {f.get("root")} answers {f.get("code")}, expected {code}'
             for name, code in EDGE_CODES.items() for f in [edges.get(name, {})]
             if f.get('code') != str(code) or f.get('own') != '1']
    check(edges and not wrong, 'main: its edges and corners answer as resize borders, its header as a caption, '
          'its centre as the page', '; '.join(wrong[:5]) or 'no hit test recorded')
    check(edges.get('centre', {}).get('class') == json.dumps(STANDIN_CHILD),
          'main: the page\'s child window lies under the centre (the resize band does not cover the page)',
          repr(edges.get('centre')))
    sizes = {text.split()[2]: window_fields(text) for _, _, text in run.find(r'^MEASURE main ')}
    names = ('start', 'grown', 'smallest', 'moved', 'corner', 'shortest')
    if check(all(k in sizes for k in names), 'main: dragged with the mouse', repr(sorted(sizes))):
        scale = int(sizes['start']['dpi']) / 96
        start, grown, smallest, moved, corner, shortest = (rect_of(sizes[k]) for k in names)
        width = lambda r: r[2] - r[0]
        height = lambda r: r[3] - r[1]
        check(abs(width(grown) - width(start) - 120) <= 2 and grown[2] == start[2] and height(grown) == height(start),
              'main: dragging its left edge 120 pixels out makes it 120 pixels wider', f'{start} -> {grown}')
        # Wine's sizing loop stops one pixel short of the minimum; Windows stops at it.
        check(round(960 * scale) <= width(smallest) <= round(960 * scale) + 1 and smallest[2] == start[2],
              'main: dragging its left edge past the minimum stops at 960 pixels', f'{grown} -> {smallest}')
        controller = re.search(r'^VIEW \S+ (\S+) ', run.first(rf'^VIEW {main_view} \S*controller#')[2]).group(1)
        bounds = [[int(v) for v in m.group(1).split(',')] for _, _, t in run.find(rf'^CALL {controller} \S+\.put_Bounds')
                  for m in [re.search(r'\(\{([-\d,]+)\}\)', t)] if m]
        small = [b for b in bounds if b[2] - b[0] < round(960 * scale) or b[3] - b[1] < round(640 * scale)]
        check(len(bounds) > 2 and not small, 'main: the page follows the drags and is never given less than 960 x 640',
              f'{len(bounds)} sizes given; too small: {small[:3]}')
        check(moved[0] - smallest[0] == 30 and moved[1] - smallest[1] == 20 and width(moved) == width(smallest)
              and height(moved) == height(smallest), 'main: dragging the header moves it', f'{smallest} -> {moved}')
        check(corner[:2] == moved[:2] and abs(width(corner) - width(moved) - 60) <= 2
              and abs(height(corner) - height(moved) - 40) <= 2,
              'main: dragging its bottom-right corner makes it wider and taller', f'{moved} -> {corner}')
        check(round(640 * scale) <= height(shortest) <= round(640 * scale) + 1 and shortest[3] == corner[3],
              'main: dragging its top edge down past the minimum stops at 640 pixels', f'{corner} -> {shortest}')
    if hud_view:
        check_hud_passes_clicks(run, check)
        hud_controller = run.first(rf'^CONTROLLER \S+ view={hud_view} ')
        check(hud_controller is not None and hud_controller[2].split()[1].startswith('controller#'),
              'hud: without DirectComposition the HUD is the windowed web view', repr(hud_controller))
    stderr = open(args.stderr, encoding='utf-8', errors='replace').read() if os.path.exists(args.stderr) else ''
    check(stderr.count(FALLBACK_NOTE) == 1, 'without DirectComposition the program says so once on standard error',
          f'{stderr.count(FALLBACK_NOTE)} times')

    unimplemented = sorted({t.split(' ', 2)[2] for _, _, t in run.find(r'^UNIMPLEMENTED ')})
    if unimplemented:
        print('note: the program called methods the stand-in does not implement: ' + ', '.join(unimplemented))
    return check.report()


def report(passed, failures):
    for p in passed:
        print('  ok: ' + p)
    for f in failures:
        print('FAILED: ' + f)
    print(f'{len(passed)} checks passed, {len(failures)} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
