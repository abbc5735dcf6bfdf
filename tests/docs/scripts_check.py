#!/usr/bin/env python3
"""The scripts keep their promises: each that builds or tests passes JOBS on, and the demo installs only
what the demo needs.

scripts_check.py ROOT [--self-test]

JOBS: every build or test command in scripts/ (cmake --build, ctest, ninja, make) has a -j whose value is
JOBS or a variable made from it, and the script says that it takes JOBS. The demo: scripts/demo sets up
with --demo, and scripts/setup --demo, run with stand-ins for dpkg, apt-get, sudo and npm that record their
calls, installs no Windows tool chain, Wine, browser, Node packages or package tools. Exit 1 with the list
of what is wrong.
"""
import argparse
import os
import re
import stat
import subprocess
import sys
import tempfile

BUILD = re.compile(r"(?<![\w-])(cmake\s+--build|ctest|ninja|make)(?![\w-])")
ASSIGNMENT = re.compile(r"^\s*(?:local\s+|export\s+)?(\w+)=(.*)$")
# What only the full set-up needs: the demo builds and runs the simulator alone.
NOT_FOR_THE_DEMO = re.compile(r"^(wine.*|g\+\+-mingw.*|mingw.*|xvfb|imagemagick|chromium.*|nodejs|npm|msitools|"
                              r"wixl|dpkg-dev|valgrind|clang.*|libclang.*)$")


def commands(text):
    """The logical lines (continuations joined) with their numbers, and the prose: comments, here-documents'
    text and echoed lines."""
    out, prose, pending, heredoc = [], [], "", None
    for number, line in enumerate(text.splitlines(), 1):
        if heredoc:
            if line.strip() == heredoc:
                heredoc = None
            else:
                prose.append(line)
            continue
        m = re.search(r"<<-?\s*'?(\w+)'?", line)
        if m:
            heredoc = m.group(1)
        stripped = line.strip()
        if stripped.startswith("#") or stripped.startswith("echo"):
            prose.append(stripped)
            continue
        if stripped.endswith("\\"):
            pending += stripped[:-1] + " "
            continue
        out.append((number, pending + stripped))
        pending = ""
    return out, prose


def jobs_problems(name, text):
    lines, prose = commands(text)
    derived = {"JOBS"}
    for _ in range(3):  # a variable made from one made from JOBS
        for _, line in lines:
            m = ASSIGNMENT.match(line)
            if m and any(re.search(r"\b" + d + r"\b", m.group(2)) for d in derived):
                derived.add(m.group(1))
    problems, builds = [], 0
    for number, line in lines:
        if not BUILD.search(line):
            continue
        builds += 1
        m = re.search(r"(?<![\w-])-j\s*(\S+)", line)
        if not m:
            problems.append(f"{name}:{number}: builds or tests without -j: {line}")
        elif not any(re.search(r"\$\{?" + d + r"\b", m.group(1)) for d in derived):
            problems.append(f"{name}:{number}: -j {m.group(1)} is not taken from JOBS")
    if builds and not any("JOBS" in p for p in prose):
        problems.append(f"{name}: builds, but does not say that JOBS sets how many at a time")
    return problems


def stub(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def demo_problems(root):
    problems = []
    demo = open(os.path.join(root, "scripts/demo")).read()
    if not re.search(r"^\s*scripts/setup --demo\s*$", demo, re.M):
        problems.append("scripts/demo does not set up with scripts/setup --demo")
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "calls")
        # Every package missing, so that setup asks for all it wants; root, so that sudo is not needed.
        stub(tmp, "dpkg-query", "exit 1")
        stub(tmp, "dpkg", 'echo "dpkg $*" >>"$CALLS"')
        stub(tmp, "apt-get", 'echo "apt-get $*" >>"$CALLS"')
        stub(tmp, "sudo", '"$@"')
        stub(tmp, "npm", 'echo "npm $*" >>"$CALLS"')
        stub(tmp, "id", "echo 0")
        env = dict(os.environ, PATH=tmp + os.pathsep + os.environ["PATH"], CALLS=log)
        run = subprocess.run(["bash", os.path.join(root, "scripts/setup"), "--demo"], env=env, capture_output=True,
                             text=True)
        if run.returncode != 0:
            problems.append(f"scripts/setup --demo exit {run.returncode}: {run.stderr.strip()[:300]}")
        calls = open(log).read().splitlines() if os.path.exists(log) else []
    installs = [c for c in calls if c.startswith("apt-get") and " install " in c]
    if not installs:
        problems.append("scripts/setup --demo installed nothing with every package missing")
    for call in calls:
        if call.startswith("npm"):
            problems.append(f"scripts/setup --demo runs {call}")
        if call.startswith("dpkg") and "add-architecture" in call:
            problems.append(f"scripts/setup --demo adds an architecture: {call}")
    for call in installs:
        extra = [p for p in call.split()[2:] if not p.startswith("-") and NOT_FOR_THE_DEMO.match(p.split(":")[0])]
        if extra:
            problems.append(f"scripts/setup --demo installs what the demo does not need: {' '.join(extra)}")
    return problems


def check(root):
    problems = []
    folder = os.path.join(root, "scripts")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            problems += jobs_problems("scripts/" + name, open(path, errors="replace").read())
    return problems + demo_problems(root)


def self_test():
    """Scripts that break the rule are caught; scripts that keep it are not."""
    cases = [
        ("# JOBS=N\ncmake --build --preset native\n", 1),
        ('# JOBS=N\ncmake --build --preset native -j 3\n', 1),
        ('# JOBS=N\ncmake --build --preset native \\\n  -j "$(nproc)"\n', 1),
        ('cmake --build --preset native -j "${JOBS:-2}"\n', 1),  # takes JOBS, does not say so
        ('# JOBS=N builds N at a time\njobs=${JOBS:-2}\nwj=$(( jobs > 4 ? 4 : jobs ))\nctest -j "$wj"\n', 0),
        ("# JOBS=N\ncat <<EOF\nmake all\nEOF\necho no build here\n", 0),
    ]
    failures = 0
    for text, want in cases:
        got = len(jobs_problems("case", text))
        if got != want:
            print(f"self-test: {want} problems expected, {got} found in:\n{text}")
            failures += 1
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        sys.exit(1 if self_test() else 0)
    problems = check(args.root)
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print("scripts: every build takes JOBS; the demo installs only what it needs")


if __name__ == "__main__":
    main()
