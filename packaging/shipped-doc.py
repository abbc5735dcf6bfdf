#!/usr/bin/env python3
"""packaging/shipped-doc.py IN OUT [--crlf]: the copy of a document that a package ships.

What only the source tree holds (the build, the tests, the source's own files) stands in the document
between <!-- source --> and <!-- /source -->, inside a line or over whole lines; the shipped copy leaves
it out, so that it names nothing its package lacks. --crlf writes Windows line ends."""
import re
import sys

OPEN, CLOSE = "<!-- source -->", "<!-- /source -->"


def shipped(text):
    if text.count(OPEN) != text.count(CLOSE) or re.search(re.escape(OPEN) + r"(?:(?!" + re.escape(CLOSE) + r").)*"
                                                          + re.escape(OPEN), text, re.S):
        raise ValueError(f"the marks {OPEN} and {CLOSE} do not pair up")
    # A part over whole lines goes with its lines; one inside a line leaves the line.
    text = re.sub(r"^[ \t]*" + re.escape(OPEN) + r"[ \t]*\n.*?^[ \t]*" + re.escape(CLOSE) + r"[ \t]*\n", "", text,
                  flags=re.S | re.M)
    text = re.sub(re.escape(OPEN) + r".*?" + re.escape(CLOSE), "", text, flags=re.S)
    return re.sub(r"\n{3,}", "\n\n", text)


def main():
    args = [a for a in sys.argv[1:] if a != "--crlf"]
    if len(args) != 2:
        sys.exit(__doc__)
    with open(args[0], encoding="utf-8") as f:
        text = f.read()
    try:
        out = shipped(text)
    except ValueError as e:
        sys.exit(f"shipped-doc: {args[0]}: {e}")
    with open(args[1], "w", encoding="utf-8", newline="\r\n" if "--crlf" in sys.argv else "\n") as f:
        f.write(out)


main()
