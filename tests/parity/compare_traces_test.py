#!/usr/bin/env python3
"""The comparison of the two worlds on hand-made trace pairs and snapshot pictures: each compared field and
each kind of picture difference planted once is found and named, each allowed difference passes and is
named. The step text as both worlds really drew it (fixtures/) keeps the text tolerance honest.
Usage: compare_traces_test.py COMPARE_TRACES.py"""
import copy
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

COMPARE = None  # the script under test, from the command line
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")

STEP = "Ch1.T_zyk_linie<.mw_schritt_am>"
HAND = "Ch1.T_zyk_linie<.mw_handein>"
ACK = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>"


def poll(t, step, hand):
    return [{"t": t, "ev": "tick"},
            {"t": t, "ev": "read", "name": STEP, "value": step},
            {"t": t, "ev": "read", "name": HAND, "value": hand}]


# The simulator's side: a run that has every compared kind once, three polls that differ and an idle one.
SIM = (poll(500, 0, 0)
       + poll(1000, 2003, 257)
       + [{"t": 1000, "ev": "picture", "file": "Standard\\OK_1280.gif", "ok": True, "path": "../line/OK.gif"},
          {"t": 1000, "ev": "lookupText", "key": "@MaterialChange.M2.3", "text": "Change the die"},
          {"t": 1000, "ev": "status", "code": 1},
          {"t": 1200, "ev": "snapshot", "name": "step 3", "png": "01-step-3.png", "panel": {"backColor": 65535},
           "textRuns": [{"text": "3:Change", "colour": 0, "box": [2, 4, 40, 12]}]}]
       + poll(1500, 2003, 257)  # idle: reads what the poll before read
       + [{"t": 1700, "ev": "press", "key": "SchrittOkKey"},
          {"t": 1700, "ev": "read", "name": ACK, "value": 17},
          {"t": 1700, "ev": "write", "name": ACK, "value": 25}]
       + poll(2000, 2004, 513)
       + [{"t": 2000, "ev": "launch", "cmdline": "notepad.exe C:\\x.txt", "ok": True, "posMode": 2, "x": 100,
           "y": 80, "width": 800, "height": 600},
          {"t": 2050, "ev": "windowOpened", "window": "x.txt - Notepad"},
          {"t": 2100, "ev": "setActiveWindow", "window": "x.txt - Notepad", "previous": None},
          {"t": 2100, "ev": "setForegroundWindow", "window": "x.txt - Notepad", "ok": True},
          {"t": 2100, "ev": "openIcon", "window": "x.txt - Notepad", "ok": True},
          {"t": 2100, "ev": "setWindowPos", "window": "x.txt - Notepad", "insertAfter": "HWND_TOPMOST", "x": 100,
           "y": 80, "cx": 800, "cy": 600, "flags": 16},
          {"t": 2200, "ev": "keys", "count": 12},
          {"t": 2300, "ev": "postMessage", "window": "x.txt - Notepad", "msg": 16},
          {"t": 2350, "ev": "windowClosed", "window": "x.txt - Notepad"},
          {"t": 2400, "ev": "read", "name": STEP, "error": {"number": -2147467259, "description": "busy"}},
          {"t": 2400, "ev": "report", "number": -2147467259.0, "description": "Variable server busy",
           "source": "OvreltSchrittleiste.VariableServer", "text": "WerteLesen", "first": True},
          {"t": 2500, "ev": "message", "text": "Picture 'x' can not be loaded !"},
          {"t": 2600, "ev": "changePicture", "name": "Maintenance"},
          {"t": 2600, "ev": "closeReport"}]
       + poll(3000, 2005, 1))


def winhost_of(sim):
    """winhost's trace of the same run: its own picture file and Windows paths."""
    win = []
    for e in copy.deepcopy(sim):
        if e["ev"] == "picture":
            e["path"] = "Z:\\line\\OK.gif"
        win.append(e)
    return win


def nth(trace, ev, n=0, name=None):
    """The index of the n-th event of kind `ev` (a read: of variable `name`)."""
    found = [i for i, e in enumerate(trace) if e["ev"] == ev and (name is None or e.get("name") == name)]
    return found[n]


