# The library layers and what each may use. This table is the one place that fixes the
# dependency direction: targets link exactly these, and the layer check (CheckLayers.cmake)
# fails the build on an include that reaches a layer not listed here (directly or through
# the layers it lists).
set(LUMBO_LAYERS base document formats dsp model player devices hosting audio_io scripting app gui views shell)

set(LUMBO_LAYER_DEPS_base "")
set(LUMBO_LAYER_DEPS_document base)
set(LUMBO_LAYER_DEPS_formats document)
set(LUMBO_LAYER_DEPS_model formats dsp)
set(LUMBO_LAYER_DEPS_dsp document base)
set(LUMBO_LAYER_DEPS_player model dsp)
set(LUMBO_LAYER_DEPS_devices player)
set(LUMBO_LAYER_DEPS_hosting player)
set(LUMBO_LAYER_DEPS_audio_io player)
set(LUMBO_LAYER_DEPS_scripting model)
set(LUMBO_LAYER_DEPS_app document)
set(LUMBO_LAYER_DEPS_gui app document)
set(LUMBO_LAYER_DEPS_views gui player devices hosting audio_io scripting)
set(LUMBO_LAYER_DEPS_shell views)

# Every layer a layer may reach, itself included.
function(lumbo_layer_closure layer out_var)
  set(result ${layer})
  set(queue ${LUMBO_LAYER_DEPS_${layer}})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND queue ${LUMBO_LAYER_DEPS_${next}})
    endif()
  endwhile()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
