#!/usr/bin/env python3
"""The layering check on small trees: what it must refuse and what it lets pass."""

import contextlib
import io
import os
import tempfile
import unittest

import check_layers

LADDER = 'platform\nutils\nproject\nexport proxy\napp\n'


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files, links=None):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'cmake'))
            with open(os.path.join(root, 'cmake', 'area-deps.txt'), 'w') as f:
                f.write(LADDER)
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as f:
                    f.write(text)
            argv = ['--root', root]
            if links is not None:
                argv += ['--links', os.path.join(root, 'links.txt')]
                with open(argv[-1], 'w') as f:
                    f.write(links)
            err = io.StringIO()
            with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                code = check_layers.main(argv)
            return code, err.getvalue()

    def test_cases(self):
        cases = [
            # (name, files, links, expected exit code, text the report must hold)
            ('downward include', {'src/utils/A.cpp': '#include "platform/B.h"\n'}, None, 0, ''),
            ('own area', {'src/utils/A.cpp': '#include "utils/B.h"\n'}, None, 0, ''),
            ('system and unknown prefixes', {'src/platform/A.cpp': '#include <utils/x.h>\n#include "fmt/x.h"\n'},
             None, 0, ''),
            ('upward include', {'src/platform/A.cpp': '\n#include "utils/B.h"\n'}, None, 1,
             'src/platform/A.cpp:2: platform includes "utils/...", which is not below it'),
            ('sibling include', {'src/export/A.cpp': '#include "proxy/B.h"\n'}, None, 1, 'export includes "proxy'),
            ('upward include in a sub-folder', {'src/utils/deep/A.h': '#  include "app/X.h"\n'}, None, 1,
             'src/utils/deep/A.h:1'),
            ('test of a lower area', {'tests/utils/T.cpp': '#include "support/S.h"\n#include "project/P.h"\n'},
             None, 1, 'tests/utils/T.cpp:2'),
            ('area without a rung', {'src/newarea/A.cpp': ''}, None, 1, 'src/newarea: area missing from the ladder'),
            ('downward link', {}, 'app: jx_project;jx_utils;Qt6::Core\n', 0, ''),
            ('upward link', {}, 'utils: jx_platform;$<LINK_ONLY:jx_project>\n', 1,
             'jx_utils links jx_project, which is not below it'),
            ('sibling link', {}, 'proxy: jx_export\n', 1, 'jx_proxy links jx_export'),
        ]
        for name, files, links, code, text in cases:
            with self.subTest(name):
                got_code, report = self.run_check(files, links)
                self.assertEqual(got_code, code, report)
                self.assertIn(text, report)

    def test_area_listed_twice_is_refused(self):
        global LADDER
        saved = LADDER
        LADDER = 'platform\nutils platform\n'
        try:
            code, report = self.run_check({})
        finally:
            LADDER = saved
        self.assertEqual(code, 1)
        self.assertIn('area platform listed twice', report)


if __name__ == '__main__':
    unittest.main()
