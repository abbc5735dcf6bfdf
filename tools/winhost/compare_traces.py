#!/usr/bin/env python3
"""compare_traces.py SIM_OUT WINHOST_OUT: the simulator's and winhost's output of one scenario (each a
folder with trace.jsonl and the snapshots' pictures, or a trace.jsonl in such a folder) agree event for
event, in order and not by time, on what the control did to its host and its operator, and snapshot for
snapshot on what the operator saw. Each idle line (a run of idle ticks folded) is read as the ticks it
stands for, with their reads.

Compared, with their fields: read (name, value or error with its number and description), write (name,
value), report (number, description, source, text, first), closeReport, status (code), message (text),
picture (file, ok; its path is written the way each system writes paths), changePicture (name), lookupText
(key, text), press (key) and snapshot (name, panel, textRuns); what the control asked of the desktop to
bring a window forward and what the system answered: setActiveWindow (window, previous), setForegroundWindow
(window, ok) and openIcon (window, ok); and what the desktop's programs saw (winhost --stand-ins): launch
(cmdline, posMode, x, y, width, height), windowOpened (window), windowClosed (window), setWindowPos (window,
insertAfter, x, y, cx, cy, flags), postMessage (window, msg) and keys (count); and the operator's hand on the desktop: closeWindow
(window, ok) and endProgram (program, processes).

Snapshots are compared by name, panel state and text runs (textRuns: where the painter draws text), and
then by their pictures: the same size, the same pixels outside the text runs, and inside each text run
the same text within the tolerance for the two font rasterisers (hinting moves glyphs and stems by a
pixel or two, and winhost's system may shade glyph edges differently):
  - every pixel of a run is a blend of the run's background and text colours (within 16 of 255 in
    each channel): nothing else is drawn there;
  - its glyph groups (the columns inked at half coverage or more in either picture, between columns
    inked in neither) each match once moved by at most 3 pixels across and 1 up or down: at most
    4 of their inked pixels, in either picture, lie more than a pixel away from ink in the other.
Measured on the example scenarios under Wine: at most 2 pixels of drift across a line, 1 up or down,
at most 1 such pixel in a group; a changed letter gives 12 or more, the ligature "fi" 8.

The differences that are allowed, each named when it occurs:
  idle-poll     a poll of the timer that reads the same values as the poll before it changes nothing;
                the real timer fits more or fewer of them between two events than virtual time.
                A poll equal to the one before it is not compared.
  show-flag     SWP_SHOWWINDOW on a window that is already visible: the system drops it before the
                program sees the move, so winhost's stand-ins cannot report it. Flags are compared
                without it.
  text-raster   a text run whose pixels differ within the tolerance above.
Anything else that differs fails: the first difference is shown with the field that differs.
"""
import json
import os
import struct
import sys
import zlib
from collections import Counter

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
    "setActiveWindow": ("window", "previous"),
    "setForegroundWindow": ("window", "ok"),
    "openIcon": ("window", "ok"),
    "windowOpened": ("window",),
    "windowClosed": ("window",),
    "setWindowPos": ("window", "insertAfter", "x", "y", "cx", "cy", "flags"),
    "postMessage": ("window", "msg"),
    "keys": ("count",),
    "closeWindow": ("window", "ok"),
    "endProgram": ("program", "processes"),
    "snapshot": ("name", "panel", "textRuns"),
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


def trace_and_folder(path):
    """An output folder's trace and the folder, or a trace file's own folder."""
    if os.path.isdir(path):
        return os.path.join(path, "trace.jsonl"), path
    return path, os.path.dirname(os.path.abspath(path))


# --- Snapshot pictures ---------------------------------------------------------------------------------

