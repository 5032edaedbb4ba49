#!/usr/bin/env python3
"""The XP load check on small probe programs built with mingw-w64, and on broken input.

Each probe is a one-line C program; the check must name what keeps it from loading on Windows XP
SP3, or pass it. Exits 77 (skipped) where the i686 compiler is missing."""
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK = HERE / "xp_load_check.py"
I686 = "i686-w64-mingw32-gcc-win32"
X86_64 = "x86_64-w64-mingw32-gcc"
XP_LINK = ["-Wl,--major-os-version,5,--minor-os-version,1,--major-subsystem-version,5,--minor-subsystem-version,1"]
VISTA_HEADERS = ["-D_WIN32_WINNT=0x0600"]


def run_check(*paths):
    result = subprocess.run([sys.executable, str(CHECK), *map(str, paths)], capture_output=True, text=True,
                            timeout=60)
    return result.returncode, result.stdout + result.stderr


class Probes(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="kvx-xpcheck."))
        self.addCleanup(shutil.rmtree, self.work)

    def build(self, name, body, compiler=I686, flags=(), include="windows.h", libraries=()):
        if not shutil.which(compiler):
            self.skipTest(f"{compiler} is not installed")
        source = self.work / f"{name}.c"
        source.write_text(f"#include <windows.h>\n#include <{include}>\nint main(void) {{ {body} }}\n")
        exe = self.work / f"{name}.exe"
        subprocess.run([compiler, *flags, str(source), "-L", str(self.work), *libraries, "-o", str(exe)],
                       check=True, timeout=120)
        return exe

    def import_library(self, name, definition, delayed=False):
        """An import library from a .def text, made by dlltool as a vendor's import library is."""
        dlltool = "i686-w64-mingw32-dlltool"
        if not shutil.which(dlltool):
            self.skipTest(f"{dlltool} is not installed")
        (self.work / f"{name}.def").write_text(definition)
        output = ["-y" if delayed else "-l", str(self.work / f"lib{name}.a")]
        subprocess.run([dlltool, "-k", "-d", str(self.work / f"{name}.def"), *output], check=True, timeout=60)
        return f"-l{name}"

    def enter_delay_directory(self, exe):
        """GNU ld 2.40 links dlltool's delay-import descriptor but leaves data directory 13 empty;
        newer ld and Microsoft's link enter it there, as this does."""
        symbols = subprocess.run(["i686-w64-mingw32-nm", str(exe)], capture_output=True, text=True,
                                 check=True, timeout=60).stdout
        address = next(int(line.split()[0], 16) for line in symbols.splitlines()
                       if "__DELAY_IMPORT_DESCRIPTOR_" in line)
        data = bytearray(exe.read_bytes())
        optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
        image_base = struct.unpack_from("<I", data, optional + 28)[0]
        struct.pack_into("<II", data, optional + 96 + 13 * 8, address - image_base, 32)
        exe.write_bytes(bytes(data))

    def assert_check(self, exe, expected_code, *expected_lines):
        code, output = run_check(exe)
        self.assertEqual(code, expected_code, output)
        for line in expected_lines:
            self.assertIn(line, output)
        self.assertNotIn("Traceback", output)

    def test_built_probes(self):
        xp = VISTA_HEADERS + XP_LINK
        cases = [
            # name, body, compiler, flags, include, libraries, exit code, expected output
            ("vista_function", "return (int)GetTickCount64();", I686, xp, "windows.h", [], 1,
             ["KERNEL32.dll!GetTickCount64: not exported by XP SP3's kernel32.dll"]),
            ("xp_function", "return (int)GetTickCount();", I686, xp, "windows.h", [], 0,
             ["PE32 i386, OS version 5.1, subsystem version 5.1", "loads on Windows XP SP3"]),
            ("default_link", "return (int)GetTickCount();", I686, [], "windows.h", [], 0,
             ["OS version 4.0, subsystem version 4.0", "loads on Windows XP SP3"]),
            ("vista_dll", "BOOL on; return (int)DwmIsCompositionEnabled(&on);", I686, xp, "dwmapi.h",
             ["-ldwmapi"], 1, ["dwmapi.dll: a DLL that Windows XP SP3 does not ship"]),
            ("vista_subsystem", "return (int)GetTickCount();", I686,
             ["-Wl,--major-os-version,5,--minor-os-version,1,--major-subsystem-version,6,--minor-subsystem-version,0"],
             "windows.h", [], 1, ["subsystem version 6.0 is above XP's 5.1"]),
            ("vista_os_version", "return (int)GetTickCount();", I686,
             ["-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,5,--minor-subsystem-version,1"],
             "windows.h", [], 1, ["OS version 6.0 is above XP's 5.1"]),
            ("x86_64", "return (int)GetTickCount();", X86_64, XP_LINK, "windows.h", [], 1,
             ["PE32+ (optional header magic 0x20b)", "machine x86-64, not i386"]),
        ]
        for name, body, compiler, flags, include, libraries, code, expected in cases:
            with self.subTest(name):
                self.assert_check(self.build(name, body, compiler, flags, include, libraries), code, *expected)

    def test_import_by_ordinal_is_a_problem(self):
        library = self.import_library("comctlord", "LIBRARY comctl32.dll\nEXPORTS\nSetWindowSubclass@16 @410 NONAME\n")
        exe = self.build("ordinal", "return SetWindowSubclass(0, 0, 0, 0);", flags=XP_LINK, include="commctrl.h",
                         libraries=[library])
        self.assert_check(exe, 1, "comctl32.dll!#410: imported by ordinal")

    def test_delay_loaded_imports_are_checked(self):
        library = self.import_library("kernel32delay", "LIBRARY KERNEL32.dll\nEXPORTS\nGetTickCount64@0\n",
                                      delayed=True)
        exe = self.build("delayed", "return (int)GetTickCount64();", flags=VISTA_HEADERS + XP_LINK,
                         libraries=[library])
        self.enter_delay_directory(exe)
        self.assert_check(exe, 1, "KERNEL32.dll!GetTickCount64: not exported by XP SP3's kernel32.dll (delay-loaded)")

    def test_every_file_is_reported(self):
        good = self.build("good", "return (int)GetTickCount();", flags=XP_LINK)
        bad = self.build("bad", "return (int)GetTickCount64();", flags=VISTA_HEADERS + XP_LINK)
        code, output = run_check(good, bad)
        self.assertEqual(code, 1, output)
        self.assertIn(f"{good}: PE32 i386", output)
        self.assertIn(f"{bad}: KERNEL32.dll!GetTickCount64", output)

    def test_broken_input_is_a_failure_not_a_crash(self):
        good = self.build("whole", "return (int)GetTickCount();", flags=XP_LINK)
        text = self.work / "notes.txt"
        text.write_text("not a program\n")
        truncated = self.work / "truncated.exe"
        truncated.write_bytes(good.read_bytes()[:400])
        for path, reason in ((text, "no MZ header"), (truncated, "beyond the end of the file"),
                             (self.work / "absent.exe", "No such file")):
            with self.subTest(path.name):
                self.assert_check(path, 1, f"{path}: cannot be read as a PE image", reason)


