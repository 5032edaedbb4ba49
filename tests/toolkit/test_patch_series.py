#!/usr/bin/env python3
"""The patch series for Qt (scripts/qtbase-xp/) against what the toolkit's build of Debian's source
tarball needs.

The tarball carries Qt's forwarding headers (include/<Module>/<version>/<Module>/private/...)
ready made, and Qt runs syncqt to make them only in a git checkout: a header that the series adds
and that another module includes as <QtCore/private/...> is found there only if the series adds
its forwarding header too."""
import posixpath
import re
import sys
import unittest
from pathlib import Path

PROJECT = Path(__file__).resolve().parents[2]
PATCHES = PROJECT / "scripts" / "qtbase-xp"
TOOLKIT_SCRIPT = PROJECT / "scripts" / "windows-toolkit.sh"
PRIVATE_INCLUDE = re.compile(r"^\+\s*#\s*include\s*<(Qt\w+)/private/(\w+\.h)>")
FORWARDING = re.compile(r'^\+\s*#\s*include\s*"([^"]+)"')


def created_files(patch_text):
    """{path: added lines} of the files a patch creates."""
    files, current = {}, None
    lines = patch_text.splitlines()
    for index, line in enumerate(lines):
        if line.startswith("--- /dev/null") and index + 1 < len(lines) and lines[index + 1].startswith("+++ b/"):
            current = lines[index + 1][len("+++ b/"):]
            files[current] = []
        elif line.startswith("diff --git"):
            current = None
        elif current and line.startswith("+") and not line.startswith("+++"):
            files[current].append(line)
    return files


def qt_version():
    match = re.search(r"^QT_VERSION_WANTED=(\S+)$", TOOLKIT_SCRIPT.read_text(), re.MULTILINE)
    return match.group(1)


class ForwardingHeaders(unittest.TestCase):
    def setUp(self):
        self.patches = {path.name: path.read_text(encoding="utf-8") for path in sorted(PATCHES.glob("*.patch"))}
        self.created = {}
        for text in self.patches.values():
            self.created.update(created_files(text))

    def test_a_new_header_included_across_modules_has_its_forwarding_header(self):
        self.assertTrue(self.patches)
        new_headers = {Path(path).name: path for path in self.created if path.startswith("src/")}
        version = qt_version()
        included = set()
        for text in self.patches.values():
            for line in text.splitlines():
                match = PRIVATE_INCLUDE.match(line)
                if match and match.group(2) in new_headers:
                    included.add(match.groups())
        for module, name in sorted(included):
            with self.subTest(f"<{module}/private/{name}>"):
                forwarding = f"include/{module}/{version}/{module}/private/{name}"
                self.assertTrue(forwarding in self.created, f"the series adds no {forwarding}: the tarball build "
                                "finds no such header")
                targets = [FORWARDING.match(line).group(1) for line in self.created[forwarding]
                           if FORWARDING.match(line)]
                self.assertEqual(len(targets), 1, self.created[forwarding])
                self.assertEqual(posixpath.normpath(posixpath.join(posixpath.dirname(forwarding), targets[0])),
                                 new_headers[name])


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
