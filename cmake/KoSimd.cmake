# Instruction sets and floating-point options of the build.
#
# Everything is built for x86-64-v2 (SSE4.2 and POPCNT: every x86-64 processor since about 2009).
# The hot loops come a second time for AVX2 with FMA, in files named *Avx2.cpp, which only run where
# the processor has both (core/dsp/simd/SimdLevel.h picks the version at run time, by hand: mingw-w64
# has no ifunc, so function multi-versioning is no option for the Windows modules).

set(KO_SIMD_X86 FALSE)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(KO_SIMD_X86 TRUE)
    add_compile_options(-march=x86-64-v2)
endif()

# The signal-processing code: no errno from maths functions (lets sqrt and friends inline), and no
# assumption that floating-point operations may trap (lets selects become vector blends; no
# floating-point exception is ever unmasked). Neither changes a result. Never -ffast-math: it would
# break the recovery from NaN and infinity.
add_library(ko_dsp_options INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(ko_dsp_options INTERFACE -fno-math-errno -fno-trapping-math)
endif()

# ko_simd_sources(<target>)
#
# Builds the target's *Avx2.cpp files for AVX2 and FMA. Multiplies and adds stay apart unless the code
# asks for a fused multiply-add, so that those files round exactly as written. On Windows, GCC does not
# align the stack for spilled AVX registers: the assembler then writes every aligned vector move as an
# unaligned one.
function(ko_simd_sources target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "Avx2\\.cpp$")
            continue()
        endif()
        if(NOT KO_SIMD_X86)
            message(FATAL_ERROR "${source}: AVX2 kernels need an x86-64 GCC or Clang build")
        endif()
        set(options -mavx2 -mfma -ffp-contract=off)
        if(WIN32)
            list(APPEND options -Wa,-muse-unaligned-vector-move)
        endif()
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${options}")
    endforeach()
endfunction()
