#!/usr/bin/env python3
"""The lint gate on small reports: what it must refuse and what it lets pass."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_qmllint  # noqa: E402

SOURCE = 'Item {\n    width: root.a\n    Component.onCompleted: vm.reverseSelectedClip()\n}\n'


def finding(text, message, source=SOURCE, kind='warning'):
    offset = source.index(text)
    line = source.count('\n', 0, offset) + 1
    return {'charOffset': offset, 'length': len(text), 'line': line, 'column': 1, 'message': message,
            'type': kind, 'suggestions': []}


class CheckQmllintTest(unittest.TestCase):
    def run_check(self, warnings, baseline, source=SOURCE, update=False):
        with tempfile.TemporaryDirectory() as root:
            qml = os.path.join(root, 'A.qml')
            with open(qml, 'w') as f:
                f.write(source)
            report = os.path.join(root, 'report.json')
            with open(report, 'w') as f:
                json.dump({'files': [{'filename': qml, 'success': not warnings, 'warnings': warnings}]}, f)
            accepted = os.path.join(root, 'accepted.txt')
            with open(accepted, 'w') as f:
                f.write(baseline)
            argv = ['--report', report, '--root', root, '--baseline', accepted] + (['--update'] if update else [])
            out, err = io.StringIO(), io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                status = check_qmllint.main(argv)
            with open(accepted) as f:
                return status, out.getvalue() + err.getvalue(), f.read()

    def test_table(self):
        unqualified = finding('root', 'Unqualified access')
        misspelt = finding('reverseSelectedClip', 'Property "reverseSelectedClip" not found on type "X"')
        accepted_root = '1\tA.qml\tUnqualified access\troot\n'
        cases = [
            # (name, findings, accepted list, expected status, expected text in the output)
            ('clean module', [], '', 0, 'clean'),
            ('accepted finding', [unqualified], accepted_root, 0, 'clean'),
            ('new finding', [unqualified, misspelt], accepted_root, 1, 'NEW A.qml:3'),
            ('one more of an accepted kind', [unqualified, unqualified], accepted_root, 1, 'x1'),
            ('fixed finding is reported', [], accepted_root, 0, 'fixed, remove'),
            ('info does not count', [finding('root', 'Unused import', kind='info')], '', 0, 'clean'),
        ]
        for name, warnings, baseline, status, text in cases:
            with self.subTest(name):
                got, output, _ = self.run_check(warnings, baseline)
                self.assertEqual(got, status, output)
                self.assertIn(text, output)

    def test_moved_lines_keep_their_key(self):
        moved = '\n\n' + SOURCE
        status, output, _ = self.run_check([finding('root', 'Unqualified access', moved)],
                                           '1\tA.qml\tUnqualified access\troot\n', source=moved)
        self.assertEqual(status, 0, output)

    def test_update_writes_what_was_found(self):
        status, _, written = self.run_check([finding('root', 'Unqualified access')], '', update=True)
        self.assertEqual(status, 0)
        self.assertIn('1\tA.qml\tUnqualified access\troot\n', written)

    def test_malformed_list_is_refused(self):
        with self.assertRaises(ValueError):
            self.run_check([], 'not a count\n')


if __name__ == '__main__':
    unittest.main()
