#!/usr/bin/env python3
"""Every name docs/INTEGRATION.md marks in backticks must exist in the product.

integration_names.py ROOT [--guide FILE] [--self-test]

A name is known when it occurs in the code, in the example area (as text or as a file or folder), or, for
packaged files, in the file lists of the zip and the Debian package as scripts/package and
cmake/release.cmake assemble them (or of the built zip in dist/, when there is one). <placeholder> parts
match anything on one line. In the other direction, every definitions key the control reads, every host
ProgID, every member of the control's and the host objects' interfaces and every procedure name of the
reports must appear in the guide. Exit 1 with the list of what is wrong.
"""
import argparse
import glob
import os
import re
import sys
import zipfile

CODE = ["src", "backends", "tools", "packaging", "scripts", "cmake", "tests/package", "tests/golden", "tests/win", "samples",
        "CMakeLists.txt", "CMakePresets.json"]
TEXT_SUFFIXES = {".cpp", ".h", ".idl", ".rc", ".def", ".txt", ".cmake", ".json", ".jsonl", ".sh", ".py", ".cmd",
                 ".vbs", ".js", ".in", ".dat", ".ini", ".wsc", ""}
# A subcommand or option of our own tools must be one of the tool's string literals, not just a word of it.
TOOLS = {"schrittleiste-sim": "tools/sim/sim_main.cpp", "schrittleiste-winhost": "tools/winhost/main.cpp"}
COMMANDS = {"schrittleiste-sim", "schrittleiste-winhost", "msiexec", "regsvr32", "register.cmd", "unregister.cmd",
            "cmake", "sudo", "man"}
PLACEHOLDER = re.compile(r"<[A-Za-z][A-Za-z ]*>")
NUMBER = re.compile(r"[-+]?(0x[0-9A-Fa-f]+|&H[0-9A-Fa-f]+|[0-9]+)")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def text_files(root, entries):
    for entry in entries:
        full = os.path.join(root, entry)
        if os.path.isfile(full):
            yield full
        for folder, dirs, files in os.walk(full):
            dirs[:] = [d for d in dirs if d not in ("corpus", "build")]
            for name in files:
                if os.path.splitext(name)[1] in TEXT_SUFFIXES:
                    yield os.path.join(folder, name)


def tree(base):
    """Files and folders under base, relative to it, with forward slashes."""
    out = set()
    for folder, dirs, files in os.walk(base):
        rel = os.path.relpath(folder, base)
        for name in dirs + files:
            out.add(name if rel == "." else rel.replace(os.sep, "/") + "/" + name)
    return out


def deb_files(root):
    """What cmake/release.cmake installs, under the package's prefix."""
    text = read(os.path.join(root, "cmake/release.cmake"))
    prefix = re.search(r"CPACK_PACKAGING_INSTALL_PREFIX\s+(\S+)\)", text).group(1).rstrip("/")
    variables = {m.group(1): m.group(2) for m in re.finditer(r"set\((\w+)\s+(\S+)\)", text)}
    out = set()

    def add(path):
        parts = path.strip("/").split("/")
        for i in range(1, len(parts) + 1):
            out.add(prefix + "/" + "/".join(parts[:i]))

    for m in re.finditer(r"install\(TARGETS\s+(\S+)\s+RUNTIME\s+DESTINATION\s+(\S+)\)", text):
        add(m.group(2) + "/" + m.group(1))
    for m in re.finditer(r"install\(FILES\s+(\S+)\s+DESTINATION\s+(\S+)\)", text):
        name = re.sub(r"\$\{(\w+)\}", lambda v: variables.get(v.group(1), v.group(0)), m.group(1))
        add(m.group(2) + "/" + os.path.basename(name))
    for m in re.finditer(r"install\(DIRECTORY\s+\$\{CMAKE_SOURCE_DIR\}/(\S+?)/?\s+DESTINATION\s+(\S+)\)", text):
        add(m.group(2))
        for rel in tree(os.path.join(root, m.group(1))):
            add(m.group(2) + "/" + rel)
    return out


