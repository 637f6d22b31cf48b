cmake_minimum_required(VERSION 3.25)
# Run as a script: cmake -DSOURCE_DIR=<repo> -P CheckLayers.cmake
# Fails when a file of one layer includes a header of a layer it may not use. A file belongs to
# the layer of the deepest layer folder that holds it, and an included header the same way.
# It fails too when a file outside the layers of LUMBO_X11_LAYERS (Layers.cmake) includes an
# X11 header: the window system's types stay behind the back end's interfaces; and when two
# folders of one layer include each other in a circle (every layer but those of
# LUMBO_FOLDER_ORDER_PENDING), or two files of one folder (every folder but those of
# LUMBO_FILE_ORDER_PENDING_FOLDERS).
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# The layer owning a path relative to the source root ("formats/documents/X.h" -> documents):
# the layer of the deepest folder above it that is a layer's folder; empty when it lies in no
# layer's folder. A macro, remembering each path's answer in the script's scope: the check asks
# for every include of every file, most of them for the same few hundred headers.
foreach(layer IN LISTS LUMBO_LAYERS)
  lumbo_layer_dir(${layer} dir)
  set("lumbo_layer_in_${dir}" ${layer})
endforeach()
macro(lumbo_layer_of_path path out_var)
  if(NOT DEFINED "lumbo_layer_of_${path}")
    set(lumbo_owner "")
    get_filename_component(lumbo_folder "${path}" DIRECTORY)
    while(NOT lumbo_folder STREQUAL "" AND lumbo_owner STREQUAL "")
      if(DEFINED "lumbo_layer_in_${lumbo_folder}")
        set(lumbo_owner "${lumbo_layer_in_${lumbo_folder}}")
      else()
        get_filename_component(lumbo_folder "${lumbo_folder}" DIRECTORY)
      endif()
    endwhile()
    set("lumbo_layer_of_${path}" "${lumbo_owner}")
  endif()
  set(${out_var} "${lumbo_layer_of_${path}}")
endmacro()

# The entry of the list of units ("a+b+c") that names the name, else the name itself.
function(lumbo_unit_of name units out_var)
  set(node "${name}")
  foreach(unit IN LISTS ${units})
    string(REPLACE "+" ";" members "${unit}")
    if(name IN_LIST members)
      set(node "${unit}")
    endif()
  endforeach()
  set(${out_var} "${node}" PARENT_SCOPE)
endfunction()

# A file of the file graphs: its path without the extension (a header and the source of its name
# are one file), or the entry of LUMBO_FILE_ORDER_PENDING that names it.
function(lumbo_file_node path out_var)
  string(REGEX REPLACE "\\.(h|cpp)$" "" file "${path}")
  lumbo_unit_of("${file}" LUMBO_FILE_ORDER_PENDING node)
  set(${out_var} "${node}" PARENT_SCOPE)
endfunction()

# An edge of a graph of that kind ("folder", "file") from the node of that id to the node `to`
# (of id `to_id`), the include that makes it kept as its example; an edge is recorded once.
macro(lumbo_add_edge kind from_id to to_id example)
  if(NOT "${to}" IN_LIST ${kind}_edges_${from_id})
    list(APPEND ${kind}_edges_${from_id} "${to}")
    set(${kind}_edge_example_${from_id}_${to_id} "${example}")
  endif()
endmacro()

