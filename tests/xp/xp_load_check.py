#!/usr/bin/env python3
"""Proves from its import table that a Windows program loads on Windows XP SP3 (32-bit).

Usage: xp_load_check.py FILE...

Wine exports newer functions whatever Windows version it reports, so running a program there proves
nothing about XP; the import table does. For each FILE this prints one line per problem and exits 1
if any file has one, or prints a summary per file and exits 0. A file loads on XP SP3 when it is
PE32 for i386, asks for OS and subsystem version 5.1 at most, and imports (directly or delay-loaded)
only DLLs that XP SP3 ships, and from each only functions, by name, that XP SP3's copy exports. The
export lists are exports/<dll>.txt beside this script; each names its source."""
import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path

EXPORTS_DIR = Path(__file__).resolve().parent / "exports"
XP_VERSION = (5, 1)
MACHINE_I386 = 0x14C
MACHINES = {0x14C: "i386", 0x8664: "x86-64", 0xAA64: "ARM64", 0x1C4: "ARMv7"}
MAGIC_PE32, MAGIC_PE32_PLUS = 0x10B, 0x20B
IMPORT_DIRECTORY, DELAY_IMPORT_DIRECTORY = 1, 13


class MalformedPe(Exception):
    """The file is no PE image, or a structure in it points outside the file."""


@dataclass
class Import:
    dll: str
    name: str | None  # None when imported by ordinal
    ordinal: int | None
    delayed: bool


@dataclass
class PeImage:
    magic: int
    machine: int
    os_version: tuple[int, int]
    subsystem_version: tuple[int, int]
    imports: list[Import] = field(default_factory=list)


