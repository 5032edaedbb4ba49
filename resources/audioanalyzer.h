/* The stand-in for the analyzer program the commit extracts and runs on QMB7 and QMB9 hosts.
 * It needs no arguments and ends by itself. When KVX_ANALYZER_LOG names a file, it notes its
 * run there, so an installation can be checked afterwards. KVX_ANALYZER_OUTPUT has it write that
 * many bytes to its standard output, and KVX_ANALYZER_LINGER stay that many seconds before it ends,
 * as a real analyzer may. Its entry is WinMain in the Windows
 * program (a GUI program starts there with every toolchain) and main elsewhere: CMake picks
 * the file. */
#pragma once

int analyzerRun(void);
