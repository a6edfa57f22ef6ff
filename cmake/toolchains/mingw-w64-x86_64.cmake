# Cross-builds 64-bit Windows binaries with Debian's mingw-w64 (GCC, posix threads).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# Programs built here run on the build machine under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KO_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix flavour: std::thread and std::mutex come from winpthreads.
set(CMAKE_C_COMPILER ${KO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries come from the mingw tree only; build tools (juceaide) and CMake packages
# (JUCE's, which lives in the Linux tree) may come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Static libgcc, libstdc++ and winpthreads: a module then needs nothing but Windows' own DLLs. It
# also makes a plain -lz pick zlib's static archive rather than its DLL import library.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT -static)
endforeach()

# Named stacks under Wine: its dbghelp reads DWARF 4 (not GCC 12's default 5) and fails on the
# full debug info of a JUCE module, so line tables only. Full -O0 -g links take minutes with ld.
# The modules ship without it: cmake/KoWindows.cmake moves it into a file of its own.
foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O2 -g1 -gdwarf-4 -DNDEBUG" CACHE STRING "")
endforeach()
