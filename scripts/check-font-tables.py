#!/usr/bin/env python3
"""Checks the embedded font files' tables: TrueType outlines (glyf, never CFF under a .ttf name) and,
for the faces given with --static, no variation axes and Windows line metrics (OS/2 win) that
agree with the typographic ones (hhea), so that text measures the same on Linux and Windows.

    scripts/check-font-tables.py FILE... [--static FILE...]
"""
import struct
import sys


def read_tables(path):
    with open(path, "rb") as f:
        data = f.read()
    version, count = struct.unpack(">IH", data[:6])
    tables = {}
    for i in range(count):
        tag, _checksum, offset, length = struct.unpack(">4sIII", data[12 + 16 * i: 28 + 16 * i])
        tables[tag.decode("latin-1")] = data[offset: offset + length]
    return version, tables


def problems_of(path, static):
    version, tables = read_tables(path)
    found = []
    if version != 0x00010000 or "glyf" not in tables:
        found.append("no TrueType outlines (sfnt version %08x)" % version)
    if "CFF " in tables or "CFF2" in tables:
        found.append("holds CFF outlines")
    if static:
        if "fvar" in tables:
            found.append("is a variable font")
        ascender, descender, line_gap = struct.unpack(">hhh", tables["hhea"][4:10])
        win_ascent, win_descent = struct.unpack(">HH", tables["OS/2"][74:78])
        if (win_ascent, win_descent, line_gap) != (ascender, -descender, 0):
            found.append("win metrics %d/%d disagree with hhea %d/%d gap %d"
                         % (win_ascent, win_descent, ascender, descender, line_gap))
    return found


def main(arguments):
    static = False
    failed = False
    for argument in arguments:
        if argument == "--static":
            static = True
            continue
        for problem in problems_of(argument, static):
            print("%s: %s" % (argument, problem), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
