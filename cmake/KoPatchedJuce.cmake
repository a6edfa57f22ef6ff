# JUCE as every target of this build compiles it: a copy of the installed JUCE modules in the build
# folder with the fixes in cmake/juce-patches applied, loaded through the installed JUCE package.
# The installed files are never changed. A later configure reuses the copy as long as the installed
# JUCE and the patches are the same.
#
# The installed package is looked for in JUCE_DIR (when given) and the usual prefixes.

set(KO_JUCE_VERSION 7.0.5)
set(KO_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
set(KO_JUCE_COPY_DIR "${CMAKE_BINARY_DIR}/juce-patched")

find_path(KO_JUCE_PACKAGE_DIR JUCEConfig.cmake
    HINTS "${JUCE_DIR}"
    PATHS ${CMAKE_PREFIX_PATH} /usr/local /usr
    PATH_SUFFIXES "lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-${KO_JUCE_VERSION}" "lib/cmake/JUCE-${KO_JUCE_VERSION}"
    NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)

if(NOT KO_JUCE_PACKAGE_DIR)
    message(FATAL_ERROR "JUCE ${KO_JUCE_VERSION} not found (Debian package juce-modules-source); "
                        "give its CMake folder as JUCE_DIR")
endif()

# The installed package names its modules folder once and adds every module from there.
file(READ "${KO_JUCE_PACKAGE_DIR}/JUCEConfig.cmake" ko_juce_config)
if(NOT ko_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "${KO_JUCE_PACKAGE_DIR}/JUCEConfig.cmake does not name its modules folder")
endif()
set(ko_juce_installed_modules "${CMAKE_MATCH_1}")

file(GLOB ko_juce_patches "${KO_JUCE_PATCH_DIR}/*.patch")
list(SORT ko_juce_patches)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ko_juce_patches})

# What the copy was made from: the installed package (an upgrade changes its files' times) and the
# patches' contents.
file(TIMESTAMP "${KO_JUCE_PACKAGE_DIR}/JUCEConfig.cmake" ko_juce_stamp)
string(APPEND ko_juce_stamp "\n${ko_juce_installed_modules}\n")
file(TIMESTAMP "${ko_juce_installed_modules}/juce_core/juce_core.h" ko_juce_header_time)
string(APPEND ko_juce_stamp "${ko_juce_header_time}\n")
foreach(patch IN LISTS ko_juce_patches)
    file(SHA256 "${patch}" patch_hash)
    get_filename_component(patch_name "${patch}" NAME)
    string(APPEND ko_juce_stamp "${patch_name} ${patch_hash}\n")
endforeach()

set(ko_juce_stamp_file "${KO_JUCE_COPY_DIR}/stamp.txt")
set(ko_juce_previous_stamp "")
if(EXISTS "${ko_juce_stamp_file}")
    file(READ "${ko_juce_stamp_file}" ko_juce_previous_stamp)
endif()

if(NOT ko_juce_previous_stamp STREQUAL ko_juce_stamp OR NOT EXISTS "${KO_JUCE_COPY_DIR}/modules")
    find_program(KO_PATCH_PROGRAM patch)
    if(NOT KO_PATCH_PROGRAM)
        message(FATAL_ERROR "The program patch is needed to patch JUCE (Debian package patch)")
    endif()

    message(STATUS "Copying JUCE's modules into ${KO_JUCE_COPY_DIR} and patching them")
    file(REMOVE_RECURSE "${KO_JUCE_COPY_DIR}")
    # Copied files keep their times, so an unpatched file never looks newer than what was built from it.
    file(COPY "${ko_juce_installed_modules}/" DESTINATION "${KO_JUCE_COPY_DIR}/modules")

    foreach(patch IN LISTS ko_juce_patches)
        execute_process(
            COMMAND "${KO_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch -d "${KO_JUCE_COPY_DIR}/modules"
                    -i "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${KO_JUCE_COPY_DIR}")
            message(FATAL_ERROR "${patch} does not apply to JUCE in ${ko_juce_installed_modules}:\n${output}")
        endif()
    endforeach()

    file(WRITE "${ko_juce_stamp_file}" "${ko_juce_stamp}")
endif()

# The installed package's own loader, pointed at the copy.
string(REPLACE "${ko_juce_installed_modules}" "${KO_JUCE_COPY_DIR}/modules" ko_juce_config "${ko_juce_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${KO_JUCE_PACKAGE_DIR}" ko_juce_config "${ko_juce_config}")
set(ko_juce_loader "${KO_JUCE_COPY_DIR}/JUCEConfig.cmake")
set(ko_juce_previous_loader "")
if(EXISTS "${ko_juce_loader}")
    file(READ "${ko_juce_loader}" ko_juce_previous_loader)
endif()
if(NOT ko_juce_previous_loader STREQUAL ko_juce_config)
    file(WRITE "${ko_juce_loader}" "${ko_juce_config}")
endif()
include("${ko_juce_loader}")