def zip_files(root):
    """The zip's files below its top folder: from a built zip, else from what scripts/package copies there."""
    built = sorted(glob.glob(os.path.join(root, "dist", "OvreltSchrittleiste-*-win.zip")))
    if built:
        with zipfile.ZipFile(built[-1]) as z:
            return {n.split("/", 1)[1].rstrip("/") for n in z.namelist() if "/" in n.rstrip("/")}
    text = read(os.path.join(root, "scripts/package"))
    dirs = re.findall(r"for pair in ([^;]+);", text)
    subdirs = [p.split(":")[1] for p in dirs[0].split()] if dirs else []
    out = set(subdirs)
    for m in re.finditer(r'cp\s+"?([^"\s]+)"?\s+"\$dir/([^"]*)"', text):
        for d in subdirs:
            out.add(d + "/" + (m.group(2) or os.path.basename(m.group(1))))
    for m in re.finditer(r'"\$zipdir/([\w.-]+)"', text):
        out.add(m.group(1))
    for m in re.finditer(r"for f in ([^;]+); do[^\n]*\"\$zipdir/\$\{f##\*/\}\"", text):
        out.update(os.path.basename(f) for f in m.group(1).split())
    return out


class Product:
    def __init__(self, root):
        self.root = root
        self.code = "\n".join(read(f) for f in text_files(root, CODE))
        self.examples = "\n".join(read(f) for f in text_files(root, ["examples"]))
        self.text = self.code + "\n" + self.examples
        self.deb = deb_files(root)
        self.zip = zip_files(root)
        if not self.zip:
            sys.exit("integration_names: cannot tell the zip's files from scripts/package")
        repo = tree(root)
        self.paths = set(repo) | tree(os.path.join(root, "examples")) | tree(os.path.join(root, "examples/line"))
        self.paths |= self.deb | self.zip
        self.paths = {p for p in self.paths if not p.startswith((".git", "build/", "dist/"))}

    def regex(self, name):
        out = []
        for piece in re.split(r"(<[A-Za-z][A-Za-z ]*>|\\)", name):
            if not piece:
                continue
            if PLACEHOLDER.fullmatch(piece):
                out.append(".*?")
            elif piece == "\\":
                out.append(r"(?:\\\\|\\|/)")
            else:
                out.append(re.escape(piece))
        return re.compile("".join(out))

    def has(self, name):
        rx = self.regex(name)
        if rx.search(self.text):
            return True
        if any(rx.fullmatch(p) for p in self.paths):
            return True
        return self.built(name)

    def has_option(self, token):
        # Options are short: only a whole word counts, not a piece of a path.
        return re.search(r"(?<![\w/-])" + re.escape(token) + r"(?![\w:-])", self.text) is not None

    def tool_has(self, tool, token):
        return f'"{token}"' in read(os.path.join(self.root, TOOLS[tool]))

    def built(self, name):
        # build/<preset>/<folder>/<target>: the folder exists and its CMakeLists.txt names the target.
        m = re.fullmatch(r"build/[\w-]+/(.+)/([\w.-]+)", name)
        if not m:
            return False
        lists = os.path.join(self.root, m.group(1), "CMakeLists.txt")
        return os.path.isfile(lists) and m.group(2) in read(lists)


def is_value(token):
    return NUMBER.fullmatch(token) is not None or not re.search(r"[A-Za-z0-9]", token)


def unknown_in_span(product, span):
    """The parts of an inline code span that the product does not know; [] when it knows them all."""
    s = span.strip()
    if is_value(s) or product.has(s):
        return []
    m = re.fullmatch(r"\{(S-)?(ALT-)?(\w+)\}", s)
    if m:
        wanted = [f'"{p}"' for p in m.groups()[:2] if p]
        if len(m.group(3)) > 1:
            wanted.append(f'"{m.group(3)}"')
        return [w for w in wanted if w not in product.code]
    m = re.fullmatch(r"(\w+)\(([^)]*)\)", s)
    if m:
        return [] if product.has(m.group(1)) else [m.group(1)]
    words = s.split()
    if words[0] in TOOLS:
        return [t for t in words[1:] if (t.startswith("-") or t == words[1]) and not product.tool_has(words[0], t)]
    if words[0] in COMMANDS or words[0].startswith("--"):
        def known(t):
            if t.startswith("-") or re.fullmatch(r"/[a-z:]+", t):
                return product.has_option(t)
            return is_value(t) or PLACEHOLDER.fullmatch(t) or product.has(t)
        return [t for t in words if not known(t)]
    return [s]


