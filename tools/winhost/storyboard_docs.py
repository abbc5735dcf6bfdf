#!/usr/bin/env python3
"""storyboard_docs.py SIM_DIR WINHOST_DIR DOCS_DIR NAME: the snapshots of one scenario from the simulator
and from winhost, side by side, for the documentation.

Writes DOCS_DIR/NAME/simulator/*.png (the simulator's pictures as they are), DOCS_DIR/NAME/winhost/*.png
(winhost's pictures with their pixels unchanged, compressed: its own encoder stores them uncompressed)
and DOCS_DIR/NAME.md: each snapshot's two pictures, one above the other, in the order of the traces,
under the verdict of compare_traces.py on the two traces. Refuses (exit 1, nothing written) when the two
worlds differ: the page shows one control twice, never two.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunks(data):
    i = 8
    while i < len(data):
        (n,) = struct.unpack(">I", data[i:i + 4])
        yield data[i + 4:i + 8], data[i + 8:i + 8 + n]
        i += 12 + n


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def recompress(src, dst):
    data = open(src, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s is not a PNG" % src)
    header, idat = None, b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
    # The filtered rows stay as they are; only the deflate stream changes.
    rows = zlib.decompress(idat)
    with open(dst, "wb") as out:
        out.write(data[:8] + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def snapshots(folder):
    out = []
    with open(os.path.join(folder, "trace.jsonl"), encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            if e.get("ev") == "snapshot":
                out.append((e["name"], e.get("png")))
    return out


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    sim_dir, win_dir, docs, name = sys.argv[1:]
    verdict = subprocess.run([sys.executable, os.path.join(HERE, "compare_traces.py"),
                              os.path.join(sim_dir, "trace.jsonl"), os.path.join(win_dir, "trace.jsonl")],
                             capture_output=True, text=True)
    if verdict.returncode != 0:
        sys.stderr.write("the two worlds differ; nothing written:\n" + verdict.stdout + verdict.stderr)
        return 1
    sim, win = snapshots(sim_dir), snapshots(win_dir)
    if [n for n, _ in sim] != [n for n, _ in win]:
        print("the two traces do not have the same snapshots", file=sys.stderr)
        return 1
    for side in ("simulator", "winhost"):
        target = os.path.join(docs, name, side)
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
    lines = [
        "# %s: the simulator and the real control" % name,
        "",
        "Each snapshot of `examples/scenarios/%s.json` as the simulator draws it, and below it as the real" % name,
        ".ocx draws it in `schrittleiste-winhost --stand-ins` under Wine, both with the same font file. The",
        "glyphs differ only as each system rasterises them. `tools/winhost/compare_traces.py` on the two traces:",
        "",
    ] + ["    " + line for line in verdict.stdout.splitlines()]
    for n, ((title, sim_png), (_, win_png)) in enumerate(zip(sim, win), 1):
        lines += ["", "## %d. %s" % (n, title), ""]
        for side, folder, png, copy in (("simulator", sim_dir, sim_png, shutil.copyfile),
                                        ("winhost", win_dir, win_png, recompress)):
            if not png:
                lines.append("%s: no picture" % side)
                continue
            copy(os.path.join(folder, png), os.path.join(docs, name, side, png))
            lines.append("![%s](%s/%s/%s)  " % (side, name, side, png))
    with open(os.path.join(docs, name + ".md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %s.md with %d snapshots" % (os.path.join(docs, name), len(sim)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
