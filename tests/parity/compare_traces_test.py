#!/usr/bin/env python3
"""The comparison of the two worlds on hand-made trace pairs: each compared field changed once is found
and named, each allowed difference passes and is named. Usage: compare_traces_test.py COMPARE_TRACES.py"""
import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

COMPARE = None  # the script under test, from the command line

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
          {"t": 1200, "ev": "snapshot", "name": "step 3", "panel": {"backColor": 65535}}]
       + poll(1500, 2003, 257)  # idle: reads what the poll before read
       + [{"t": 1700, "ev": "press", "key": "SchrittOkKey"},
          {"t": 1700, "ev": "read", "name": ACK, "value": 17},
          {"t": 1700, "ev": "write", "name": ACK, "value": 25}]
       + poll(2000, 2004, 513)
       + [{"t": 2000, "ev": "launch", "cmdline": "notepad.exe C:\\x.txt", "ok": True, "posMode": 2, "x": 100,
           "y": 80, "width": 800, "height": 600},
          {"t": 2100, "ev": "setWindowPos", "window": "x.txt - Notepad", "insertAfter": "HWND_TOPMOST", "x": 100,
           "y": 80, "cx": 800, "cy": 600, "flags": 16},
          {"t": 2200, "ev": "keys", "count": 12},
          {"t": 2300, "ev": "postMessage", "window": "x.txt - Notepad", "msg": 16},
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
        if e["ev"] == "snapshot":
            e["png"] = "01-step-3.png"
        if e["ev"] == "picture":
            e["path"] = "Z:\\line\\OK.gif"
        win.append(e)
    return win


def nth(trace, ev, n=0, name=None):
    """The index of the n-th event of kind `ev` (a read: of variable `name`)."""
    found = [i for i, e in enumerate(trace) if e["ev"] == ev and (name is None or e.get("name") == name)]
    return found[n]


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


def compare(sim, win):
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for name, trace in (("sim", sim), ("win", win)):
            path = os.path.join(d, name + ".jsonl")
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join(json.dumps(e) + "\n" for e in trace))
            paths.append(path)
        r = subprocess.run([sys.executable, COMPARE] + paths, capture_output=True, text=True, check=False)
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

    def test_a_missing_argument_is_a_usage_error(self):
        r = subprocess.run([sys.executable, COMPARE], capture_output=True, text=True, check=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn("compare_traces.py SIM_OUT WINHOST_OUT", r.stderr)


if __name__ == "__main__":
    COMPARE = sys.argv.pop(1)
    unittest.main()