class PeReader:
    """Reads the headers and the import tables of a PE file held in memory."""

    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b"MZ":
            raise MalformedPe("no MZ header")
        pe_offset = self.unpack("<I", 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise MalformedPe("no PE signature")
        coff = pe_offset + 4
        self.machine, section_count = self.unpack("<HH", coff)
        optional_size = self.unpack("<H", coff + 16)
        self.optional = coff + 20
        self.magic = self.unpack("<H", self.optional)
        if self.magic not in (MAGIC_PE32, MAGIC_PE32_PLUS):
            raise MalformedPe(f"unknown optional header magic 0x{self.magic:x}")
        self.wide = self.magic == MAGIC_PE32_PLUS
        self.image_base = self.unpack("<Q" if self.wide else "<I", self.optional + (24 if self.wide else 28))
        self.size_of_headers = self.unpack("<I", self.optional + 60)
        directories = self.optional + (112 if self.wide else 96)
        directory_count = self.unpack("<I", directories - 4)
        self.directories = [self.unpack("<II", directories + 8 * i) for i in range(min(directory_count, 16))]
        table = self.optional + optional_size
        self.sections = [self.unpack("<IIII", table + 40 * i + 8) for i in range(section_count)]

    def unpack(self, layout: str, offset: int):
        size = struct.calcsize(layout)
        if offset < 0 or offset + size > len(self.data):
            raise MalformedPe(f"a header field at offset {offset} lies beyond the end of the file")
        values = struct.unpack_from(layout, self.data, offset)
        return values[0] if len(values) == 1 else values

    def offset_of(self, rva: int) -> int:
        """The file offset of a relative virtual address, through the section table."""
        if rva < self.size_of_headers:
            return rva
        for virtual_size, virtual_address, raw_size, raw_pointer in self.sections:
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                if rva - virtual_address >= raw_size:
                    raise MalformedPe(f"RVA 0x{rva:x} lies in a section's uninitialised part")
                return raw_pointer + rva - virtual_address
        raise MalformedPe(f"RVA 0x{rva:x} lies in no section")

    def string_at(self, rva: int) -> str:
        start = self.offset_of(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise MalformedPe(f"the name at RVA 0x{rva:x} has no end")
        return self.data[start:end].decode("latin-1")

    def thunks(self, rva: int):
        """The entries of an import lookup table: (name or None, ordinal or None)."""
        layout, ordinal_flag = ("<Q", 1 << 63) if self.wide else ("<I", 1 << 31)
        step = struct.calcsize(layout)
        offset = self.offset_of(rva)
        while True:
            entry = self.unpack(layout, offset)
            if entry == 0:
                return
            if entry & ordinal_flag:
                yield None, entry & 0xFFFF
            else:
                yield self.string_at((entry & 0x7FFFFFFF) + 2), None  # after the 2-byte hint
            offset += step

    def directory_entries(self, index: int, size: int, bounded: bool):
        """The fixed-size descriptors of a data directory, up to the all-zero one that ends them, or
        (when bounded) up to the directory's size: delay-import tables need not end in a zero entry."""
        if index >= len(self.directories) or self.directories[index][0] == 0:
            return
        rva, directory_size = self.directories[index]
        offset = self.offset_of(rva)
        limit = offset + directory_size if bounded else len(self.data)
        while offset + size <= limit:
            entry = self.data[offset:offset + size]
            if len(entry) < size:
                raise MalformedPe("an import descriptor lies beyond the end of the file")
            if not any(entry):
                return
            yield offset
            offset += size

    def imports(self) -> list[Import]:
        found = []
        for offset in self.directory_entries(IMPORT_DIRECTORY, 20, bounded=False):
            lookup, _, _, name_rva, address_table = self.unpack("<IIIII", offset)
            dll = self.string_at(name_rva)
            for name, ordinal in self.thunks(lookup or address_table):
                found.append(Import(dll, name, ordinal, delayed=False))
        for offset in self.directory_entries(DELAY_IMPORT_DIRECTORY, 32, bounded=True):
            attributes, name_rva, _, _, name_table = self.unpack("<IIIII", offset)
            # Old-style descriptors (attribute bit 0 clear) hold virtual addresses, not RVAs.
            base = 0 if attributes & 1 else self.image_base
            dll = self.string_at(name_rva - base)
            for name, ordinal in self.thunks(name_table - base):
                found.append(Import(dll, name, ordinal, delayed=True))
        return found

    def image(self) -> PeImage:
        os_version = self.unpack("<HH", self.optional + 40)
        subsystem_version = self.unpack("<HH", self.optional + 48)
        return PeImage(self.magic, self.machine, os_version, subsystem_version, self.imports())


def read_export_lists(directory: Path) -> dict[str, set[str]]:
    """exports/<dll>.txt: one name a line after '#' comment lines; keyed by lower-case DLL name."""
    lists = {}
    for path in directory.glob("*.txt"):
        lines = path.read_text(encoding="utf-8").splitlines()
        lists[path.stem.lower()] = {line.strip() for line in lines if line.strip() and not line.startswith("#")}
    return lists


def problems_of(image: PeImage, exports: dict[str, set[str]]) -> list[str]:
    problems = []
    if image.magic != MAGIC_PE32:
        problems.append(f"PE32+ (optional header magic 0x{image.magic:x}): XP SP3 32-bit loads PE32 only")
    if image.machine != MACHINE_I386:
        machine = MACHINES.get(image.machine, f"0x{image.machine:x}")
        problems.append(f"machine {machine}, not i386")
    for what, version in (("OS version", image.os_version), ("subsystem version", image.subsystem_version)):
        if version > XP_VERSION:
            problems.append(f"{what} {version[0]}.{version[1]} is above XP's 5.1")
    missing_dlls = []
    for item in image.imports:
        dll = item.dll.lower()
        how = " (delay-loaded)" if item.delayed else ""
        if dll not in exports:
            if dll not in missing_dlls:
                missing_dlls.append(dll)
                problems.append(f"{item.dll}: a DLL that Windows XP SP3 does not ship{how} "
                                f"(no export list in {EXPORTS_DIR.name}/)")
        elif item.name is None:
            problems.append(f"{item.dll}!#{item.ordinal}: imported by ordinal{how}; the XP SP3 lists hold "
                            "names, so the ordinal's function cannot be shown to exist")
        elif item.name not in exports[dll]:
            problems.append(f"{item.dll}!{item.name}: not exported by XP SP3's {dll}{how}")
    return problems


def summary(path: str, image: PeImage) -> str:
    dlls = {item.dll.lower() for item in image.imports}
    return (f"{path}: PE32 i386, OS version {image.os_version[0]}.{image.os_version[1]}, "
            f"subsystem version {image.subsystem_version[0]}.{image.subsystem_version[1]}, "
            f"{len(dlls)} DLLs, {len(image.imports)} imports: loads on Windows XP SP3")


def main(paths: list[str]) -> int:
    if not paths:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    exports = read_export_lists(EXPORTS_DIR)
    failed = False
    for path in paths:
        try:
            image = PeReader(Path(path).read_bytes()).image()
        except (OSError, MalformedPe) as error:
            print(f"{path}: cannot be read as a PE image: {error}")
            failed = True
            continue
        problems = problems_of(image, exports)
        for problem in problems:
            print(f"{path}: {problem}")
        if problems:
            failed = True
        else:
            print(summary(path, image))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
