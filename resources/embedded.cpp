// The analyzer program and the dialog font as rcc wrote them for the configuration being built
// (CMakeLists.txt names the file).
#include KVX_EMBEDDED_SOURCE