BLEND_SLACK = 16  # of 255 per channel: a rasteriser's rounding of a blended edge pixel
INK = 0.5  # coverage from which a pixel counts as inked
GROUP_SHIFT_ACROSS = 3  # pixels a glyph group may move left or right
GROUP_SHIFT_UPDOWN = 1
LONE_PIXELS = 4  # inked pixels of a group allowed farther than a pixel from the other picture's ink
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class PictureError(Exception):
    pass


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def decode_png(path):
    """(width, height, rows): each row a list of (r, g, b) pixels; alpha is dropped on an opaque panel."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise PictureError("cannot read %s: %s" % (path, e.strerror))
    if data[:8] != PNG_SIGNATURE:
        raise PictureError("%s is not a PNG" % path)
    pos, header, palette, idat = 8, None, None, []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body) - 2, 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise PictureError("%s has no PNG header" % path)
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in PNG_CHANNELS or interlace or (colour_type == 3 and not palette):
        raise PictureError("%s: only 8-bit, non-interlaced PNG is read (bit depth %d, colour type %d)"
                           % (path, depth, colour_type))
    bpp = PNG_CHANNELS[colour_type]
    stride = width * bpp
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise PictureError("%s: corrupt picture data (%s)" % (path, e))
    if len(raw) < height * (stride + 1):
        raise PictureError("%s: picture data ends early" % path)
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((u + p) & 255 for u, p in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - bpp] if i >= bpp else 0) + prev[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                left, up_left = (line[i - bpp], prev[i - bpp]) if i >= bpp else (0, 0)
                line[i] = (line[i] + paeth(left, prev[i], up_left)) & 255
        elif kind != 0:
            raise PictureError("%s: unknown row filter %d" % (path, kind))
        prev = line
        if colour_type == 3:
            rows.append([palette[v] if v < len(palette) else (0, 0, 0) for v in line])
        elif bpp >= 3:
            rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        else:
            rows.append([(line[i],) * 3 for i in range(0, stride, bpp)])
    return width, height, rows


def colour_of(value):
    """A blue-green-red colour (red in the low byte) as (r, g, b)."""
    value = int(value)
    return (value & 255, (value >> 8) & 255, (value >> 16) & 255)


def hex_of(pixel):
    return "#%02x%02x%02x" % pixel


def run_area(run, width, height):
    x, y, w, h = (int(v) for v in run["box"])
    x0, y0 = max(0, x), max(0, y)
    return x0, y0, max(x0, min(width, x + w)), max(y0, min(height, y + h))


def in_runs(areas):
    def inside(x, y):
        return any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in areas)
    return inside


def coverage(rows, area, background, text):
    """Each pixel of the area as its share of the text colour (0 background .. 1 text), or None where it is
    no blend of the two."""
    x0, y0, x1, y1 = area
    span = [t - b for t, b in zip(text, background)]
    full = max(abs(s) for s in span) or 1
    out = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = rows[y][x]
            k = max((p[c] - background[c]) * span[c] for c in range(3)) / (full * full)
            k = min(1.0, max(0.0, k))
            blended = all(abs(p[c] - (background[c] + k * span[c])) <= BLEND_SLACK for c in range(3))
            out[(x, y)] = k if blended else None
    return out


def glyph_groups(ink_a, ink_b, area):
    x0, _, x1, _ = area
    inked = {x for x, _ in ink_a} | {x for x, _ in ink_b}
    groups, start = [], None
    for x in range(x0, x1 + 1):
        if x in inked and start is None:
            start = x
        elif x not in inked and start is not None:
            groups.append((start, x))
            start = None
    return groups


def lone_pixels(ink_a, ink_b, first, end):
    """The fewest inked pixels in the group's columns (first..end-1), of either picture, without ink within
    a pixel in the other picture once b is moved against a, over the allowed moves; and that move."""
    near = [(i, j) for i in (-1, 0, 1) for j in (-1, 0, 1)]
    group_a = [p for p in ink_a if first <= p[0] < end]
    group_b = [p for p in ink_b if first <= p[0] < end]
    best = None
    for dx in range(-GROUP_SHIFT_ACROSS, GROUP_SHIFT_ACROSS + 1):
        for dy in range(-GROUP_SHIFT_UPDOWN, GROUP_SHIFT_UPDOWN + 1):
            lone = (sum(1 for x, y in group_a if not any((x + dx + i, y + dy + j) in ink_b for i, j in near))
                    + sum(1 for x, y in group_b if not any((x - dx + i, y - dy + j) in ink_a for i, j in near)))
            if best is None or lone < best[0]:
                best = (lone, dx, dy)
    return best


def compare_text_run(run, area, sim_rows, win_rows):
    """Why the run's text differs beyond the tolerance, or None."""
    x0, y0, x1, y1 = area
    if x1 <= x0 or y1 <= y0:
        return None
    text = colour_of(run.get("colour", 0))
    counts = Counter(sim_rows[y][x] for y in range(y0, y1) for x in range(x0, x1))
    background = next((c for c, _ in counts.most_common() if c != text), text)
    cover = []
    for world, rows in (("simulator", sim_rows), ("winhost", win_rows)):
        c = coverage(rows, area, background, text)
        odd = next((p for p, k in sorted(c.items(), key=lambda i: (i[0][1], i[0][0])) if k is None), None)
        if odd:
            return "%s draws %s at pixel (%d, %d), no blend of the background %s and the text colour %s" % (
                world, hex_of(rows[odd[1]][odd[0]]), odd[0], odd[1], hex_of(background), hex_of(text))
        cover.append({p for p, k in c.items() if k >= INK})
    ink_sim, ink_win = cover
    for first, end in glyph_groups(ink_sim, ink_win, area):
        lone, dx, dy = lone_pixels(ink_sim, ink_win, first, end)
        if lone > LONE_PIXELS:
            return ("the glyphs in columns %d to %d differ: %d inked pixels without ink within a pixel in the "
                    "other picture at the best move (%+d across, %+d down), more than %d"
                    % (first, end - 1, lone, dx, dy, LONE_PIXELS))
    return None


