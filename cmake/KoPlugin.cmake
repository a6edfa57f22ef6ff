# ko_add_plugin(<Name> PLUGIN_CODE <code> CATEGORIES <vst3 categories...> SOURCES <files...>
#               [LIBRARIES <libs...>] [NOT_SHIPPED])
#
# One VST3 module on the shared core: the plug-in's own code is compiled into its JUCE shared-code
# target, the modules come from ko_juce, and only the VST3 client is compiled per plug-in.
# Shipped modules are also copied into <build>/VST3 so that they are found in one place.

set(KO_VST3_OUTPUT_DIR "${CMAKE_BINARY_DIR}/VST3")

# The shipped plug-ins, each in plugins/<Name>: every list of them in the build is this one.
set(KO_PLUGINS KoCompressor KoGate KoDeEsser KoEQ)

# ko_plugin_names(<Name>)
#
# The names that follow from a plug-in's, set in the caller: ko_engine (its engine library),
# ko_editor (its editor library), ko_namespace (its C++ namespace) and ko_upper (the name in capitals,
# for compile definitions).
function(ko_plugin_names plugin)
    string(TOLOWER ${plugin} lower)
    string(TOUPPER ${plugin} upper)
    set(ko_engine ko_${lower} PARENT_SCOPE)
    set(ko_editor ko_${lower}_editor PARENT_SCOPE)
    set(ko_namespace ko::plugins::${lower} PARENT_SCOPE)
    set(ko_upper ${upper} PARENT_SCOPE)
endfunction()

function(ko_add_plugin target)
    cmake_parse_arguments(ARG "NOT_SHIPPED" "PLUGIN_CODE" "CATEGORIES;SOURCES;LIBRARIES" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${target}"
        VERSION ${PROJECT_VERSION}
        COMPANY_NAME "${KO_VENDOR}"
        COMPANY_WEBSITE "https://dezarir.example"
        COMPANY_EMAIL ""
        PLUGIN_MANUFACTURER_CODE Kovi
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        FORMATS VST3
        VST3_CATEGORIES ${ARG_CATEGORIES}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE
        VST3_COPY_DIR "${KO_VST3_OUTPUT_DIR}")

    target_sources(${target} PRIVATE ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target}
        PRIVATE ${ARG_LIBRARIES} ko_core ko_warnings
        PUBLIC ko_juce)

    # JUCE makes the shared code a static library under older policies, which keep its private
    # dependencies' link options from the module's link: forward them.
    foreach(library IN LISTS ARG_LIBRARIES)
        target_link_options(${target}_VST3 PRIVATE "$<TARGET_PROPERTY:${library},INTERFACE_LINK_OPTIONS>")
    endforeach()

    if(WIN32)
        ko_windows_add_module_resources(${target})
        ko_windows_split_debug_info(${target})
    endif()

    # Enabled here rather than in juce_add_plugin, so that the module is copied once the steps after
    # its link (above) are done.
    if(NOT ARG_NOT_SHIPPED)
        juce_enable_copy_plugin_step(${target})
    endif()
endfunction()

# ko_require_create_editor(<target> <INTERFACE|PRIVATE> <processor class with namespaces>)
#
# Makes the linker look for <class>::createEditor() from the start of the link. The processor's
# vtable, in its engine library, asks for it; the editor library that defines it may come earlier
# on the link line, and a static library is searched only for what is missing when it is reached.
function(ko_require_create_editor target scope class)
    string(REPLACE "::" ";" parts "${class}")
    set(symbol "_ZN")
    foreach(part IN LISTS parts)
        string(LENGTH "${part}" length)
        string(APPEND symbol "${length}${part}")
    endforeach()
    string(APPEND symbol "12createEditorEv")
    target_link_options(${target} ${scope} "LINKER:--undefined=${symbol}")
endfunction()

# ko_add_engine_library(<target> <sources...>)
#
# A plug-in's processor, compiled once into a library that its module, its tests and the
# benchmarks share. The module's entry point stays in the module, createEditor in the editor
# library (tests of the engine alone link a stand-in from the test support).
function(ko_add_engine_library target)
    add_library(${target} STATIC ${ARGN})
    target_link_libraries(${target} PUBLIC ko_core PRIVATE ko_warnings ko_dsp_options)
    ko_simd_sources(${target})
    ko_hide_library_symbols(${target})
endfunction()

# ko_add_editor_library(<target> ENGINE <engine library> NAMESPACE <namespace> SOURCES <sources...>)
#
# A plug-in's editor and display views, on its engine library and the interface kit, with the
# processor's createEditor (class <namespace>::Processor). The engine library, its tests and the
# benchmarks stay free of the kit; the module and the editor tests link this one.
function(ko_add_editor_library target)
    cmake_parse_arguments(ARG "" "ENGINE;NAMESPACE" "SOURCES" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_link_libraries(${target} PUBLIC ${ARG_ENGINE} ko_gui PRIVATE ko_warnings)
    ko_require_create_editor(${target} INTERFACE "${ARG_NAMESPACE}::Processor")
    ko_hide_library_symbols(${target})
endfunction()

# Libraries that go into a module: position independent, with nothing exported from the module.
function(ko_hide_library_symbols target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        CXX_VISIBILITY_PRESET hidden)
endfunction()
