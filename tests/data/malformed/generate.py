#!/usr/bin/env python3
"""Writes the malformed lexicon corpus: small lexicon files, each breaking one rule of the
file format or pushing one field to the edge of its bounds. Files named refuse-*.lex are ones
the loader must refuse; load-*.lex files load and must be looked up safely. Run it from any
directory; it rewrites the .lex files next to itself. The output is deterministic."""

import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The headword scrambling key: stored byte = plain byte + key byte (mod 256).
KEY = bytes([0x20, 0xB0, 0x1F, 0x44, 0xB7, 0x42, 0x94, 0x9F, 0x1D, 0x41, 0x88, 0x22,
             0x1A, 0x84, 0x98, 0x86, 0x1B, 0xC5, 0x72, 0x80, 0x82, 0x74, 0x4C, 0xAE])

SLANG = bytes([0xF1, 0xEC, 0xF0, 0xE2])  # the slang style label
INT32_MIN = -0x80000000
INT32_MAX = 0x7FFFFFFF


def entry(text, sense_word=0, code=0, link_count=0, first_link=0, terminator=0):
    """One 35-byte entry record; text is the plain headword (at most 24 bytes)."""
    plain = text.ljust(24, b"\0")[:24]
    scrambled = bytes((p + k) & 0xFF for p, k in zip(plain, KEY))
    return scrambled + struct.pack("<BHHBBi", terminator, 0, sense_word, code, link_count,
                                   first_link)


def link(target, relation=128, note=0, style=0):
    return struct.pack("<HBBB", target, relation, note, style)


def record(text, size):
    """A note (10) or style (25) record; text longer than size - 1 has no zero byte."""
    return text.ljust(size, b"\0")[:size]


class Lexicon:
    """A small well-formed lexicon that each case changes in one place.

    Entries, sorted by key:
      0 ""       no sense
      1 "alpha"  sense 0: code 0, names "alpha", links 0-1
      2 "alpha"  sense 1: code 2, names "beta", link 2
      3 "beta"   code 1, names "beta", link 3
      4 "gamma"  code 4, names "gamma", no links
    """

    def __init__(self):
        self.entries = [
            dict(text=b""),
            dict(text=b"alpha", sense_word=1, code=0, link_count=2, first_link=0),
            dict(text=b"alpha", sense_word=3, code=2, link_count=1, first_link=2),
            dict(text=b"beta", sense_word=3, code=1, link_count=1, first_link=3),
            dict(text=b"gamma", sense_word=4, code=4, link_count=0, first_link=0),
        ]
        self.links = [link(3, 128, note=1), link(4, 130, style=1), link(1, 128), link(1, 129)]
        self.notes = [record(b"rare", 10), record(b"", 10)]
        self.styles = [record(SLANG, 25), record(b"", 25)]
        self.totals = None  # overrides the trailer's four totals
        self.cut = 0        # bytes removed from the end of the tables
        self.extra = b""    # bytes between the tables and the trailer

    def bytes(self):
        tables = b"".join(entry(**e) for e in self.entries) + b"".join(self.links)
        tables += b"".join(self.notes) + b"".join(self.styles)
        if self.cut:
            tables = tables[:-self.cut]
        totals = self.totals or (len(self.entries), len(self.links), len(self.notes),
                                 len(self.styles))
        return tables + self.extra + struct.pack("<iiii", *totals)


