# What the Windows build adds: the image libraries JUCE's Debian package expects from the system,
# each module's version resource and manifest, its debug information kept apart from it, and running
# test programs under Wine.

# Cross-built by scripts/build-windows-deps.sh from Debian's source packages.
set(KO_WINDOWS_DEPS_PREFIX "${CMAKE_BINARY_DIR}/deps/prefix"
    CACHE PATH "Prefix holding libpng and libjpeg built for Windows")

set(KO_WINDOWS_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}/windows")

# Each module's debug information, <module file>.debug, kept in the build beside the shipped bundles
# rather than inside them.
set(KO_WINDOWS_DEBUG_DIR "${CMAKE_BINARY_DIR}/debug")

# ko_windows_setup_juce(<target>)
#
# JUCE's PNG and JPEG loaders include <png.h> and <jpeglib.h> and need the libraries at link time;
# the core's Windows platform layer walks stacks with the debugging-help library.
function(ko_windows_setup_juce target)
    foreach(library png16 jpeg)
        if(NOT EXISTS "${KO_WINDOWS_DEPS_PREFIX}/lib/lib${library}.a")
            message(FATAL_ERROR "lib${library}.a is missing in ${KO_WINDOWS_DEPS_PREFIX}: "
                                "run scripts/build-windows-deps.sh first")
        endif()
    endforeach()

    # The wrapper directory comes first so that its jpeglib.h is the one JUCE includes.
    target_include_directories(${target} SYSTEM PUBLIC
        "${KO_WINDOWS_CMAKE_DIR}/jpeglib"
        "${KO_WINDOWS_DEPS_PREFIX}/include")
    target_link_libraries(${target} PUBLIC
        "${KO_WINDOWS_DEPS_PREFIX}/lib/libpng16.a"
        "${KO_WINDOWS_DEPS_PREFIX}/lib/libjpeg.a"
        z
        dbghelp)
endfunction()

# ko_windows_add_module_resources(<plug-in>)
#
# The plug-in's version resource and manifest, generated from one template with the identity the
# plug-in was declared with, and linked into its VST3 module.
function(ko_windows_add_module_resources plugin)
    get_target_property(name ${plugin} JUCE_PRODUCT_NAME)
    get_target_property(company ${plugin} JUCE_COMPANY_NAME)
    get_target_property(version ${plugin} JUCE_VERSION)

    # The numeric file version has four parts: 1.0.0 becomes 1,0,0,0.
    string(REPLACE "." ";" parts "${version}")
    list(LENGTH parts count)
    while(count LESS 4)
        list(APPEND parts 0)
        math(EXPR count "${count} + 1")
    endwhile()
    list(JOIN parts "," KO_FILE_VERSION_NUMBERS)

    set(KO_MODULE_NAME "${name}")
    set(KO_COMPANY_NAME "${company}")
    set(KO_VERSION_TEXT "${version}")

    set(out "${CMAKE_CURRENT_BINARY_DIR}/${plugin}_windows")
    set(KO_MANIFEST_FILE "${out}/${name}.manifest")
    configure_file("${KO_WINDOWS_CMAKE_DIR}/module.manifest.in" "${KO_MANIFEST_FILE}" @ONLY)
    configure_file("${KO_WINDOWS_CMAKE_DIR}/module.rc.in" "${out}/${name}.rc" @ONLY)

    target_sources(${plugin}_VST3 PRIVATE "${out}/${name}.rc")
    set_source_files_properties("${out}/${name}.rc" PROPERTIES OBJECT_DEPENDS "${KO_MANIFEST_FILE}")
endfunction()

# ko_windows_split_debug_info(<plug-in>)
#
# Moves the DWARF out of the plug-in's VST3 module once it is linked, into
# KO_WINDOWS_DEBUG_DIR/<module file>.debug, and leaves a .gnu_debuglink to that file (its name and
# CRC) in the module. Only Wine's debugging-help library and addr2line read DWARF; Windows' own does
# not, so the shipped module carries its code, data and PE tables only. Runs before the copy into
# the shipped bundle folder (ko_add_plugin enables the copy afterwards).
function(ko_windows_split_debug_info plugin)
    set(module "$<TARGET_FILE:${plugin}_VST3>")
    set(debug_file "${KO_WINDOWS_DEBUG_DIR}/$<TARGET_FILE_NAME:${plugin}_VST3>.debug")

    add_custom_command(TARGET ${plugin}_VST3 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KO_WINDOWS_DEBUG_DIR}"
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${module}" "${debug_file}"
        COMMAND "${CMAKE_OBJCOPY}" --strip-unneeded "--add-gnu-debuglink=${debug_file}" "${module}"
        VERBATIM)
endfunction()