set(failures "")
foreach(layer IN LISTS LUMBO_LAYERS)
  lumbo_layer_dir(${layer} layer_dir)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${layer_dir}")
    continue()
  endif()
  lumbo_layer_closure(${layer} allowed)
  lumbo_nested_layer_dirs(${layer} nested)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer_dir}/*.h" "${SOURCE_DIR}/${layer_dir}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
    set(in_nested FALSE)
    foreach(dir IN LISTS nested)
      string(FIND "${rel}" "${dir}/" position)
      if(position EQUAL 0)
        set(in_nested TRUE)
      endif()
    endforeach()
    if(in_nested)
      continue()
    endif()
    if(NOT layer IN_LIST LUMBO_X11_LAYERS)
      file(STRINGS "${file}" x11_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<X11/")
      foreach(line IN LISTS x11_includes)
        string(APPEND failures "  ${rel}: layer '${layer}' must not include an X11 header: ${line}\n")
      endforeach()
    endif()
    get_filename_component(folder "${rel}" DIRECTORY)
    list(APPEND lumbo_file_folders "${folder}")
    lumbo_file_node("${rel}" from)
    string(MAKE_C_IDENTIFIER "${from}" from_id)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      lumbo_layer_of_path("${included}" target)
      if(target AND NOT target IN_LIST allowed)
        string(APPEND failures "  ${rel}: layer '${layer}' must not include '${target}': ${line}\n")
      endif()
      # An include of a file of the same folder is an edge of that folder's file graph.
      get_filename_component(included_folder "${included}" DIRECTORY)
      if(included_folder STREQUAL folder)
        lumbo_file_node("${included}" to)
        if(NOT to STREQUAL from)
          string(MAKE_C_IDENTIFIER "${folder}" folder_id)
          list(APPEND file_nodes_${folder_id} "${from}" "${to}")
          string(MAKE_C_IDENTIFIER "${to}" to_id)
          lumbo_add_edge(file "${from_id}" "${to}" "${to_id}" "${rel}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES lumbo_file_folders)

# For every include from one node of a graph to another whose node reaches back, directly or
# through other nodes, the include that closes the circle goes to the failures. The edges are in
# <kind>_edges_<node id>, an include of each in <kind>_edge_example_<from id>_<to id>; the kind
# ("folder", "file") and the place name the circle in the failure.
function(lumbo_report_circles nodes kind place)
  set(result "${failures}")
  foreach(from IN LISTS nodes)
    string(MAKE_C_IDENTIFIER "${from}" from_id)
    foreach(to IN LISTS ${kind}_edges_${from_id})
      set(seen "${to}")
      set(queue "${to}")
      set(back FALSE)
      while(queue AND NOT back)
        list(POP_FRONT queue next)
        string(MAKE_C_IDENTIFIER "${next}" next_id)
        foreach(after IN LISTS ${kind}_edges_${next_id})
          if(after STREQUAL from)
            set(back TRUE)
          elseif(NOT after IN_LIST seen)
            list(APPEND seen "${after}")
            list(APPEND queue "${after}")
          endif()
        endforeach()
      endwhile()
      if(back)
        string(MAKE_C_IDENTIFIER "${to}" to_id)
        string(APPEND result "  ${${kind}_edge_example_${from_id}_${to_id}}: ${kind} '${from}' includes '${to}', "
                             "which includes it back (a circle inside ${place})\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${result}" PARENT_SCOPE)
endfunction()

# Inside every layer the folders include each other one way only: a folder that includes
# another's header is never included back, directly or through other folders of that layer. The
# layer's own folder (the files beside its sub-folders) is a folder like the others. Folders
# named together in LUMBO_FOLDER_UNITS count as one folder; files of one folder may include each
# other freely.
function(lumbo_folder_node folder out_var)
  lumbo_unit_of("${folder}" LUMBO_FOLDER_UNITS node)
  string(MAKE_C_IDENTIFIER "${node}" id)
  set(${out_var} "${node}" PARENT_SCOPE)
  set(${out_var}_id "${id}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS LUMBO_LAYERS)
  lumbo_layer_dir(${layer} layer_dir)
  if(layer IN_LIST LUMBO_FOLDER_ORDER_PENDING OR NOT IS_DIRECTORY "${SOURCE_DIR}/${layer_dir}")
    continue()
  endif()
  set(nodes "")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer_dir}/*.h" "${SOURCE_DIR}/${layer_dir}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
    lumbo_layer_of_path("${rel}" owner)
    if(NOT owner STREQUAL layer)
      continue()
    endif()
    get_filename_component(folder "${rel}" DIRECTORY)
    lumbo_folder_node("${folder}" from)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      lumbo_layer_of_path("${included}" target)
      get_filename_component(target_folder "${included}" DIRECTORY)
      lumbo_folder_node("${target_folder}" to)
      if(NOT target STREQUAL layer OR to STREQUAL from)
        continue()
      endif()
      list(APPEND nodes "${from}" "${to}")
      lumbo_add_edge(folder "${from_id}" "${to}" "${to_id}" "${rel}: ${line}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES nodes)
  lumbo_report_circles("${nodes}" folder "layer '${layer}'")
endforeach()

# Inside every folder the files include each other one way only too: a file (a header and the
# source of its name are one) that includes another of its folder is never included back, directly
# or through other files of that folder. The folders of LUMBO_FILE_ORDER_PENDING_FOLDERS are left
# out until their circles are broken; the files named together in one entry of
# LUMBO_FILE_ORDER_PENDING count as one file until theirs is. The graphs were gathered with the
# includes above.
foreach(folder IN LISTS lumbo_file_folders)
  if(folder IN_LIST LUMBO_FILE_ORDER_PENDING_FOLDERS)
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${folder}" folder_id)
  set(nodes ${file_nodes_${folder_id}})
  list(REMOVE_DUPLICATES nodes)
  lumbo_report_circles("${nodes}" file "folder '${folder}'")
endforeach()

if(failures)
  message(FATAL_ERROR "Upward or sideways includes between layers, X11 headers outside the back end, or folders of one layer that include each other in a circle:\n${failures}")
endif()
message(STATUS "Layer check: no include crosses the layer order")
