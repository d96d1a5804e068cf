# The library's layers: each a static library of its own over the layers
# below it. They are linked whole, into Vemtrix.so and into the test
# programs alike, so that every component class registers itself for the
# layouts as it does in the library.
get_filename_component(VEMTRIX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# vemtrix_link_layers(<target> <PUBLIC|PRIVATE> <layer>...)
# A target names each layer once, and only the layers it uses itself.
function(vemtrix_link_layers target scope)
  foreach(layer IN LISTS ARGN)
    target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  endforeach()
endfunction()

# vemtrix_layer(<name> [CLIENT_API] SOURCES <files>... [LAYERS <layers below>...])
# Only the layer marked CLIENT_API may include ibase.h: the others find a
# header of that name that stops the compilation.
function(vemtrix_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CLIENT_API" "" "SOURCES;LAYERS")
  add_library(${name} STATIC ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${VEMTRIX_ROOT})
  if(NOT arg_CLIENT_API)
    target_include_directories(${name} BEFORE PRIVATE ${VEMTRIX_ROOT}/cmake/guard)
  endif()
  vemtrix_link_layers(${name} PUBLIC ${arg_LAYERS})
endfunction()
