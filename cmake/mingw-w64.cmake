# Cross-compiles the Windows program with the win32-thread mingw-w64 compilers against the
# static Qt 5.15 that scripts/windows-toolkit.sh builds. Give the toolkit's folder as
# KVX_WINDOWS_QT and its architecture as KVX_WINDOWS_ARCH: i686 (the default) or x86_64
# (scripts/windows-program.sh does).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT KVX_WINDOWS_ARCH)
    set(KVX_WINDOWS_ARCH i686)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${KVX_WINDOWS_ARCH})
set(triplet ${KVX_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triplet}-gcc-win32)
set(CMAKE_CXX_COMPILER ${triplet}-g++-win32)
set(CMAKE_RC_COMPILER ${triplet}-windres)

# Passed on to the compiler checks, which run with this file in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVX_WINDOWS_QT KVX_WINDOWS_ARCH)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${KVX_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(KVX_QT Qt5 CACHE STRING "The Qt package to build against: Qt6 or Qt5")
# Declaring nothing after Windows XP SP3 makes a direct call of a later function a compile error.
set(CMAKE_C_FLAGS_INIT "-DWINVER=0x0501 -D_WIN32_WINNT=0x0501")
set(CMAKE_CXX_FLAGS_INIT "-DWINVER=0x0501 -D_WIN32_WINNT=0x0501")
# One self-contained program: the C and C++ runtimes linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(KVX_WINDOWS_ARCH STREQUAL "i686")
    # Windows XP is NT 5.1; ld's default, 4.0, would load there too, but says less.
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
        " -Wl,--major-os-version,5,--minor-os-version,1,--major-subsystem-version,5,--minor-subsystem-version,1")
endif()
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
