#!/usr/bin/env python3
"""Prints, one a line, the test suites whose fixtures draw: those that derive, however far down, from a fixture that
makes a GL context or runs a program that draws. The tests of the others run where there is no GL."""
import pathlib
import re
import sys

# The fixtures that draw, or start a host that does; the effect gallery's stages make engines of their own.
ROOTS = {"GraphicsTest", "ModuleTest", "ReferenceHost", "EffectGalleryTest"}

CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:([^;{]*)\{")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*([\w:]+)\s*;")
BASE = re.compile(r"(?:public|protected|private|virtual|\s)*([\w:]+)")
SUITE = re.compile(r"\bTEST_[FP]\s*\(\s*(\w+)\s*,")


def main(folder):
    bases = {}
    suites = set()
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        text = path.read_text(errors="replace")
        for name, listed in CLASS.findall(text):
            # Template arguments name no base of their own.
            listed = re.sub(r"<[^<>]*>", "", listed)
            for base in listed.split(","):
                match = BASE.match(base)
                if match:
                    bases.setdefault(name, set()).add(match.group(1).split("::")[-1])
        for name, target in ALIAS.findall(text):
            bases.setdefault(name, set()).add(target.split("::")[-1])
        suites.update(SUITE.findall(text))

    drawing = set(ROOTS)
    grown = True
    while grown:
        grown = False
        for name, parents in bases.items():
            if name not in drawing and parents & drawing:
                drawing.add(name)
                grown = True
    for suite in sorted(suites & drawing):
        print(suite)


if __name__ == "__main__":
    main(sys.argv[1])
