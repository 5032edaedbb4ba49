#!/usr/bin/env python3
"""The patch series for Qt (scripts/qtbase-xp/) against what the toolkit's build of Debian's source
tarball needs.

The tarball carries the forwarding headers that Qt's syncqt made for the release
(include/<Module>/<version>/<Module>/private/...), and scripts/windows-toolkit.sh runs syncqt again
after the patches. So the series must not write below include/ (those paths spell the Qt version,
and syncqt writes them anew), and a header it adds that another module includes as
<QtX/private/name> must be one syncqt forwards: a private header (_p.h) in QtX's source folder."""
import re
import sys
import unittest
from pathlib import Path

PROJECT = Path(__file__).resolve().parents[2]
PATCHES = PROJECT / "scripts" / "qtbase-xp"
PRIVATE_INCLUDE = re.compile(r"^\+\s*#\s*include\s*<(Qt\w+)/private/(\w+\.h)>")
# The source folder of each module, as qtbase's sync.profile names them to syncqt.
MODULE_SOURCES = {"QtCore": "src/corelib/", "QtGui": "src/gui/", "QtWidgets": "src/widgets/"}


def touched_files(patch_text):
    """The paths a patch writes, and those it creates."""
    touched, created = set(), set()
    lines = patch_text.splitlines()
    for index, line in enumerate(lines):
        if line.startswith("+++ b/"):
            path = line[len("+++ b/"):]
            touched.add(path)
            if index > 0 and lines[index - 1].startswith("--- /dev/null"):
                created.add(path)
    return touched, created


class PatchSeries(unittest.TestCase):
    def setUp(self):
        self.patches = {path.name: path.read_text(encoding="utf-8") for path in sorted(PATCHES.glob("*.patch"))}
        self.assertTrue(self.patches)

    def test_no_patch_writes_what_syncqt_generates(self):
        for name, text in self.patches.items():
            with self.subTest(name):
                touched, _ = touched_files(text)
                self.assertEqual(sorted(path for path in touched if path.startswith("include/")), [])

    def test_a_new_header_included_across_modules_is_one_syncqt_forwards(self):
        created = set()
        for text in self.patches.values():
            created |= touched_files(text)[1]
        new_headers = {Path(path).name: path for path in created}
        for name, text in self.patches.items():
            for line in text.splitlines():
                match = PRIVATE_INCLUDE.match(line)
                if not match or match.group(2) not in new_headers:
                    continue
                module, header = match.groups()
                with self.subTest(f"{name}: <{module}/private/{header}>"):
                    self.assertTrue(header.endswith("_p.h"), "syncqt forwards only _p.h headers as private")
                    self.assertIn(module, MODULE_SOURCES)
                    self.assertTrue(new_headers[header].startswith(MODULE_SOURCES[module]),
                                    f"{new_headers[header]} is outside {module}'s sources")


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
