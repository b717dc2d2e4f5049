#!/usr/bin/env python3
"""Writes unicode_expected.txt beside this script: the unit of every code page 1255 byte as
Python's cp1255 codec decodes it, and the units the engine counts as digits (ASCII digits, the
superscripts two, three and one, and every decimal digit of the Basic Multilingual Plane from
U+0100 up by this Python's unicodedata). The platform tests check the engine's tables against it."""

import pathlib
import sys
import unicodedata

OUTPUT = pathlib.Path(__file__).with_name("unicode_expected.txt")


def cp1255_units():
    """The decoded unit of each byte 00..FF, or None where the code page leaves it undefined."""
    units = []
    for byte in range(256):
        try:
            text = bytes([byte]).decode("cp1255")
        except UnicodeDecodeError:
            units.append(None)
            continue
        assert len(text) == 1
        units.append(ord(text))
    return units


def is_digit(unit):
    if unit in (0xB2, 0xB3, 0xB9) or 0x30 <= unit <= 0x39:
        return True
    if unit < 0x100 or unit == 0xFFFF or 0xD800 <= unit <= 0xDFFF:
        return False
    return unicodedata.category(chr(unit)) == "Nd"


def digit_ranges():
    ranges = []
    start = None
    for unit in range(0x10001):
        digit = unit <= 0xFFFF and is_digit(unit)
        if digit and start is None:
            start = unit
        elif not digit and start is not None:
            ranges.append((start, unit - 1))
            start = None
    return ranges


def main():
    lines = [
        "# Expected code page 1255 and digit data, written by gen_unicode_expected.py; do not edit.",
        "# Python %s, Unicode %s."
        % (sys.version.split()[0], unicodedata.unidata_version),
        '# cp1255: the unit of each byte 00..FF, sixteen to a line; "----" where it is undefined.',
    ]
    units = cp1255_units()
    for row in range(0, 256, 16):
        cells = ["----" if u is None else "%04X" % u for u in units[row : row + 16]]
        lines.append("cp1255 " + " ".join(cells))
    lines.append("# digit: first and last unit of each run of digits, inclusive.")
    for first, last in digit_ranges():
        lines.append("digit %04X %04X" % (first, last))
    OUTPUT.write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
