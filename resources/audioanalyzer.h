/* The stand-in for the analyzer program the commit extracts and runs on QMB7 and QMB9 hosts.
 * It needs no arguments and ends by itself. When KVX_ANALYZER_LOG names a file, it notes its
 * run there, so an installation can be checked afterwards. Its entry is WinMain in the Windows
 * program (a GUI program starts there with every toolchain) and main elsewhere: CMake picks
 * the file. */
#pragma once

int analyzerRun(void);