def with_step_text(trace):
    """The trace with its snapshot's text run the size of the fixtures: the step text of the typical event."""
    trace = copy.deepcopy(trace)
    trace[nth(trace, "snapshot")]["textRuns"] = [
        {"text": "3:Change the die and confirm with OK", "colour": 0, "box": [0, 0, 736, 52]}]
    return trace


def changed(ev, field, value, n=0, name=None):
    def change(win):
        win[nth(win, ev, n, name)][field] = value
    return change


def failed_read_number(number):
    def change(win):
        next(e for e in win if e["ev"] == "read" and "error" in e)["error"]["number"] = number
    return change


def failed_read_description(description):
    def change(win):
        next(e for e in win if e["ev"] == "read" and "error" in e)["error"]["description"] = description
    return change


def swapped(first, second):
    def change(win):
        i, j = nth(win, first), nth(win, second)
        win[i], win[j] = win[j], win[i]
    return change


def removed(ev, n=0):
    def change(win):
        del win[nth(win, ev, n)]
    return change


YELLOW, GREY, BLACK, RED = (255, 255, 0), (192, 192, 192), (0, 0, 0), (255, 0, 0)


def png_bytes(picture):
    """A picture (rows of (r, g, b)) as PNG, each row with the filter the row number picks, so that the
    reader meets every filter."""
    height, width = len(picture), len(picture[0])
    raw, prev = bytearray(), bytearray(3 * width)
    for y, row in enumerate(picture):
        line = bytearray(v for p in row for v in p)
        kind = y % 5
        out = bytearray()
        for i, v in enumerate(line):
            left = line[i - 3] if i >= 3 else 0
            up_left = prev[i - 3] if i >= 3 else 0
            pred = [0, left, prev[i], (left + prev[i]) // 2, 0][kind]
            if kind == 4:
                p = left + prev[i] - up_left
                pa, pb, pc = abs(p - left), abs(p - prev[i]), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else (prev[i] if pb <= pc else up_left)
            out.append((v - pred) & 255)
        raw += bytes([kind]) + out
        prev = line

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def read_png(path):
    """The committed fixtures as rows of pixels, read with the script's own reader."""
    sys.path.insert(0, os.path.dirname(COMPARE))
    import compare_traces  # pylint: disable=import-outside-toplevel
    return compare_traces.decode_png(path)[2]


def panel_picture():
    """A small panel: yellow, a key's black frame outside the text run, and "glyphs" in the run's box
    (x 2..41, y 4..15) with anti-aliased edges."""
    picture = [[YELLOW] * 60 for _ in range(20)]
    for x in range(44, 58):
        picture[2][x] = picture[15][x] = BLACK
    for y in range(2, 16):
        picture[y][44] = picture[y][57] = BLACK
    for left in (4, 12, 20, 28):
        for y in range(6, 14):
            picture[y][left - 1] = (128, 128, 0)  # half covered
            for x in range(left, left + 3):
                picture[y][x] = BLACK
    return picture


def compare(sim, win, sim_picture=None, win_picture=None):
    """The script's answer on the two traces, each in its output folder with its snapshot's picture."""
    sim_picture = panel_picture() if sim_picture is None else sim_picture
    win_picture = panel_picture() if win_picture is None else win_picture
    with tempfile.TemporaryDirectory() as d:
        folders = []
        for name, trace, picture in (("sim", sim, sim_picture), ("win", win, win_picture)):
            folder = os.path.join(d, name)
            os.mkdir(folder)
            with open(os.path.join(folder, "trace.jsonl"), "w", encoding="utf-8") as f:
                f.write("".join(json.dumps(e) + "\n" for e in trace))
            target = os.path.join(folder, "01-step-3.png")
            if picture == "none":
                pass
            elif isinstance(picture, str):
                shutil.copy(picture, target)
            else:
                with open(target, "wb") as f:
                    f.write(picture if isinstance(picture, bytes) else png_bytes(picture))
            folders.append(folder)
        r = subprocess.run([sys.executable, COMPARE] + folders, capture_output=True, text=True, check=False)
        return r.returncode, r.stdout + r.stderr


class CompareTraces(unittest.TestCase):
    def test_the_same_run_in_both_worlds_agrees(self):
        rc, out = compare(SIM, winhost_of(SIM))
        self.assertEqual(rc, 0, out)
        self.assertIn("traces agree", out)

    def test_each_compared_field_changed_once_is_found_and_named(self):
        # (what is changed in winhost's trace, the words that must name it)
        cases = [
            ("a read's name", changed("read", "name", "Ch1.other<.x>", 0, STEP), "poll: read 1: name differs"),
            ("a read's value in the first poll", changed("read", "value", 1, 0, HAND), "poll: read 2: value differs"),
            ("a read's value in the second poll", changed("read", "value", 2002, 1, STEP), "read 1: value differs"),
            ("a read's value in the last poll", changed("read", "value", 2, -1, HAND), "read 2: value differs"),
            # No longer idle on winhost's side: a poll the simulator has not.
            ("a read's value in an idle poll", changed("read", "value", 2009, 2, STEP),
             "different events: simulator press, winhost poll"),
            ("a read's error number", failed_read_number(13), "poll: read 1: error differs"),
            ("a read's error description", failed_read_description("offline"), "poll: read 1: error differs"),
            ("a picture's file", changed("picture", "file", "Standard\\Empty.gif"), "picture: file differs"),
            ("a picture's outcome", changed("picture", "ok", False), "picture: ok differs"),
            ("a status code", changed("status", "code", 11), "status: code differs"),
            ("a snapshot's panel", changed("snapshot", "panel", {"backColor": 0}), "snapshot: panel differs"),
            ("a snapshot's text runs", changed("snapshot", "textRuns", []), "snapshot: textRuns differs"),
            ("a read missing from a poll", removed("read", 1), "poll: simulator 2 reads, winhost 1"),
            ("a write's name", changed("write", "name", "Ch1.M1_T_zyk_allge<.mM1_mw_visubits>"), "write: name"),
            ("a write's value", changed("write", "value", 24), "write: value differs"),
            ("the keystroke count", changed("keys", "count", 11), "keys: count differs"),
            ("a report's number", changed("report", "number", 13.0), "report: number differs"),
            ("a report's description", changed("report", "description", "busy"), "report: description differs"),
            ("a report's source", changed("report", "source", "PathResolver"), "report: source differs"),
            ("a report's text", changed("report", "text", "SchritteAnzeigen"), "report: text differs"),
            ("a report's first flag", changed("report", "first", False), "report: first differs"),
            ("a message's text", changed("message", "text", "other"), "message: text differs"),
            ("a picture change's name", changed("changePicture", "name", "Main"), "changePicture: name differs"),
            ("a text's key", changed("lookupText", "key", "@MaterialChange.M2.4"), "lookupText: key differs"),
            ("a text itself", changed("lookupText", "text", "Change the tool"), "lookupText: text differs"),
            ("the key pressed", changed("press", "key", "SchrittFunkKey"), "press: key differs"),
            ("a launch's command line", changed("launch", "cmdline", "notepad.exe"), "launch: cmdline differs"),
            ("a launch's placing", changed("launch", "posMode", 1), "launch: posMode differs"),
            ("a launch's x", changed("launch", "x", 101), "launch: x differs"),
            ("a launch's y", changed("launch", "y", 81), "launch: y differs"),
            ("a launch's width", changed("launch", "width", 801), "launch: width differs"),
            ("a launch's height", changed("launch", "height", 601), "launch: height differs"),
            ("a move's window", changed("setWindowPos", "window", "y.txt"), "setWindowPos: window differs"),
            ("a move's insert-after", changed("setWindowPos", "insertAfter", "DCWINDOW"), "insertAfter differs"),
            ("a move's x", changed("setWindowPos", "x", 0), "setWindowPos: x differs"),
            ("a move's y", changed("setWindowPos", "y", 0), "setWindowPos: y differs"),
            ("a move's width", changed("setWindowPos", "cx", 0), "setWindowPos: cx differs"),
            ("a move's height", changed("setWindowPos", "cy", 0), "setWindowPos: cy differs"),
            ("a move's flags beside the show flag", changed("setWindowPos", "flags", 16 | 64 | 1), "flags differs"),
            ("a window that came", changed("windowOpened", "window", "y.txt"), "windowOpened: window differs"),
            ("a window that went", changed("windowClosed", "window", "y.txt"), "windowClosed: window differs"),
            ("the window activated", changed("setActiveWindow", "window", "y.txt"), "setActiveWindow: window"),
            ("the window active before", changed("setActiveWindow", "previous", "DCWINDOW"), "previous differs"),
            ("the window brought forward", changed("setForegroundWindow", "window", "y.txt"),
             "setForegroundWindow: window differs"),
            ("the foreground refused", changed("setForegroundWindow", "ok", False), "setForegroundWindow: ok"),
            ("the window restored", changed("openIcon", "window", "y.txt"), "openIcon: window differs"),
            ("a restore that did nothing", changed("openIcon", "ok", False), "openIcon: ok differs"),
            ("a window that never went", removed("windowClosed"), "different events: simulator windowClosed"),
            ("a posted message's window", changed("postMessage", "window", "y.txt"), "postMessage: window differs"),
            ("a posted message's number", changed("postMessage", "msg", 18), "postMessage: msg differs"),
            ("a snapshot's name", changed("snapshot", "name", "step 4"), "snapshot: name differs"),
            ("an event's order", swapped("press", "snapshot"), "different events: simulator snapshot, winhost press"),
            ("the error report not closed", removed("closeReport"), "different events: simulator closeReport, winhost poll"),
            ("the last poll missing", lambda win: win.__delitem__(slice(-3, None)), "one trace ends before"),
        ]
        for what, change, named in cases:
            with self.subTest(what):
                win = winhost_of(SIM)
                change(win)
                self.assertNotEqual(win, winhost_of(SIM), "the case changes nothing")
                rc, out = compare(SIM, win)
                self.assertEqual(rc, 1, out)
                self.assertIn("traces differ", out)
                self.assertIn(named, out)

    def test_each_allowed_difference_passes_and_is_named(self):
        def more_idle_polls(win):
            i = nth(win, "tick", 2)
            win[i:i] = poll(1250, 2003, 257) + poll(1260, 2003, 257)

        def fewer_idle_polls(win):
            i = nth(win, "tick", 2)
            del win[i:i + 3]

        def show_flag(win):
            win[nth(win, "setWindowPos")]["flags"] |= 64

        # (name, change of winhost's trace, or of both)
        cases = [
            ("idle-poll", more_idle_polls, None),
            ("idle-poll", fewer_idle_polls, None),
            ("show-flag", show_flag, None),
        ]
        for name, change, both in cases:
            with self.subTest(name):
                sim, win = copy.deepcopy(SIM), winhost_of(SIM)
                if change:
                    change(win)
                if both:
                    both(sim, win)
                rc, out = compare(sim, win)
                self.assertEqual(rc, 0, out)
                self.assertIn("allowed: %s (" % name, out)

    def test_a_difference_beside_an_allowed_one_is_still_found(self):
        win = winhost_of(SIM)
        win[nth(win, "setWindowPos")]["flags"] = 64  # the show flag allowed, SWP_NOACTIVATE lost
        rc, out = compare(SIM, win)
        self.assertEqual(rc, 1, out)
        self.assertIn("setWindowPos: flags differs", out)

    def test_each_picture_difference_is_found_and_named(self):
        def pixel(x, y, colour):
            def change(picture):
                picture[y][x] = colour
            return change

        def wider(picture):
            for row in picture:
                row.append(YELLOW)

        def glyph_added(picture):
            for y in range(6, 14):
                for x in range(36, 39):
                    picture[y][x] = BLACK

        def glyph_moved(picture):
            for y in range(6, 14):
                picture[y][28:31] = [YELLOW] * 3
                picture[y][27] = YELLOW
                picture[y][33:36] = [BLACK] * 3

        # (what, change of winhost's picture, the words that must name it)
        cases = [
            ("the picture's size", wider, "size differs: simulator 60x20, winhost 61x20"),
            ("a pixel of the key's frame", pixel(50, 2, GREY), "1 pixels outside the text runs differ, the first at (50, 2)"),
            ("a pixel just outside the text run", pixel(1, 8, BLACK), "outside the text runs differ, the first at (1, 8)"),
            ("a pixel just below the text run", pixel(10, 16, BLACK), "the first at (10, 16)"),
            ("a pixel of the run in a colour of its own", pixel(30, 4, RED), "winhost draws #ff0000 at pixel (30, 4)"),
            ("a glyph more", glyph_added, "the glyphs in columns 36 to 38 differ"),
            ("a glyph moved by five pixels", glyph_moved, "glyphs in columns"),
        ]
        for what, change, named in cases:
            with self.subTest(what):
                picture = panel_picture()
                change(picture)
                rc, out = compare(SIM, winhost_of(SIM), win_picture=picture)
                self.assertEqual(rc, 1, out)
                self.assertIn("snapshot pictures differ: snapshot 1 'step 3': ", out)
                self.assertIn(named, out)

    def test_a_picture_that_is_missing_or_no_png_is_found(self):
        no_picture = winhost_of(SIM)
        no_picture[nth(no_picture, "snapshot")]["png"] = None
        # (what, winhost's trace, winhost's picture, the words that must name it)
        cases = [
            ("only one world drew the snapshot", no_picture, "none", "only the simulator has a picture"),
            ("the picture file is missing", winhost_of(SIM), "none", "cannot read"),
            ("the file is no PNG", winhost_of(SIM), b"GIF89a", "is not a PNG"),
            ("the PNG is cut short", winhost_of(SIM), png_bytes(panel_picture())[:60], "01-step-3.png"),
        ]
        for what, win, picture, named in cases:
            with self.subTest(what):
                rc, out = compare(SIM, win, win_picture=picture)
                self.assertEqual(rc, 1, out)
                self.assertIn(named, out)

    def test_the_step_text_as_both_worlds_drew_it_is_within_the_tolerance_and_named(self):
        rc, out = compare(with_step_text(SIM), with_step_text(winhost_of(SIM)),
                          os.path.join(FIXTURES, "step-text-simulator.png"), os.path.join(FIXTURES, "step-text-winhost.png"))
        self.assertEqual(rc, 0, out)
        self.assertIn("pictures agree: 1 snapshot pairs", out)
        self.assertIn("allowed: text-raster (", out)

    def test_a_changed_letter_in_the_real_step_text_is_beyond_the_tolerance(self):
        win = read_png(os.path.join(FIXTURES, "step-text-winhost.png"))
        # The "e" of "die" (columns 266 to 282) becomes the "a" of "and" (columns 296 to 311).
        for row in win:
            row[266:283] = row[296:313]
        # (what, the simulator's picture, winhost's, the words that must name it)
        cases = [
            ("one letter changed", os.path.join(FIXTURES, "step-text-simulator.png"), win, "columns 266 to"),
            # The simulator drew "fi" as one glyph before it shaped text as GDI does.
            ("a ligature", os.path.join(FIXTURES, "step-text-simulator-with-ligatures.png"),
             os.path.join(FIXTURES, "step-text-winhost.png"), "glyphs in columns 425 to"),
        ]
        for what, sim_picture, win_picture, named in cases:
            with self.subTest(what):
                rc, out = compare(with_step_text(SIM), with_step_text(winhost_of(SIM)), sim_picture, win_picture)
                self.assertEqual(rc, 1, out)
                self.assertIn("beyond the tolerance", out)
                self.assertIn(named, out)

    def test_a_missing_argument_is_a_usage_error(self):
        r = subprocess.run([sys.executable, COMPARE], capture_output=True, text=True, check=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn("compare_traces.py SIM_OUT WINHOST_OUT", r.stderr)


if __name__ == "__main__":
    COMPARE = sys.argv.pop(1)
    unittest.main()
