#!/usr/bin/env python3
"""Runs Qt's qmllint over the QML module JX and fails on any finding not in
the accepted list.

qmllint runs through the module's generated `<target>_qmllint_json` target,
with the warning levels of src/ui/.qmllint.ini (unqualified access, unknown
properties and methods, imports and types are warnings; a warning fails the
run). Each finding is keyed by file, message and the source text it points
at, never by line, so edits elsewhere in a file do not disturb the list.

The accepted list holds the findings the module had when the check was
introduced and that Qt 6.4 gives no way to silence one by one: above all an
enclosing component's id read from a delegate, which qmllint 6.4 reports as
unqualified access (`pragma ComponentBehavior: Bound`, which makes that
access legal, arrives with Qt 6.5), and the context properties and singletons
the composition root registers at run time. The list may only shrink: a
finding beyond it (a misspelt method on a typed view model, say) fails the
run, and a fixed one is reported so the list is cut down with --update.

Exit status: 0 clean, 1 new findings, 2 qmllint did not run.
"""

import argparse
import collections
import json
import os
import subprocess
import sys


def key_of(root, filename, warning, cache):
    """(file relative to root, message, the text the finding points at)."""
    rel = os.path.relpath(filename, root)
    text = ''
    offset, length = warning.get('charOffset'), warning.get('length')
    if offset is not None and length:
        if filename not in cache:
            try:
                with open(filename, encoding='utf-8') as f:
                    cache[filename] = f.read()
            except OSError:
                cache[filename] = ''
        text = cache[filename][offset:offset + length]
    return (rel, warning.get('message', '').replace('\t', ' ').replace('\n', ' '), text.replace('\n', ' '))


def read_findings(report_path, root, lines=None):
    """Counts per key; `lines`, when given, collects each key's line numbers."""
    with open(report_path, encoding='utf-8') as f:
        report = json.load(f)
    counts = collections.Counter()
    cache = {}
    for entry in report.get('files', []):
        for warning in entry.get('warnings', []):
            if warning.get('type') not in ('warning', 'critical'):
                continue
            key = key_of(root, entry['filename'], warning, cache)
            counts[key] += 1
            if lines is not None:
                lines.setdefault(key, []).append(warning.get('line', 0))
    return counts


def read_baseline(path):
    counts = collections.Counter()
    if not os.path.exists(path):
        return counts
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            parts = line.split('\t')
            if len(parts) != 4 or not parts[0].isdigit():
                raise ValueError(f'{path}:{number}: expected "count<TAB>file<TAB>message<TAB>text"')
            counts[(parts[1], parts[2], parts[3])] += int(parts[0])
    return counts


def write_baseline(path, counts):
    with open(path, 'w', encoding='utf-8') as f:
        f.write('# qmllint findings of module JX accepted for now (see tools/qmllint/check_qmllint.py).\n')
        f.write('# count<TAB>file<TAB>message<TAB>source text. Only ever shrinks: fix a finding,\n')
        f.write('# then run the check with --update.\n')
        for key in sorted(counts):
            f.write(f'{counts[key]}\t{key[0]}\t{key[1]}\t{key[2]}\n')


def compare(found, accepted):
    """New findings (beyond the accepted count) and fixed ones, as sorted lists."""
    new = sorted((k, n - accepted.get(k, 0)) for k, n in found.items() if n > accepted.get(k, 0))
    fixed = sorted((k, n - found.get(k, 0)) for k, n in accepted.items() if n > found.get(k, 0))
    return new, fixed


def run_lint(build_dir, target, report_path):
    if os.path.exists(report_path):
        os.remove(report_path)
    # qmllint exits non-zero whenever it finds anything; the report decides.
    proc = subprocess.run(['cmake', '--build', build_dir, '--target', target],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not os.path.exists(report_path):
        sys.stdout.write(proc.stdout)
        print(f'qmllint: {target} wrote no report at {report_path}', file=sys.stderr)
        return False
    return True


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', help='build folder; runs the lint target there first')
    parser.add_argument('--target', default='jx_ui_qmllint_json')
    parser.add_argument('--report', required=True, help='JSON report qmllint writes')
    parser.add_argument('--root', required=True, help='folder the file names are relative to')
    parser.add_argument('--baseline', required=True)
    parser.add_argument('--update', action='store_true', help='write the current findings as the accepted list')
    args = parser.parse_args(argv)

    if args.build and not run_lint(args.build, args.target, args.report):
        return 2
    lines = {}
    found = read_findings(args.report, args.root, lines)
    if args.update:
        write_baseline(args.baseline, found)
        print(f'qmllint: {sum(found.values())} accepted findings written to {args.baseline}')
        return 0
    accepted = read_baseline(args.baseline)
    new, fixed = compare(found, accepted)
    for (rel, message, text), n in fixed:
        print(f'qmllint: fixed, remove from the accepted list: {rel}: {message} [{text}] x{n}')
    for (rel, message, text), n in new:
        at = ','.join(str(line) for line in sorted(lines.get((rel, message, text), [])))
        print(f'qmllint: NEW {rel}:{at}: {message} [{text}] x{n}', file=sys.stderr)
    if new:
        print(f'qmllint: {sum(n for _, n in new)} new finding(s); {sum(accepted.values())} accepted',
              file=sys.stderr)
        return 1
    print(f'qmllint: clean ({sum(found.values())} accepted findings remain)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
