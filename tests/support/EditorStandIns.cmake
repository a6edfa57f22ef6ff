# ko_add_editor_stand_in(<engine library> <processor header> <processor class>)
#
# <engine library>_generic_editor: the engine with a createEditor that opens JUCE's generic editor,
# for tests and benchmarks that must not link the interface kit.
function(ko_add_editor_stand_in engine header processor)
    if(TARGET ${engine}_generic_editor)
        return()
    endif()

    add_library(${engine}_generic_editor STATIC "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GenericEditorStandIn.cpp")
    target_compile_definitions(${engine}_generic_editor PRIVATE
        "KO_STAND_IN_HEADER=\"${header}\"" "KO_STAND_IN_PROCESSOR=${processor}")
    target_link_libraries(${engine}_generic_editor PUBLIC ${engine})
    ko_require_create_editor(${engine}_generic_editor INTERFACE ${processor})
endfunction()

# The same for each plug-in's engine: <engine library>_generic_editor.
function(ko_add_plugin_editor_stand_ins)
    foreach(plugin IN LISTS KO_PLUGINS)
        ko_plugin_names(${plugin})
        ko_add_editor_stand_in(${ko_engine} "plugins/${plugin}/Processor.h" ${ko_namespace}::Processor)
    endforeach()
endfunction()
