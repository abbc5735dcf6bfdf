#!/usr/bin/env python3
"""docs/SCENARIOS.md documents serve's HTTP interface as tools/sim/serve_server.cpp serves it.

serve_interface.py ROOT [--self-test]

Every route the server answers (method and path) is a row of the document's table, and every row is a
route; the token's header is the one the server reads; every field of the state and of the trace's answer
is named. The curl session of that section is run by runnable_blocks.py. Exit 1 with what is wrong.
"""
import os
import re
import sys

SECTION = "## Scripting a serve session over HTTP"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def function_body(code, signature):
    start = code.find(signature)
    if start < 0:
        return ""
    end = code.find("\n}\n", start)
    return code[start:end]


def code_facts(code):
    routes = {(m.group(1).upper(), m.group(2)) for m in re.finditer(r'\bh\.(Get|Post)\("([^"]+)"', code)}
    # The state's own fields open a line of State(): nested objects' keys do not.
    state = re.findall(r'^\s*(?:return\s*)?\{+"(\w+)"', function_body(code, "nlohmann::ordered_json State("), re.M)
    trace = re.findall(r'\{+"(\w+)",', function_body(code, "void GetTrace("))
    headers = set(re.findall(r'"(X-[A-Za-z-]+)"', code))
    return routes, state, trace, headers


def doc_facts(doc):
    at = doc.find(SECTION)
    if at < 0:
        return None
    section = doc[at:]
    following = section.find("\n## ", len(SECTION))
    if following >= 0:
        section = section[:following]
    rows = {(m.group(1), m.group(2)) for m in re.finditer(r"^\| `(GET|POST) (/[^`?\s]*)", section, re.M)}
    names = set(re.findall(r"`([A-Za-z][\w-]*)`", section))
    return rows, names, section


def problems(code, doc):
    routes, state, trace, headers = code_facts(code)
    facts = doc_facts(doc)
    if facts is None:
        return ["no section '%s'" % SECTION]
    rows, names, section = facts
    out = []
    if not routes or not state or not trace or not headers:
        out.append("serve_server.cpp: its routes, state, trace answer or token header were not found")
    for method, path in sorted(routes - rows):
        out.append("%s %s is served but not in the table" % (method, path))
    for method, path in sorted(rows - routes):
        out.append("%s %s is in the table but not served" % (method, path))
    for field in state:
        if field not in names:
            out.append("the state's field %s is not named" % field)
    for field in trace:
        if field not in names:
            out.append("the trace answer's field %s is not named" % field)
    for header in headers:
        if header not in section:
            out.append("the header %s is not named" % header)
    return out


def self_test(code, doc):
    """A route, a state field or the header left out of the document, or a route it invents, must be found."""
    at = doc.find(SECTION)
    before, section = doc[:at], doc[at:]
    broken = [before + section.replace(old, new, count) for old, new, count in [
        ("| `GET /api/lookup", "| `GET /api/look", 1),
        ("`twipsPerPixel`", "twips per pixel", 1),
        ("`words`", "words", -1),
        ("X-Token", "X-Key", -1),
        ("| `POST /api/end`", "| `POST /api/stop`", 1),
    ]]
    for i, b in enumerate(broken):
        if b == doc:
            print("self-test %d: the document no longer has what the self-test changes" % i)
            return 1
        if not problems(code, b):
            print("self-test %d: the check let a wrong document pass" % i)
            return 1
    return 0


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__)
        return 2
    root = args[0]
    code = read(os.path.join(root, "tools", "sim", "serve_server.cpp"))
    doc = read(os.path.join(root, "docs", "SCENARIOS.md"))
    if "--self-test" in sys.argv:
        return self_test(code, doc)
    found = problems(code, doc)
    for p in found:
        print("docs/SCENARIOS.md: " + p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