def blocks(lines):
    """(kind, first line number, lines) for fenced and indented code blocks."""
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            kind, start, body = line[3:].strip() or "text", i + 1, []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            out.append((kind, start + 1, body))
        elif line.startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            start, body = i + 1, []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                body.append(lines[i][4:])
                i += 1
            out.append(("indented", start, body))
            continue
        i += 1
    return out


def check(product, guide_text):
    problems = []
    lines = guide_text.split("\n")
    in_code = set()
    for kind, start, body in blocks(lines):
        in_code.update(range(start, start + len(body)))
        problems += check_block(product, kind, start, body)

    section = ""
    spans = []
    for number, line in enumerate(lines, 1):
        if number in in_code or line.startswith("```"):
            continue
        if line.startswith("## "):
            section = line[3:].strip()
        if line.count("`") % 2:
            problems.append(f"line {number}: a code span runs over the end of the line; keep it on one line")
        for span in re.findall(r"`([^`]+)`", line):
            spans.append(span)
            for name in unknown_in_span(product, span):
                problems.append(f"line {number}: `{span}`: {name} is not in the product")
            if section == "Install":
                for token in span.split():
                    if re.search(r"\.(ocx|tlb|idl|cmd|md)$", token) and not any(
                            f == token or f.endswith("/" + token) for f in product.zip):
                        problems.append(f"line {number}: {token} is not among the zip's files")
                    if token.startswith("/usr/") and token.rstrip("/") not in product.deb:
                        problems.append(f"line {number}: {token} is not among the Debian package's files")

    named = set()
    for span in spans:
        named.update(re.findall(r"[\w.<>-]+", span))
        named.add(span.strip())
    for what, names in expected_names(product.root):
        for name in names:
            if name not in named:
                problems.append(f"{what} `{name}` is not in the guide")
    return problems


def check_block(product, kind, start, body):
    problems = []
    src = read_src(product.root)
    if kind == "indented" and body and body[0].rstrip().endswith("-win\\"):
        # The zip's tree: every entry in the first column is one of its files.
        for offset, line in enumerate(body[1:], 1):
            for entry in re.split(r",\s*", re.split(r"\s{2,}", line.strip())[0]):
                entry = entry.replace("\\", "/").rstrip("/")  # a folder may be written with its slash
                if entry and "..." not in entry and entry not in product.zip:
                    problems.append(f"line {start + offset}: {entry} is not among the zip's files")
        return problems
    for offset, line in enumerate(body):
        where = f"line {start + offset}"
        if kind == "ini":
            m = re.match(r"([A-Za-z]\w*)=", line)
            if m and f'"{m.group(1)}"' not in src:
                problems.append(f"{where}: key {m.group(1)} is not read by the control")
            m = re.match(r"\[(.*)\]\s*$", line)
            if m and not re.fullmatch(r"\w+_Function_-?\d+", m.group(1)):
                problems.append(f"{where}: section [{m.group(1)}] is not <designation>_Function_<number>")
        elif kind == "json":
            m = re.match(r'\s*"([^"]+)":\s*"([^"]*)"', line)
            if m and f'"{m.group(1)}": "{m.group(2)}"' not in product.examples:
                problems.append(f"{where}: text {m.group(1)} is not the example area's")
        else:
            command = line.split("#")[0].strip()
            if command.startswith("$ "):
                command = command[2:]
            words = command.split()
            if words and words[0] in TOOLS:
                for token in words[1:]:
                    if (token.startswith("-") or token is words[1]) and not product.tool_has(words[0], token):
                        problems.append(f"{where}: {token} is not a subcommand or option of {words[0]}")
            elif words and words[0] in COMMANDS:
                for token in words[1:]:
                    token = token.strip('"')
                    if token.startswith("-") or re.fullmatch(r"/[a-z:]+", token):
                        if not product.has_option(token):
                            problems.append(f"{where}: {token} is not in the product")
                    elif token.endswith((".msi", ".deb", ".ocx")):
                        if not product.has(token[2:] if token.startswith("./") else token):
                            problems.append(f"{where}: {token} is not in the product")
                    elif token.startswith("/usr/") and not any(token.startswith(p + "/") for p in product.deb):
                        problems.append(f"{where}: {token} is not among the Debian package's files")
            for m in re.finditer(r'CreateObject\("([^"]+)"\)', line):
                if not product.has(m.group(1)):
                    problems.append(f"{where}: ProgID {m.group(1)} is not in the product")
            for m in re.finditer(r"\bo\.(\w+)", line):
                if not re.search(r"\b" + m.group(1) + r"\(", read(os.path.join(product.root, "backends/com/schrittleiste.idl"))):
                    problems.append(f"{where}: {m.group(1)} is not a member of the control")
            if re.fullmatch(r"[\w\\/.-]+\.(gif|dat|json)", line.strip()):
                name = line.strip().replace("\\", "/")
                if name not in product.paths:
                    problems.append(f"{where}: {line.strip()} is not in the example area")
            if line.startswith('{"t":') and line not in product.code:
                problems.append(f"{where}: this trace line is not in the golden traces")
    return problems