def compare_pictures(sim_path, win_path, runs, allowed=None):
    """Why the two pictures of one snapshot differ, or None; each text run whose pixels differ within the
    tolerance counts as an allowed text-raster difference."""
    sw, sh, sim_rows = decode_png(sim_path)
    ww, wh, win_rows = decode_png(win_path)
    if (sw, sh) != (ww, wh):
        return "size differs: simulator %dx%d, winhost %dx%d" % (sw, sh, ww, wh)
    areas = [run_area(r, sw, sh) for r in runs]
    inside = in_runs(areas)
    outside = 0
    first = None
    for y in range(sh):
        if sim_rows[y] == win_rows[y]:
            continue
        for x in range(sw):
            if sim_rows[y][x] != win_rows[y][x] and not inside(x, y):
                outside += 1
                first = first or (x, y)
    if first:
        x, y = first
        return "%d pixels outside the text runs differ, the first at (%d, %d): simulator %s, winhost %s" % (
            outside, x, y, hex_of(sim_rows[y][x]), hex_of(win_rows[y][x]))
    for n, (run, area) in enumerate(zip(runs, areas), 1):
        why = compare_text_run(run, area, sim_rows, win_rows)
        if why:
            return "text run %d %r beyond the tolerance: %s" % (n, run.get("text", ""), why)
        x0, y0, x1, y1 = area
        if allowed is not None and any(sim_rows[y][x0:x1] != win_rows[y][x0:x1] for y in range(y0, y1)):
            allowed["text-raster"] = allowed.get("text-raster", 0) + 1
    return None


def compare_snapshot_pictures(sim, win, sim_dir, win_dir, allowed):
    """The number of snapshot pairs whose pictures agree, or what differs first. The traces agree already,
    so their snapshots pair up in order with equal text runs."""
    pairs = list(zip((e for e in sim if e.get("ev") == "snapshot"), (e for e in win if e.get("ev") == "snapshot")))
    compared = 0
    for n, (s, w) in enumerate(pairs, 1):
        where = "snapshot %d %r" % (n, s.get("name"))
        if not s.get("png") and not w.get("png"):
            continue  # the control was gone in both: nothing was drawn
        if not s.get("png") or not w.get("png"):
            return "%s: only the %s has a picture" % (where, "simulator" if s.get("png") else "winhost")
        try:
            why = compare_pictures(os.path.join(sim_dir, s["png"]), os.path.join(win_dir, w["png"]),
                                   s.get("textRuns") or [], allowed)
        except PictureError as e:
            return "%s: %s" % (where, e)
        if why:
            return "%s: %s" % (where, why)
        compared += 1
    return compared


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    (sim_trace, sim_dir), (win_trace, win_dir) = trace_and_folder(sys.argv[1]), trace_and_folder(sys.argv[2])
    sim, win = load(sim_trace), load(win_trace)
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
    raster = {}
    pictures = compare_snapshot_pictures(sim, win, sim_dir, win_dir, raster)
    if isinstance(pictures, str):
        print("snapshot pictures differ: " + pictures)
        return 1
    print("traces agree: %d compared units (%d simulator events, %d winhost events)" % (len(a), len(sim), len(win)))
    print("  pictures agree: %d snapshot pairs" % pictures)
    for name in sorted(set(allowed_sim) | set(allowed_win)):
        reason = {
            "idle-poll": "a poll that reads what the one before it read changes nothing",
            "show-flag": "the system drops SWP_SHOWWINDOW for a visible window before its program sees it",
        }[name]
        print("  allowed: %s (simulator %d, winhost %d): %s" % (name, allowed_sim.get(name, 0), allowed_win.get(name, 0), reason))
    if raster:
        print("  allowed: text-raster (%d text runs): the two font rasterisers hint and shade the same glyphs "
              "differently, within the tolerance" % raster["text-raster"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
