#!/usr/bin/env python3
"""Builds one binary locale pack (.pak) from its readable JSON source.

The source is a flat JSON object from key to text. The pack format, all
integers little-endian:
    b"PAK" 0x00 | u16 version (1) | language tag UTF-8 + 0x00 | u32 count |
    count x (u32 key length, key bytes, u32 text length, text bytes)

The language tag is the source file's name without ".json". With --english,
every key of a non-English source must also exist in the English source (the
English pack is the fallback for every key, so it has to be complete).
"""

import argparse
import json
import os
import struct
import sys

PAK_VERSION = 1


def load_table(path):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    if not isinstance(table, dict):
        raise ValueError(f"{path}: top level must be an object of key -> text")
    for key, text in table.items():
        if not key or not key.isascii():
            raise ValueError(f"{path}: key {key!r} must be non-empty ASCII")
        if not isinstance(text, str):
            raise ValueError(f"{path}: text of {key!r} must be a string")
    return table


def encode_pak(tag, table):
    out = bytearray(b"PAK\x00")
    out += struct.pack("<H", PAK_VERSION)
    out += tag.encode("utf-8") + b"\x00"
    out += struct.pack("<I", len(table))
    for key in sorted(table):  # sorted: the same sources give the same bytes
        for part in (key.encode("utf-8"), table[key].encode("utf-8")):
            out += struct.pack("<I", len(part)) + part
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", help="language source, <tag>.json")
    parser.add_argument("output", help="pack to write")
    parser.add_argument("--english", help="English source that must hold every key")
    args = parser.parse_args()

    tag = os.path.splitext(os.path.basename(args.source))[0]
    try:
        table = load_table(args.source)
        if args.english and os.path.abspath(args.english) != os.path.abspath(args.source):
            missing = sorted(set(table) - set(load_table(args.english)))
            if missing:
                raise ValueError(f"{args.source}: keys missing from the English source: {', '.join(missing)}")
    except (OSError, ValueError) as error:
        print(f"make_pak: {error}", file=sys.stderr)
        return 1

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    tmp = args.output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(encode_pak(tag, table))
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
