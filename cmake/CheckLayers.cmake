# Each folder of the library includes only its own headers and those of the
# layers below it. Included by the top CMakeLists.txt, it runs the check
# below (cmake -DROOT=<tree> -P CheckLayers.cmake) before the layers build.

cmake_minimum_required(VERSION 3.25)

# The folders each layer may include from, its own first.
set(vemtrix_layers rtl classes db ib ui forms engine)
set(vemtrix_reach_rtl platform/rtl)
set(vemtrix_reach_classes platform/classes platform/rtl)
set(vemtrix_reach_db platform/db platform/classes platform/rtl)
set(vemtrix_reach_ib platform/ib platform/db platform/classes platform/rtl)
set(vemtrix_reach_ui platform/ui platform/classes platform/rtl)
set(vemtrix_reach_forms forms platform/ui platform/classes platform/rtl)
set(vemtrix_reach_engine engine forms platform/ib platform/db platform/ui platform/classes platform/rtl include)
# Headers only their own layer includes.
set(vemtrix_private_headers platform/ib/IBClient.h platform/ib/IBStatement.h
    platform/ui/QtBridge.h platform/ui/PrintJob.h)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(sources "")
  foreach(layer IN LISTS vemtrix_layers)
    list(GET vemtrix_reach_${layer} 0 folder)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/layer-includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking the includes between the layers"
    VERBATIM)
  add_custom_target(layer_includes DEPENDS ${stamp})
  foreach(layer IN LISTS vemtrix_layers)
    add_dependencies(${layer} layer_includes)
  endforeach()
  return()
endif()

# The folder a quoted include names, seen from the folder of the file; empty
# when it names none of ours.
function(included_folder include from result)
  set(folder "")
  if(include MATCHES "^(platform/[^/]+)/[^/]+$")
    set(folder ${CMAKE_MATCH_1})
  elseif(include MATCHES "^(engine|forms)/[^/]+$")
    set(folder ${CMAKE_MATCH_1})
  elseif(NOT include MATCHES "/" AND EXISTS ${ROOT}/${from}/${include})
    set(folder ${from})
  elseif(NOT include MATCHES "/" AND EXISTS ${ROOT}/include/${include})
    set(folder include)
  endif()
  set(${result} "${folder}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(layer IN LISTS vemtrix_layers)
  list(GET vemtrix_reach_${layer} 0 own)
  file(GLOB files ${ROOT}/${own}/*.h ${ROOT}/${own}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" include "${line}")
      included_folder("${include}" ${own} folder)
      file(RELATIVE_PATH name ${ROOT} ${file})
      if("${folder}" STREQUAL "")
        string(APPEND faults "  ${name}: \"${include}\" is none of the layers' headers\n")
      elseif(NOT folder IN_LIST vemtrix_reach_${layer})
        string(APPEND faults "  ${name}: \"${include}\" is above or beside ${layer} (it reaches ${vemtrix_reach_${layer}})\n")
      elseif(include IN_LIST vemtrix_private_headers AND NOT folder STREQUAL own)
        string(APPEND faults "  ${name}: \"${include}\" is private to ${folder}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the order of the layers:\n${faults}")
endif()
