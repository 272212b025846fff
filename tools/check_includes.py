#!/usr/bin/env python3
"""Checks the include graph of textio/ and spectrum/: no module cycle except the one we keep.

    check_includes.py [ROOT]

A module is a .h/.cc pair (textio/unit.h and textio/unit.cc are the module textio/unit). An edge
runs from a module to every module whose header one of its files includes. The one cycle we keep
is the fatal report and the unit table: the report reads the unit table and closes every unit,
and every unit operation can report. Any other cycle, a file of textio/ that includes anything of
spectrum/ (the program uses the layer, never the reverse), or a file above the platform seam that
includes an operating-system header, is printed and fails the check.
"""
import os
import re
import sys

ALLOWED_CYCLES = [{"textio/frame", "textio/unit"}]
OS_HEADERS = re.compile(r"^(unistd|fcntl|signal|pthread|poll|pwd|windows|io|sys/.*|stdio_ext)\.h$")
SEAM = {"textio/platform_linux", "textio/platform_windows"}
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)


def modules(root):
    found = {}
    for folder in ("textio", "spectrum"):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            base, ext = os.path.splitext(name)
            if ext in (".h", ".cc"):
                found.setdefault(f"{folder}/{base}", []).append(os.path.join(root, folder, name))
    return found


def graph(root, found):
    edges, problems = {}, []
    for module, files in found.items():
        edges[module] = set()
        for path in files:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for kind, target in INCLUDE.findall(text):
                if kind == '"' and module.startswith("textio/") and target.startswith("spectrum/"):
                    problems.append(f"{os.path.relpath(path, root)} includes {target}: "
                                    "textio/ never uses spectrum/")
                if kind == '"' and target.endswith(".h"):
                    other = target[:-2]
                    if other in found and other != module:
                        edges[module].add(other)
                elif kind == "<" and OS_HEADERS.match(target) and module not in SEAM:
                    problems.append(f"{os.path.relpath(path, root)} includes <{target}> above the seam")
    return edges, problems


def strongly_connected(edges):
    index, low, stack, on_stack, result, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.add(w)
                if w == v:
                    break
            result.append(component)

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return result


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = modules(root)
    edges, problems = graph(root, found)
    for component in strongly_connected(edges):
        if len(component) > 1 and component not in ALLOWED_CYCLES:
            problems.append("include cycle: " + " <-> ".join(sorted(component)))
    for p in problems:
        print(p)
    cycles = [c for c in strongly_connected(edges) if len(c) > 1]
    print(f"{len(found)} modules, {sum(len(e) for e in edges.values())} edges, "
          f"cycles: {[sorted(c) for c in cycles]}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
