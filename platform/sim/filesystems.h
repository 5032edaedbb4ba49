#pragma once

// The file system of a Linux folder as Windows would name it on the same medium.

#include <string>

namespace sim {

// The Windows name of the file system whose statfs magic number is given: "FAT" for msdos and
// vfat (Linux does not tell FAT12, FAT16 and FAT32 apart there), "exFAT", "NTFS" (ntfs, ntfs3);
// empty for every other, a Linux file system or one behind FUSE.
std::string windowsFileSystemName(unsigned long statfsMagic);

// The file system the simulated host reports for every folder: KVX_SIM_FILE_SYSTEM when it is
// set and not empty (a FAT stick where the kernel has no vfat, say), else the folder's own.
std::string reportedFileSystem(unsigned long statfsMagic);

} // namespace sim
