#!/usr/bin/env python3
"""packaging/deb-copyright.py CONTACT YEAR OUT: the Debian package's copyright file, machine-readable.

The simulator is the project's own work. The header-only libraries compiled into it keep their holders
and licences, taken from their Debian packages' copyright files on the building machine, so that the
file names what was compiled in."""
import sys

# The header-only libraries the simulator includes: their package, and the Files patterns that cover
# their headers.
EMBEDDED = {"nlohmann-json3-dev": ("*", "include/"), "libcli11-dev": ("*", "include/")}


def paragraphs(text):
    """Each paragraph as a dict of field to value, continuation lines kept."""
    for block in text.split("\n\n"):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            yield fields


def covers_headers(files, patterns):
    return any(f == "*" or f.startswith(patterns[1]) for f in files.split())


def main():
    contact, year, out = sys.argv[1:4]
    holders, licences, texts = [], [], {}
    for package, patterns in EMBEDDED.items():
        path = f"/usr/share/doc/{package}/copyright"
        try:
            text = open(path, encoding="utf-8").read()
        except OSError as e:
            sys.exit(f"deb-copyright: {path}: {e.strerror}: is {package} installed?")
        own_texts, found = {}, []
        for p in paragraphs(text):
            if "Files" in p and covers_headers(p["Files"], patterns):
                holders += [h.strip() for h in p.get("Copyright", "").splitlines() if h.strip()]
                if p.get("License"):
                    found.append(p["License"].splitlines()[0])
            elif "Files" not in p and "License" in p:
                own_texts[p["License"].splitlines()[0]] = "License: " + p["License"]
        # A licence's text from the library it covers.
        for name in found:
            if name not in licences:
                licences.append(name)
            if name in own_texts:
                texts.setdefault(name, own_texts[name])
    missing = [name for name in licences if name not in texts]
    if not holders or missing:
        sys.exit(f"deb-copyright: no holders, or no text of {', '.join(missing)}, in the libraries' files")
    own = f"{year} the OvreltSchrittleiste project"
    lines = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: schrittleiste-sim",
        f"Upstream-Contact: {contact}",
        "Comment: The package is its own upstream, built from the OvreltSchrittleiste project's source.",
        "",
        "Files: *",
        f"Copyright: {own}",
        "License: proprietary",
        "",
        "Files: usr/bin/schrittleiste-sim",
        f"Copyright: {own}",
        *(" " + h for h in dict.fromkeys(holders)),
        "License: " + " and ".join(["proprietary", *dict.fromkeys(licences)]),
        "Comment: The program includes the header-only libraries nlohmann-json and CLI11, compiled in.",
        "",
        "License: proprietary",
        " All rights reserved by the OvreltSchrittleiste project. The package is delivered to the",
        " project's integrators for commissioning the OvreltSchrittleiste step display.",
    ]
    for name in dict.fromkeys(licences):
        lines += ["", texts[name]]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


main()