def cases():
    """Yields (file name, bytes) for every case."""

    def changed(change):
        lexicon = Lexicon()
        change(lexicon)
        return lexicon.bytes()

    def totals(entries=5, links=4, notes=2, styles=2):
        return changed(lambda x: setattr(x, "totals", (entries, links, notes, styles)))

    # Files the loader refuses: too short for a trailer, tables the file does not supply,
    # negative totals and totals whose tables could not be in the file.
    yield "refuse-empty-file", b""
    yield "refuse-shorter-than-trailer", bytes(15)
    yield "refuse-trailer-announces-one-entry", struct.pack("<iiii", 1, 0, 0, 0)
    for table, cut in (("entries", 2 * 25 + 2 * 10 + 4 * 5 + 1), ("links", 2 * 25 + 2 * 10 + 1),
                       ("notes", 2 * 25 + 1), ("styles", 1)):
        yield "refuse-truncated-" + table, changed(lambda x, c=cut: setattr(x, "cut", c))
    for name, index in (("entry", 0), ("link", 1), ("note", 2), ("style", 3)):
        for label, value in (("negative", -1), ("int-min", INT32_MIN), ("huge", INT32_MAX)):
            values = [5, 4, 2, 2]
            values[index] = value
            yield "refuse-%s-%s-total" % (label, name), totals(*values)
    # 35 x 122713352 is 2^32 + 24: a 32-bit size would wrap to 24 bytes.
    yield "refuse-entry-total-wraps-32-bits", totals(entries=122713352)

    # Files that load.
    yield "load-well-formed", Lexicon().bytes()
    yield "load-sixteen-zero-bytes", bytes(16)
    yield "load-no-entries-but-links", totals(entries=0)[5 * 35:]
    yield "load-bytes-before-trailer", changed(lambda x: setattr(x, "extra", b"\xCC" * 7))

    def no_notes_or_styles(x):
        x.notes, x.styles = [], []
    yield "load-no-notes-no-styles", changed(no_notes_or_styles)

    # Link ranges running past the end of the link table.
    def range_past_end(count):
        def change(x):
            x.entries[1].update(first_link=3, link_count=count)
        return change
    for count in (2, 100):
        yield "load-link-range-past-end-%d" % count, changed(range_past_end(count))

    # linkCount at and beyond its bounds; the 100 case has 100 links of its own.
    def link_count(count):
        def change(x):
            first = len(x.links)
            x.links += [link(1 + k % 4, 128 + k % 3) for k in range(100)]
            x.entries[3].update(link_count=count, first_link=first)
        return change
    for count in (0, 100, 101, 255):
        yield "load-link-count-%d" % count, changed(link_count(count))

    # firstLink negative, at and after linkTotal, and the last valid link.
    for label, value in (("negative", -1), ("int-min", INT32_MIN), ("last", 3),
                         ("at-total", 4), ("after-total", 5), ("int-max", INT32_MAX)):
        yield "load-first-link-" + label, changed(
            lambda x, v=value: x.entries[1].update(first_link=v, link_count=1))

    # senseWord and target at and beyond entryTotal.
    for label, value in (("zero", 0), ("last", 4), ("at-total", 5), ("max", 65535)):
        yield "load-sense-word-" + label, changed(
            lambda x, v=value: x.entries[2].update(sense_word=v))

        def target(x, v=value):
            x.links[0] = link(v, 128)
            x.links[3] = link(v, 129)
        yield "load-target-" + label, changed(target)

    # Note and style records without a zero byte, and indices at and beyond their totals.
    def unended_records(x):
        x.notes[0] = record(b"n" * 10, 10)
        x.styles[0] = record(SLANG + b"s" * 21, 25)
        x.links[2] = link(1, 128, note=1, style=1)
    yield "load-records-without-zero-byte", changed(unended_records)

    def unended_everywhere(x):
        x.notes = [record(bytes([0xE0 + k] * 10), 10) for k in range(3)]
        x.styles = [record(bytes([0xE0 + k] * 25), 25) for k in range(3)]
        x.links = [link(1 + k % 4, 128, note=1 + k % 3, style=1 + k % 3) for k in range(4)]
    yield "load-all-records-without-zero-byte", changed(unended_everywhere)
    for label, value in (("at-total", 2), ("max", 255)):
        def indices(x, v=value):
            x.links[0] = link(3, 128, note=v, style=v)
        yield "load-note-style-index-" + label, changed(indices)

    # Entry texts of 24 bytes without a zero byte and a non-zero terminator: as a headword,
    # as a sense word and as a listed word.
    def unended_texts(x):
        long_text = b"omega" + b"x" * 19
        x.entries.append(dict(text=long_text, sense_word=5, code=0, link_count=1, first_link=0,
                              terminator=0xE0))
        x.entries[2]["sense_word"] = 5
        x.links[0] = link(5, 128, note=1)
    yield "load-entry-text-without-zero-byte", changed(unended_texts)

    # Texts made of '-' only (an empty key), a run entirely hidden by code 130, entries out of
    # order.
    def hyphens(x):
        x.entries[0] = dict(text=b"---", sense_word=3, code=0, link_count=1, first_link=0)
    yield "load-hyphen-only-headword", changed(hyphens)

    def hidden(x):
        x.entries[1]["code"] = 130
        x.entries[2]["code"] = 130
    yield "load-run-all-hidden", changed(hidden)

    def unsorted(x):
        x.entries[1], x.entries[4] = x.entries[4], x.entries[1]
    yield "load-entries-out-of-order", changed(unsorted)

    # Well-formed totals over random bytes: every field takes arbitrary values.
    generator = random.Random(1255)
    for number in range(3):
        counts = (generator.randint(1, 40), generator.randint(0, 40), generator.randint(0, 5),
                  generator.randint(0, 5))
        size = 35 * counts[0] + 5 * counts[1] + 10 * counts[2] + 25 * counts[3]
        noise = bytes(generator.randrange(256) for _ in range(size))
        yield "load-random-tables-%d" % number, noise + struct.pack("<iiii", *counts)


def main():
    for old in os.listdir(HERE):
        if old.endswith(".lex"):
            os.remove(os.path.join(HERE, old))
    for name, data in cases():
        with open(os.path.join(HERE, name + ".lex"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
