#!/usr/bin/env python3
"""Checks that the source areas depend downwards only.

The ladder comes from cmake/area-deps.txt: one line per rung, lowest first; an
area may use the areas of earlier lines only. Two kinds of use are checked:
  - #include "<area>/..." lines in src/<area> and tests/<area> (tests may also
    include the shared test support);
  - the jx_<area> libraries each area links, as CMake wrote them to the links
    file at configure time ("<area>: <library> <library> ...").
Exits 1 and names every offending file, line and link when one points upwards.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inl')


def read_ladder(path):
    """Maps each area to its rung (0 = bottom)."""
    rank = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            rung = len(set(rank.values()))
            for area in line.split():
                if area in rank:
                    raise ValueError(f'{path}:{number}: area {area} listed twice')
                rank[area] = rung
    return rank


def allowed(rank, user, used):
    return used == user or rank[used] < rank[user]


def check_includes(root, rank, errors):
    for tree, extra in (('src', set()), ('tests', {'support'})):
        base = os.path.join(root, tree)
        if not os.path.isdir(base):
            continue
        for area in sorted(os.listdir(base)):
            folder = os.path.join(base, area)
            if not os.path.isdir(folder) or area in extra or area == 'data':
                continue
            if area not in rank:
                if tree == 'src':
                    errors.append(f'{tree}/{area}: area missing from the ladder')
                continue
            for dirpath, _, files in os.walk(folder):
                for name in sorted(files):
                    if not name.endswith(SOURCE_SUFFIXES):
                        continue
                    path = os.path.join(dirpath, name)
                    with open(path, encoding='utf-8', errors='replace') as f:
                        for number, line in enumerate(f, 1):
                            m = INCLUDE.match(line)
                            if not m:
                                continue
                            used = m.group(1)
                            if used in extra or used not in rank or allowed(rank, area, used):
                                continue
                            rel = os.path.relpath(path, root)
                            errors.append(f'{rel}:{number}: {area} includes "{used}/...", '
                                          f'which is not below it')


def check_links(path, rank, errors):
    with open(path, encoding='utf-8') as f:
        for line in f:
            if ':' not in line:
                continue
            area, libs = line.split(':', 1)
            area = area.strip()
            if area not in rank:
                errors.append(f'links: area {area} missing from the ladder')
                continue
            for used in sorted(set(re.findall(r'\bjx_([A-Za-z0-9_]+)\b', libs))):
                if used in rank and not allowed(rank, area, used):
                    errors.append(f'links: jx_{area} links jx_{used}, which is not below it')


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True, help='source tree')
    parser.add_argument('--ladder', help='ladder file (default: <root>/cmake/area-deps.txt)')
    parser.add_argument('--links', help='links file written by CMake')
    args = parser.parse_args(argv)
    ladder = args.ladder or os.path.join(args.root, 'cmake', 'area-deps.txt')
    try:
        rank = read_ladder(ladder)
    except (OSError, ValueError) as e:
        print(f'layering: {e}', file=sys.stderr)
        return 1
    errors = []
    check_includes(args.root, rank, errors)
    if args.links:
        check_links(args.links, rank, errors)
    for e in errors:
        print(f'layering: {e}', file=sys.stderr)
    if errors:
        print(f'layering: {len(errors)} upward or unplaced dependencies; see {ladder}', file=sys.stderr)
        return 1
    print(f'layering: {len(rank)} areas, every include and link points downwards')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
