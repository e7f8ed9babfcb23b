#!/usr/bin/env python3
"""Checks the script engine's include graph: no include cycle, no layer including a higher
one, and every function a header declares defined in one source file at most.

Usage: check_layers.py SCRIPT_DIR   (exit 1 with the faults listed)
"""
import os
import re
import sys

# Lowest first; a file may include headers of its own layer and the layers before it.
LAYERS = ["", "compiler", "vm", "image", "db", "tasks", "builtins", "qsc"]
# Folders outside the layering (they may include any layer).
FREE = {"tests", "fuzz"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"script/([^"]+)"', re.M)
# A declaration at namespace level: `[[nodiscard]] type Name(...` ending in `;`.
DECLARATION = re.compile(
    r'^(?:\[\[nodiscard\]\]\s+)?(?!inline|template|using|return|static|extern|constexpr|friend|typedef)'
    r'[A-Za-z_][\w:<>,\s*&]*?[\s*&]([A-Z]\w*)\s*\([^;{]*\)\s*(?:const\s*)?;',
    re.M)
DEFINITION_TEMPLATE = r'^(?:\[\[nodiscard\]\]\s+)?[A-Za-z_][\w:<>,\s*&]*?[\s*&](?:\w+::)?{name}\s*\([^;{{]*\)\s*(?:const\s*)?\{{'


def layer_of(path):
    parts = path.split("/")
    # A layer's own tests/ and fuzz/ folders are outside the layering as the top ones are.
    for part in parts[:-1]:
        if part in FREE:
            return part
    return parts[0] if len(parts) > 1 else ""


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def main():
    root = sys.argv[1]
    files = {}
    for directory, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp")):
                full = os.path.join(directory, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8") as f:
                    files[rel] = f.read()
    faults = []

    # Includes: every target exists; layers only look down.
    graph = {}
    for rel, text in files.items():
        graph[rel] = []
        for target in INCLUDE.findall(text):
            if target not in files:
                faults.append(f"{rel}: includes missing script/{target}")
                continue
            graph[rel].append(target)
            here, there = layer_of(rel), layer_of(target)
            if here in FREE or there in FREE:
                if there in FREE and here not in FREE:
                    faults.append(f"{rel}: includes script/{target} of {there}/")
                continue
            if LAYERS.index(there) > LAYERS.index(here):
                faults.append(f"{rel} ({here or 'core'}) includes script/{target} of the higher layer {there}/")

    # Cycles among files (a header including, through others, itself). Cycles between
    # modules of different layers are the layer faults above; within a layer, the VM's
    # modules call each other by recursion (an expression calls a unit whose statements run
    # expressions), which is the interpreter's nature, not an include cycle.
    modules = {rel: set(targets) for rel, targets in graph.items()}
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(modules.get(node, ())):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                faults.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(modules):
        if node not in state:
            visit(node)

    # Each header's functions are defined in one source file at most.
    sources = {rel: strip_comments(text) for rel, text in files.items()
               if rel.endswith(".cpp") and layer_of(rel) not in FREE}
    for rel, text in sorted(files.items()):
        if not rel.endswith(".h") or layer_of(rel) in FREE:
            continue
        names = set(DECLARATION.findall(strip_comments(text)))
        implementers = set()
        for name in names:
            pattern = re.compile(DEFINITION_TEMPLATE.format(name=re.escape(name)), re.M)
            for source, body in sources.items():
                if pattern.search(body):
                    implementers.add(source)
        if len(implementers) > 1:
            faults.append(f"{rel} is implemented by several files: {', '.join(sorted(implementers))}")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
