#!/usr/bin/env python3
"""The classes each shared library exports are those its public headers mark for export.

    exported_classes_test.py NM SOURCE_DIR NAME=LIBRARY_FILE...

For each library NAME (platform, control, qt, forms), the classes and free functions named by its
exported symbols (nm -D, demangled) are compared with the public headers of the layers it holds
(cmake/TessaviewLayers.cmake): a class or function that no public header of the library declares
is an internal one leaking out; a class a public header marks TESSAVIEW_<NAME>_EXPORT that the
library does not export is one a consumer cannot link.
"""

import os
import re
import subprocess
import sys

DECLARED = re.compile(r"^(\s*)(?:class|struct)\s+(?:(TESSAVIEW_[A-Z]+_EXPORT)\s+)?([A-Z]\w*)\b(?!\s*;)", re.M)
FUNCTION = re.compile(r"\b([a-z]\w*)\s*\(", re.M)


def layer_table(source_dir):
    result = subprocess.run(["cmake", "-DTESSAVIEW_PRINT_LAYERS=ON", "-P",
                             os.path.join(source_dir, "cmake", "TessaviewLayers.cmake")],
                            capture_output=True, text=True, check=True)
    layers = {}
    for line in result.stderr.splitlines():
        name, library, *_ = line.split()
        if library != "-":
            layers.setdefault(library, []).append(name)
    return layers


def public_headers(source_dir, layers):
    for layer in layers:
        top = os.path.join(source_dir, "tessaview", layer)
        for folder, subfolders, files in os.walk(top):
            subfolders[:] = [name for name in subfolders if name != "internal"]
            for name in files:
                if name.endswith(".hpp"):
                    yield os.path.join(folder, name)


def declared(source_dir, layers, library):
    classes, marked, functions = set(), set(), set()
    for path in public_headers(source_dir, layers):
        with open(path, encoding="utf-8") as header:
            text = header.read()
        for indent, macro, name in DECLARED.findall(text):
            classes.add(name)
            # A nested class's symbols are counted as its outer class's.
            if not indent and macro == f"TESSAVIEW_{library.upper()}_EXPORT":
                marked.add(name)
        functions.update(FUNCTION.findall(text))
    return classes, marked, functions


def owner_of(symbol):
    """The class (Capitalised) or free function that a demangled symbol belongs to, or None."""
    for prefix in ("typeinfo for ", "typeinfo name for ", "vtable for ", "VTT for ",
                   "non-virtual thunk to ", "virtual thunk to ", "guard variable for "):
        if symbol.startswith(prefix):
            symbol = symbol[len(prefix):]
    # The qualified name before its parameters, without template arguments.
    depth, name = 0, ""
    for character in symbol:
        if character == "<":
            depth += 1
        elif character == ">":
            depth -= 1
        elif character == "(" and depth == 0:
            break
        elif depth == 0:
            name += character
    name = name.split(" ")[-1].replace("[abi:cxx11]", "")
    if not name.startswith("tessaview::") or "::operator" in name:
        return None
    parts = name.split("::")[1:]
    # A namespace below tessaview (tessaview::saved_set::merged) is not: the class or function
    # after it is the owner.
    while len(parts) > 1 and parts[0][:1].islower():
        parts = parts[1:]
    return parts[0] if parts else None


def main():
    nm, source_dir, *libraries = sys.argv[1:]
    layers = layer_table(source_dir)
    # The libraries in the order given, lowest first: a class of a library below may have its
    # type information and virtual table emitted in the libraries that derive from it.
    exports, vague = {}, {}
    for argument in libraries:
        library, path = argument.split("=", 1)
        symbols = subprocess.run([nm, "-D", "-C", "--defined-only", path], capture_output=True,
                                 text=True, check=True).stdout.splitlines()
        exports[library], vague[library] = set(), set()
        for line in symbols:
            fields = line.split(" ", 2)
            if len(fields) == 3:
                owner = owner_of(fields[2])
                if owner:
                    kind = "vague" if fields[2].startswith(("typeinfo", "vtable", "VTT")) else "own"
                    (vague if kind == "vague" else exports)[library].add(owner)
    everywhere = set().union(*exports.values(), *vague.values())
    failures = []
    below = set()
    for argument in libraries:
        library = argument.split("=", 1)[0]
        classes, marked, functions = declared(source_dir, layers[library], library)
        exported = exports[library]
        leaking = sorted(name for name in exported | vague[library]
                         if name not in classes and name not in functions
                         and not (name in vague[library] and name in below))
        missing = sorted(marked - everywhere)
        below |= classes
        print(f"{library}: {len(exported)} classes and functions exported")
        if leaking:
            failures.append(f"{library} exports what no public header declares: {', '.join(leaking)}")
        if missing:
            failures.append(f"{library} does not export what its public headers mark: {', '.join(missing)}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