class ExportLists(unittest.TestCase):
    """The lists are data written by hand once: each names its source and holds XP's names only."""

    def setUp(self):
        self.lists = {path.name: path.read_text(encoding="utf-8").splitlines()
                      for path in (HERE / "exports").glob("*.txt")}

    def names(self, file_name):
        return [line for line in self.lists[file_name] if not line.startswith("#")]

    def test_each_list_names_its_source_and_is_sorted(self):
        self.assertTrue(self.lists)
        for file_name, lines in self.lists.items():
            with self.subTest(file_name):
                self.assertEqual(file_name, file_name.lower())
                self.assertTrue(any(line.startswith("# Source: ") for line in lines))
                names = self.names(file_name)
                self.assertTrue(names)
                self.assertEqual(names, sorted(set(names)))
                self.assertFalse([name for name in names if not name or name != name.strip() or " " in name])

    def test_post_xp_names_are_absent(self):
        for file_name, later in (
                ("kernel32.dll.txt", ["InterlockedCompareExchange64", "FlsAlloc", "FlsFree", "FlsGetValue",
                                      "FlsSetValue", "GetThreadId", "GetTickCount64"]),
                # Server 2003 (SP1) added these to msvcrt.dll; 32-bit XP's copy lacks them (mingw-w64's
                # msvcrt.def.in says so, and emulates _mkgmtime and _mkgmtime64 on i386 for it).
                ("msvcrt.dll.txt", ["_wgetenv_s", "_wassert", "_mkgmtime", "_mkgmtime64", "_wctype",
                                    "__CxxFrameHandler2", "__CxxCallUnwindVecDtor", "___lc_collate_cp_func",
                                    "__pwctype_func", "__CppXcptFilter", "??0exception@@QAE@ABQBDH@Z"]),
                ("advapi32.dll.txt", ["RegGetValueW", "RegDeleteKeyExW"])):
            with self.subTest(file_name):
                self.assertFalse(set(later) & set(self.names(file_name)))
        self.assertFalse([name for name in self.names("msvcrt.dll.txt") if name.endswith("_s")])


if __name__ == "__main__":
    if not shutil.which(I686):
        print(f"SKIP: {I686} is not installed")
        sys.exit(77)
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
