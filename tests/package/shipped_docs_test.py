#!/usr/bin/env python3
"""shipped_docs_test.py ZIP MSI DEB: the documents each package ships stand alone.

Every link of a shipped document (its pictures, the other document, a heading) leads to what its own
package holds, and every file or folder its prose names in code font is one the release holds: in the
document's own package, beside the document or anywhere in it, or in one of the release's other packages
(the guide tells what each package holds), never only in the source tree. Code blocks are commands and
their output, and are not read. Names the tools and samples write, and the panel PC's own programs and
folders, are not the release's files: they are listed below. Needs no Wine: msiextract reads the MSI.
"""
import fnmatch
import os
import re
import subprocess
import sys
import tempfile
import zipfile

# Not the release's files: what the tools and the samples write, the programs and places of the panel PC
# that the examples name, placeholders of a command line.
ELSEWHERE = {
    "reports.txt", "pictures.txt", "boxes.txt",  # the samples write them into the sample folder
    "trace.jsonl", "index.html", "recorded.json", "out/serve", "out/*",  # what run and serve write
    "*.png",  # the snapshots a run writes, by their pattern
    "mstsc.exe", "notepad.exe", "editor.exe", "EDITOR.EXE", "glue.exe",  # programs of the examples
    "scrobj.dll",  # Windows' script runtime, which registers the script components
    "Symbols/Remote.gif",  # a SymbolName value of the example line, from which a picture's name is made
    "m4.json", "Texts/fr.json",  # what the guide's recipes make in a copy of the example line
    "HTTP/1.1", "*/1.1",  # the protocol serve speaks, not a file (its capitals read as a placeholder)
}
# The kinds of file the release ships or its documents name.
EXTENSIONS = {"md", "txt", "png", "gif", "dat", "json", "jsonl", "cpp", "h", "idl", "tlb", "dll", "ocx", "exe",
              "wsc", "cmd", "vbs", "rc", "def", "msi", "zip", "deb", "html", "py", "sh", "ini"}
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`]+)`")
DRIVE = re.compile(r"^[A-Za-z]:[\\/]")
OPTION = re.compile(r"^(-|/{1,2}[A-Za-z][A-Za-z:]*(<[^>]*>)?$)")
HTTP = re.compile(r"^(GET|POST|PUT|DELETE|HEAD) ")
MIME = re.compile(r"^(application|text|image)/[a-z0-9.+-]+$")
# A word in capitals in a name stands for any: DIR, AREA.
PLACEHOLDER = re.compile(r"(?<![A-Za-z])[A-Z]{2,}(?![A-Za-z.])|<[^>]*>")


def unpack(zip_path, msi_path, deb_path, work):
    """Each package's files, and the folder of each that holds its documents."""
    packages = {}
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(os.path.join(work, "zip"))
    top = os.path.join(work, "zip")
    (only,) = os.listdir(top)
    packages["zip"] = (top, os.path.join(top, only))
    subprocess.run(["msiextract", "-C", os.path.join(work, "msi"), msi_path], check=True, stdout=subprocess.DEVNULL)
    msi_docs = [f for f, _, names in os.walk(os.path.join(work, "msi")) if "INTEGRATION.md" in names]
    packages["msi"] = (os.path.join(work, "msi"), msi_docs[0] if msi_docs else os.path.join(work, "msi"))
    subprocess.run(["dpkg-deb", "-x", deb_path, os.path.join(work, "deb")], check=True)
    packages["deb"] = (os.path.join(work, "deb"), os.path.join(work, "deb", "usr/share/doc/schrittleiste-sim"))
    return packages


def paths_under(base):
    out = set()
    for folder, dirs, files in os.walk(base):
        rel = os.path.relpath(folder, base).replace(os.sep, "/")
        for name in dirs + files:
            out.add(name if rel == "." else rel + "/" + name)
    return out


def prose(text):
    """The document without its fenced and indented code blocks."""
    lines, fenced, previous_blank = [], False, True
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            lines.append("")
            continue
        indented = line.startswith("    ") and previous_blank and not line.lstrip().startswith(("-", "|", "*"))
        code = fenced or (indented and (not lines or lines[-1] == "" or lines[-1].startswith("    ")))
        lines.append("    " if code and line.strip() else ("" if fenced else line))
        previous_blank = line.strip() == "" or code
    return "\n".join(l for l in lines if not l.startswith("    "))


