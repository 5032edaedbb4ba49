# The sources of the platform layer and of the embedded analyzer, listed once for the three builds
# that compile them: the programs' (CMakeLists.txt), and two with compilers of their own and
# without Qt, the Windows backend's test under Wine (tests/win) and the fuzzers of the readers
# of outside input (tests/fuzz). Included after project(), which tells whether the build is
# for Windows. Paths are absolute, from the repository root, KVX_SOURCE_DIR.
get_filename_component(KVX_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The platform layer in plain C++ on every backend.
set(KVX_PLATFORM_COMMON platform/textmode.cpp platform/wholewrite.cpp platform/folder.cpp platform/privatefolder.cpp
    platform/safewrite.cpp)
if(WIN32)
    # The Windows backend in plain C++, then the settings store, which is on Qt.
    set(KVX_PLATFORM_BACKEND platform/win/winhost.cpp platform/win/regularfile.cpp platform/win/awaitedrun.cpp
        platform/win/folder.cpp platform/win/privatefolder.cpp platform/win/logfile.cpp)
    set(KVX_PLATFORM_BACKEND_QT platform/win/settingsstore_win.cpp)
else()
    # The simulated host: its hive files (REGEDIT4 text and the reader of a regular file), which
    # the fuzzers take alone, then the rest of it.
    set(KVX_PLATFORM_HIVE_FILES platform/sim/regularfile.cpp platform/sim/regedit4.cpp platform/sim/hivedocument.cpp)
    set(KVX_PLATFORM_BACKEND ${KVX_PLATFORM_HIVE_FILES} platform/sim/simhost.cpp platform/sim/folder.cpp
        platform/sim/simhives.cpp platform/sim/hivelock.cpp platform/sim/privatefolder.cpp platform/sim/awaitedrun.cpp platform/sim/logfile.cpp)
    set(KVX_PLATFORM_BACKEND_QT platform/sim/settingsstore_sim.cpp)
endif()

# The analyzer program; a Windows GUI program starts at WinMain.
set(KVX_ANALYZER resources/audioanalyzer.c)
if(WIN32)
    list(APPEND KVX_ANALYZER resources/audioanalyzer_winmain.c)
else()
    list(APPEND KVX_ANALYZER resources/audioanalyzer_main.c)
endif()

foreach(list KVX_PLATFORM_COMMON KVX_PLATFORM_BACKEND KVX_PLATFORM_BACKEND_QT KVX_PLATFORM_HIVE_FILES
        KVX_ANALYZER)
    list(TRANSFORM ${list} PREPEND "${KVX_SOURCE_DIR}/")
endforeach()