_src_cache = {}


def read_src(root):
    if root not in _src_cache:
        _src_cache[root] = "\n".join(read(f) for f in text_files(root, ["src"]))
    return _src_cache[root]


def expected_names(root):
    """What the guide must name, taken from the code."""
    oeffnen = read(os.path.join(root, "src/external/external_opening.cpp"))
    keys = re.findall(r'\b(?:text|zahl|wahr)\("(\w+)"\)', oeffnen)
    keys += re.findall(r'kSymbolEintrag = "(\w+)"', read(os.path.join(root, "src/stepdisplay/step_display.cpp")))
    progids = re.findall(r'"(OvreltSchrittleiste\.\w+)"', read(os.path.join(root, "backends/portable/host_names.h")))
    members = []
    for idl in ("backends/com/schrittleiste.idl", "backends/win32/host_objects.idl"):
        text = read(os.path.join(root, idl))
        members += re.findall(r"HRESULT (\w+)\(", text)
        members += re.findall(r"interface (\w+) :", text)
    procedures = set()
    for f in text_files(root, ["src"]):
        procedures.update(re.findall(r'ErrorScope on\{\w+, "([^"]+)"', read(f)))
    if not keys or not progids or not members or not procedures:
        sys.exit("integration_names: cannot read the names the guide must carry from the code")
    return [("definitions key", keys), ("ProgID", progids), ("interface or member", members),
            ("procedure name", sorted(procedures))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--guide")
    parser.add_argument("--self-test", action="store_true",
                        help="plant wrong names in a copy of the guide and expect each to be caught")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    guide = args.guide or os.path.join(root, "docs/INTEGRATION.md")
    product = Product(root)
    text = read(guide)

    if args.self_test:
        plants = [
            ("`PosMode`", "`PosModus`", "PosModus"),
            ("`OvreltSchrittleiste.PathResolver`", "`OvreltSchrittleiste.PathResolvr`", "PathResolvr"),
            ("`Standard\\Empty.gif`", "`Standard\\Emty.gif`", "Emty.gif"),
            ("`schrittleiste-sim check <area>`", "`schrittleiste-sim lint <area>`", "lint"),
            ("`--scenario <file>`", "`--scenarios <file>`", "--scenarios"),
            ("    msiexec /x", "    msiexec /z", "/z"),
            ("EndTime=5\n", "EndTim=5\n", "EndTim"),
            ("`register.cmd`", "`setup.cmd`", "setup.cmd"),
            ("    Symbols\\Glue_1280.gif", "    Symbols\\Glue_1208.gif", "Glue_1208.gif"),
            ("  x86\\OvreltHostObjects.tlb", "  x86\\OvreltHostObject.tlb", "x86/OvreltHostObject.tlb"),
            ("`Picture '<full name>' can not be loaded !`", "`Picture '<full name>' cannot be loaded!`", "cannot"),
            ("`WaitBeforeLogin`", "WaitBeforeLogin", "`WaitBeforeLogin` is not in the guide"),
        ]
        failed = False
        for old, new, name in plants:
            if old not in text:
                print(f"self-test: the guide no longer holds {old}; choose another plant")
                failed = True
                continue
            # A name left out must be left out everywhere; a wrong one is planted once.
            planted = text.replace(old, new) if old.strip("`") == new else text.replace(old, new, 1)
            found = [p for p in check(product, planted) if name in p]
            print(f"self-test: {name}: {'caught' if found else 'NOT caught'}")
            failed = failed or not found
        return 1 if failed else 0

    problems = check(product, text)
    for p in problems:
        print(f"{os.path.relpath(guide, root)}: {p}")
    if problems:
        print(f"{len(problems)} unknown or missing names")
        return 1
    print("every name in the guide is the product's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
