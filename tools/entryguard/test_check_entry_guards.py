#!/usr/bin/env python3
"""The entry-guard check on small trees: what it refuses, what it lets pass, and what --fix writes."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_entry_guards.py")

HEADER = """#pragma once
class Panel : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool open(const QString &id);
    Q_INVOKABLE void close();
    Q_INVOKABLE int count() const { return count_; }
    Q_INVOKABLE int safe() const noexcept;
private:
    int count_ = 0;
};
"""

SOURCE = """#include "ui/Panel.h"

bool Panel::open(const QString &id) {
    if (id.isEmpty()) return false; // a '}' in a comment
    return true;
}

void Panel::close() try {
    count_ = 0;
} catch (...) {
    reportEntryFailure("Panel::close");
}

int Panel::safe() const noexcept { return 1'000; }
"""


class CheckEntryGuardsTest(unittest.TestCase):
    def run_check(self, fix=False):
        argv = [sys.executable, SCRIPT, "--root", self.root] + (["--fix"] if fix else [])
        return subprocess.run(argv, capture_output=True, text=True)

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        os.makedirs(os.path.join(self.root, "src", "ui"))
        for name, text in (("Panel.h", HEADER), ("Panel.cpp", SOURCE)):
            with open(os.path.join(self.root, "src", "ui", name), "w") as f:
                f.write(text)

    def tearDown(self):
        self.tmp.cleanup()

    def test_unguarded_entries_are_listed(self):
        done = self.run_check()
        self.assertEqual(done.returncode, 1)
        self.assertIn("Panel::open", done.stdout)
        self.assertIn("Panel::count", done.stdout)
        self.assertNotIn("Panel::close", done.stdout)
        self.assertNotIn("Panel::safe", done.stdout)

    def test_fix_guards_the_body_and_marks_a_member_return_noexcept(self):
        self.assertEqual(self.run_check(fix=True).returncode, 0)
        self.assertEqual(self.run_check().returncode, 0)
        with open(os.path.join(self.root, "src", "ui", "Panel.cpp")) as f:
            source = f.read()
        self.assertIn("bool Panel::open(const QString &id) try {", source)
        self.assertIn('reportEntryFailure("Panel::open");\n    return {};', source)
        self.assertIn('#include "session/EntryGuard.h"', source)
        with open(os.path.join(self.root, "src", "ui", "Panel.h")) as f:
            self.assertIn("int count() const noexcept {", f.read())


if __name__ == "__main__":
    unittest.main()
