#!/usr/bin/env python3
"""compare_traces.py SIM_TRACE WINHOST_TRACE: the simulator's and winhost's traces of one scenario agree
event for event, in order and not by time, on what the control did to its host and its operator.
Each idle line (a run of idle ticks folded) is read as the ticks it stands for, with their reads.

Compared, with their fields: read (name, value or error with its number and description), write (name,
value), report (number, description, source, text, first), closeReport, status (code), message (text),
picture (file, ok; its path is written the way each system writes paths), changePicture (name), lookupText
(key, text), press (key) and snapshot (name, panel); and what the desktop's programs saw (winhost --stand-ins):
launch (cmdline, posMode, x, y, width, height), setWindowPos (window, insertAfter, x, y, cx, cy, flags),
postMessage (window, msg) and keys (count).

The differences that are allowed, each named when it occurs:
  idle-poll     a poll of the timer that reads the same values as the poll before it changes nothing;
                the real timer fits more or fewer of them between two events than virtual time.
                A poll equal to the one before it is not compared.
  show-flag     SWP_SHOWWINDOW on a window that is already visible: the system drops it before the
                program sees the move, so winhost's stand-ins cannot report it. Flags are compared
                without it.
Anything else that differs fails: the first difference is shown with the field that differs.
"""
import json
import sys

COMPARED = {
    "read": ("name", "value", "error"),
    "write": ("name", "value"),
    "report": ("number", "description", "source", "text", "first"),
    "closeReport": (),
    "status": ("code",),
    "message": ("text",),
    "changePicture": ("name",),
    "lookupText": ("key", "text"),
    "picture": ("file", "ok"),
    "press": ("key",),
    "launch": ("cmdline", "posMode", "x", "y", "width", "height"),
    "setWindowPos": ("window", "insertAfter", "x", "y", "cx", "cy", "flags"),
    "postMessage": ("window", "msg"),
    "keys": ("count",),
    "snapshot": ("name", "panel"),
}
SWP_SHOWWINDOW = 64


def unfold(lines):
    """The trace as it was before its idle ticks were folded: each idle line is again its ticks, each with
    the reads of the tick before it (the read lines at a tick's time that directly follow its tick line)."""
    out, reads, tick_time, in_tick, have_tick = [], [], None, False, False
    for n, e in enumerate(lines, 1):
        ev = e.get("ev")
        if ev == "idle":
            first, last, ticks = e.get("t"), e.get("last"), e.get("ticks")
            if not have_tick or not isinstance(ticks, int) or ticks < 1 or last < first:
                raise SystemExit("line %d: an idle line without a tick before it, or malformed" % n)
            for k in range(ticks):
                t = first if ticks == 1 else first + (last - first) * k // (ticks - 1)
                out.append({"t": t, "ev": "tick"})
                out.extend(dict(r, t=t) for r in reads)
            in_tick = False
            continue
        if ev == "tick":
            have_tick, in_tick, tick_time, reads = True, True, e.get("t"), []
        elif in_tick and ev == "read" and e.get("t") == tick_time:
            reads.append(e)
        else:
            in_tick = False
        out.append(e)
    return out


def load(path):
    with open(path, encoding="utf-8") as f:
        return unfold([json.loads(line) for line in f if line.strip()])


def norm(value):
    # Numbers compare by value (a report number is a Double on one side and may print as 13 or 13.0).
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        return float(value)
    if isinstance(value, dict):
        return tuple(sorted((k, norm(v)) for k, v in value.items()))
    if isinstance(value, list):
        return tuple(norm(v) for v in value)
    return repr(value)


def key_of(event, allowed=None):
    fields = COMPARED[event["ev"]]
    if event["ev"] == "setWindowPos" and int(event.get("flags", 0)) & SWP_SHOWWINDOW:
        event = dict(event, flags=int(event["flags"]) & ~SWP_SHOWWINDOW)
        if allowed is not None:
            allowed["show-flag"] = allowed.get("show-flag", 0) + 1
    return (event["ev"],) + tuple((f, norm(event.get(f))) for f in fields if f in event)


def units(events, allowed):
    """The compared events as units: each run of reads is one poll; a poll equal to the one before is left out."""
    out = []
    poll = []
    last_poll = None

    def close_poll():
        nonlocal poll, last_poll
        if poll:
            unit = ("poll", tuple(poll))
            if unit == last_poll:
                allowed["idle-poll"] = allowed.get("idle-poll", 0) + 1
            else:
                out.append((unit, None))
            last_poll = unit
            poll = []

    for e in events:
        ev = e.get("ev")
        if ev != "read":
            close_poll()  # a tick, or anything else, ends the poll
        if ev not in COMPARED:
            continue
        if ev == "read":
            poll.append(key_of(e))
            continue
        close_poll()
        out.append((("event", key_of(e, allowed)), None))
    close_poll()
    return [u for u, _ in out]


def describe(unit):
    kind, body = unit
    if kind == "poll":
        return "poll of %d reads: %s" % (len(body), ", ".join("%s=%s" % (r[1][1], r[2][1] if len(r) > 2 else "?") for r in body))
    return "%s %s" % (body[0], ", ".join("%s=%r" % f for f in body[1:]))


def field_difference(x, y):
    """The first field in which two events of one kind differ, or None."""
    a, b = dict(x[1:]), dict(y[1:])
    for name in list(a) + [n for n in b if n not in a]:
        if a.get(name, "(missing)") != b.get(name, "(missing)"):
            return name
    return None


def difference(x, y):
    """What differs between two compared units, in a few words: the kinds, or the kind and its field."""
    if x is None or y is None:
        return "one trace ends before the other"
    (kx, bx), (ky, by) = x, y
    if kx != ky or (kx == "event" and bx[0] != by[0]):
        return "different events: simulator %s, winhost %s" % (bx[0] if kx == "event" else "poll", by[0] if ky == "event" else "poll")
    if kx == "event":
        return "%s: %s differs" % (bx[0], field_difference(bx, by))
    for i, (rx, ry) in enumerate(zip(bx, by)):
        if rx != ry:
            return "poll: read %d: %s differs" % (i + 1, field_difference(rx, ry))
    return "poll: simulator %d reads, winhost %d" % (len(bx), len(by))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    sim, win = load(sys.argv[1]), load(sys.argv[2])
    allowed_sim, allowed_win = {}, {}
    a, b = units(sim, allowed_sim), units(win, allowed_win)
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else None
        y = b[i] if i < len(b) else None
        if x != y:
            print("traces differ at compared unit %d: %s" % (i, difference(x, y)))
            print("  simulator: %s" % (describe(x) if x else "(end)"))
            print("  winhost:   %s" % (describe(y) if y else "(end)"))
            return 1
    print("traces agree: %d compared units (%d simulator events, %d winhost events)" % (len(a), len(sim), len(win)))
    for name in sorted(set(allowed_sim) | set(allowed_win)):
        reason = {
            "idle-poll": "a poll that reads what the one before it read changes nothing",
            "show-flag": "the system drops SWP_SHOWWINDOW for a visible window before its program sees it",
        }[name]
        print("  allowed: %s (simulator %d, winhost %d): %s" % (name, allowed_sim.get(name, 0), allowed_win.get(name, 0), reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
