#!/usr/bin/env python3
"""The folders' import graph, computed from the #include lines of the program's code.

The folders import only downwards: flow -> selection -> datafile -> browser ->
screen -> platform. Inside platform/ its folders (console, dosfs, fd, process) have
no order among them, but no cycle either. Prints the graph; exits with status 1
on an upward arrow, a cycle, or a forward declaration ("struct Browser;") of a
type that a higher folder defines: such a declaration is an upward arrow that
no #include line shows.

Usage: import_graph.py [SOURCE_ROOT]   (default: the folder above this script)
"""
import os
import re
import sys

LAYERS = ["flow", "selection", "datafile", "browser", "screen", "platform"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# A type's definition ("struct Browser {", "enum class PinStatus {") and a
# declaration of it alone ("struct Browser;").
DEFINITION = re.compile(r'^\s*(?:struct|class|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\s*(?::[^;{]*)?\{', re.MULTILINE)
FORWARD = re.compile(r'^\s*(?:struct|class)\s+([A-Za-z_]\w*)\s*;', re.MULTILINE)


def folder_of(path):
    """The node a file belongs to: its top folder, or platform/<folder>."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def rank_of(folder):
    return LAYERS.index(folder.split("/")[0])


def program_files(root):
    for layer in LAYERS:
        for directory, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def text_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def includes_of(root, path):
    return [name for name in INCLUDE.findall(text_of(root, path)) if name.split("/")[0] in LAYERS]


def strongly_connected(nodes, edges):
    """Tarjan's components, each of more than one folder (a cycle)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for to in sorted(edges.get(node, ())):
            if to not in index:
                visit(to)
                low[node] = min(low[node], low[to])
            elif to in on_stack:
                low[node] = min(low[node], index[to])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    files = list(program_files(root))
    arrows = {}  # (from folder, to folder) -> [(file, included header)]
    problems = []
    for path in files:
        for header in includes_of(root, path):
            if not os.path.exists(os.path.join(root, header)):
                problems.append(f"{path} includes {header}, which does not exist")
                continue
            here, there = folder_of(path), folder_of(header)
            if here == there:
                continue
            arrows.setdefault((here, there), []).append((path, header))

    defined_in = {}  # type name -> folders whose headers define it
    for path in files:
        if path.endswith(".h"):
            for name in DEFINITION.findall(text_of(root, path)):
                defined_in.setdefault(name, set()).add(folder_of(path))
    for path in files:
        here = folder_of(path)
        for name in FORWARD.findall(text_of(root, path)):
            for there in sorted(defined_in.get(name, ())):
                if rank_of(there) < rank_of(here):
                    problems.append(f"{path} declares struct {name}; which {there} defines: an upward arrow {here} -> {there}")

    nodes = sorted({folder_of(path) for path in files}, key=lambda f: (rank_of(f), f))
    edges = {}
    print("Folder import graph (from the #include lines):")
    for node in nodes:
        for (here, there), where in sorted(arrows.items(), key=lambda a: (rank_of(a[0][1]), a[0][1])):
            if here != node:
                continue
            edges.setdefault(here, set()).add(there)
            upward = rank_of(there) < rank_of(here)
            print(f"  {here} -> {there}  ({len(where)} includes){'  UPWARD' if upward else ''}")
            if upward:
                problems.append(f"upward arrow {here} -> {there}: " + "; ".join(f"{f} includes {h}" for f, h in where))

    for component in strongly_connected(nodes, edges):
        detail = "; ".join(
            f"{f} includes {h}" for (here, there), where in sorted(arrows.items())
            if here in component and there in component for f, h in where)
        problems.append(f"cycle between {', '.join(component)}: {detail}")

    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("no upward arrow, no cycle, no forward declaration of a higher folder's type")
    return 0


if __name__ == "__main__":
    sys.exit(main())
