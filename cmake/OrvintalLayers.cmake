# The code's four layers, lowest first: analysis, model, paint, plugin. Each
# is a target of its own that links only the layers below it, and each has an
# include root of its own that holds its folder alone, so that
# "model/NoteLogic.h" is found from the model layer and those above it and
# an include that runs upward does not compile. (scripts/check-layers.sh
# reads the same rule from the sources.)
set(ORVINTAL_LAYERS analysis model paint plugin)

# orvintal_layer_include_root (target layer): gives target the include root
# of layer, a folder in the build tree whose one entry is a link to
# src/<layer>, so that the layer's headers are included by their folder name.
function(orvintal_layer_include_root target layer)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    if(NOT EXISTS ${root}/${layer})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
