#!/usr/bin/env python3
"""Runs every shell block the documents mark runnable, on a build tree of its own.

runnable_blocks.py ROOT SIM WORK [--self-test]

A block opened with ```sh runnable runs with bash -e in a fresh copy of the documents' folders (examples/,
docs/), with `schrittleiste-sim` on PATH as the freshly built SIM; a block that fails fails the check.
Exit 1 with each failing block and its output.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

DOCUMENTS = ["README.md", "docs/INTEGRATION.md", "docs/SCENARIOS.md"]
BLOCK = re.compile(r"^```sh (runnable)\n(.*?)^```", re.S | re.M)


def blocks(root):
    for doc in DOCUMENTS:
        text = open(os.path.join(root, doc), encoding="utf-8").read()
        for m in BLOCK.finditer(text):
            yield doc, text[: m.start()].count("\n") + 1, m.group(1), m.group(2)


def run(root, sim, work):
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir, exist_ok=True)
    link = os.path.join(bindir, "schrittleiste-sim")
    if not os.path.exists(link):
        os.symlink(os.path.abspath(sim), link)
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""))
    failures = []
    count = 0
    for doc, line, _, body in blocks(root):
        count += 1
        where = tempfile.mkdtemp(dir=work)
        for folder in ("examples", "docs"):
            shutil.copytree(os.path.join(root, folder), os.path.join(where, "src", folder))
        r = subprocess.run(["bash", "-e", "-c", body], cwd=os.path.join(where, "src"), env=env,
                           capture_output=True, text=True)
        if r.returncode != 0:
            failures.append("%s:%d: exit %d\n%s%s" % (doc, line, r.returncode, r.stdout, r.stderr))
        shutil.rmtree(where, ignore_errors=True)
    return count, failures


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        print(__doc__)
        return 2
    root, sim, work = args
    os.makedirs(work, exist_ok=True)
    if "--self-test" in sys.argv:
        # A document whose runnable block fails must fail the check.
        fake = tempfile.mkdtemp(dir=work)
        for folder in ("examples", "docs"):
            os.makedirs(os.path.join(fake, folder))
        for doc in DOCUMENTS:
            os.makedirs(os.path.dirname(os.path.join(fake, doc)) or fake, exist_ok=True)
            open(os.path.join(fake, doc), "w").write("```sh runnable\nschrittleiste-sim run no-such.json\n```\n")
        count, failures = run(fake, sim, work)
        shutil.rmtree(fake, ignore_errors=True)
        if count != len(DOCUMENTS) or len(failures) != len(DOCUMENTS):
            print("the check let a failing block pass")
            return 1
        return 0
    count, failures = run(root, sim, work)
    for f in failures:
        print(f)
    if count == 0:
        print("no runnable block found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
