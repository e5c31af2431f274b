# Cross-build of the Windows program on Debian with MinGW-w64 (g++-mingw-w64-x86-64-posix).
# The -posix compilers are the ones whose libstdc++ has std::thread and friends; GoogleTest and
# the standard library's locale code need that threading model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIVALDE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIVALDE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIVALDE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIVALDE_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${TIVALDE_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for the target")

set(CMAKE_FIND_ROOT_PATH /usr/${TIVALDE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable of this build, tests included, carries its C and C++ runtime inside, so that
# it runs on a bare Windows (and under Wine) without libstdc++-6.dll, libgcc_s_seh-1.dll or
# libwinpthread-1.dll beside it. Sections per function let the linker drop what is not used.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# CTest runs the cross-built programs under Wine, through a wrapper that never lets Wine near the
# real home folder: it gives each run a temporary WINEPREFIX, HOME and XDG folders (or the ones a
# whole-suite run prepared), since a new prefix links Documents to $HOME.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