def slug(heading):
    s = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return s.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {slug(m.group(1)) for m in re.finditer(r"^#+ (.*)$", f.read().replace("\r", ""), re.M)}


def named(span):
    """The file and folder names of one code span."""
    if HTTP.match(span):
        return  # a request to serve: its path is an address, not a file
    for token in span.split():
        token = token.strip(",;()\"'")
        if not token or "://" in token or "=" in token or OPTION.match(token) or DRIVE.match(token) or MIME.match(token):
            continue
        if token.startswith("/api/"):
            continue  # an address of serve's
        has_path = "/" in token or "\\" in token
        ext = token.rsplit(".", 1)[1] if "." in token else ""
        if token[0] in "._" and not has_path:
            continue  # an extension or a part of a name, such as .wsc or _<R>.gif
        if has_path or ext.lower() in EXTENSIONS:
            yield token


def resolves(name, doc_dir, package_root, release):
    pattern = PLACEHOLDER.sub("*", name.replace("\\", "/")).rstrip("/")
    # A name relative to another file (a scenario's ../line) is looked for by what follows its ../ parts.
    pattern = re.sub(r"^(\.\.?/)+", "", pattern)
    if any(fnmatch.fnmatchcase(pattern, e) or pattern == e for e in ELSEWHERE):
        return True
    if pattern.startswith("/"):
        return any(fnmatch.fnmatchcase(p, pattern.lstrip("/")) for p in release["deb"])
    rel = os.path.relpath(doc_dir, package_root).replace(os.sep, "/")
    beside = pattern if rel == "." else rel + "/" + pattern
    for paths in release.values():
        for p in paths:
            if fnmatch.fnmatchcase(p, beside) or fnmatch.fnmatchcase(p, pattern) or fnmatch.fnmatchcase(p, "*/" + pattern):
                return True
    return False


def check(packages, release, package_files):
    failures = []
    for kind, (root, doc_dir) in packages.items():
        docs = sorted(f for f in os.listdir(doc_dir) if f.endswith(".md") or f == "README.txt") if os.path.isdir(doc_dir) else []
        if not docs:
            failures.append(f"{kind}: no documents in {os.path.relpath(doc_dir, root)}")
        for doc in docs:
            path = os.path.join(doc_dir, doc)
            with open(path, encoding="utf-8") as f:
                text = f.read().replace("\r", "")
            where = f"{kind}: {doc}"
            if "<!-- source" in text or "<!-- /source" in text:
                failures.append(f"{where}: still holds the source tree's marks")
            # "the README" in prose is a document too.
            if re.search(r"\bREADME\b", re.sub(r"`[^`]*`", "", prose(text))) and doc != "README.txt" and \
                    not any(re.fullmatch(r"README(\.\w+)?", f) for f in os.listdir(doc_dir)):
                failures.append(f"{where}: names a README, which the package does not hold beside it")
            for m in LINK.finditer(text):
                target = m.group(1)
                if target.startswith(("http://", "https://", "mailto:")):
                    failures.append(f"{where}: links out of the package: {target}")
                    continue
                file, _, anchor = target.partition("#")
                full = os.path.normpath(os.path.join(doc_dir, file)) if file else path
                if not full.startswith(root) or not os.path.exists(full):
                    failures.append(f"{where}: links to {target}, which the package does not hold beside it")
                elif anchor and full.endswith(".md") and anchor not in anchors(full):
                    failures.append(f"{where}: links to {target}, a heading that {os.path.basename(full)} lacks")
            for m in CODE.finditer(prose(text)):
                for name in named(m.group(1)):
                    if fnmatch.filter(package_files, re.sub(r"<[^>]*>", "*", name)):
                        continue  # one of the packages themselves
                    if not resolves(name, doc_dir, root, release):
                        failures.append(f"{where}: names {name}, which no package of the release holds")
    return failures


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    zip_path, msi_path, deb_path = (os.path.realpath(p) for p in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as work:
        packages = unpack(zip_path, msi_path, deb_path, work)
        release = {kind: paths_under(root) for kind, (root, _) in packages.items()}
        failures = check(packages, release, [os.path.basename(p) for p in (zip_path, msi_path, deb_path)])
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("shipped documents: all checks passed")


main()
