# Helpers that give every layer, test program and benchmark the same shape.

set(LUMBO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# In a unity build every source is an included file, and GCC takes a test fixture of a source's
# anonymous namespace that a test outside it derives from for a header's mistake.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND LUMBO_WARNINGS $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

function(lumbo_apply_sanitizer sanitizer)
  if(sanitizer STREQUAL "")
    return()
  endif()
  set(flags -fsanitize=${sanitizer} -fno-omit-frame-pointer)
  if(sanitizer MATCHES "undefined")
    list(APPEND flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${flags})
  add_link_options(-fsanitize=${sanitizer})
  # The code asks for these, not for one compiler's own macros: the trees build with GCC or clang.
  add_compile_definitions(LUMBO_SANITIZER_BUILD=1)
  if(sanitizer MATCHES "address")
    add_compile_definitions(LUMBO_ADDRESS_SANITIZER=1)
  endif()
  if(sanitizer MATCHES "thread")
    add_compile_definitions(LUMBO_THREAD_SANITIZER=1)
  endif()
endfunction()

# lumbo_compile_x11_sources_alone(<sources>...): Xlib's headers define plain macros (None, Bool,
# Status, True, IsModifierKey, ...) that would reach every later file of a unity batch, so the
# sources that include them compile on their own.
function(lumbo_compile_x11_sources_alone)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} x11_includes REGEX "^#include <X11/")
    if(x11_includes)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# lumbo_add_layer(<layer> [PACKAGES <imported targets>...])
# One static library per layer folder, made of every source below it but those of nested layers. It links the
# layers that Layers.cmake allows it, publicly, so that users see them too.
function(lumbo_add_layer layer)
  cmake_parse_arguments(ARG "" "" "PACKAGES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A layer nested in this one's folder builds its own files.
  lumbo_nested_layer_dirs(${layer} nested)
  foreach(dir IN LISTS nested)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  lumbo_compile_x11_sources_alone(${sources})
  add_library(lumbo_${layer} STATIC ${sources} ${headers})
  add_library(lumbo::${layer} ALIAS lumbo_${layer})
  target_include_directories(lumbo_${layer} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(lumbo_${layer} PRIVATE ${LUMBO_WARNINGS} ${LUMBO_FUZZER_COVERAGE} ${LUMBO_LAYER_OPTIONS_LIST})
  # Layers are added bottom-up, so every existing layer this one may use is a target by now;
  # a layer that has no code yet is skipped and its own dependencies are linked instead.
  lumbo_layer_closure(${layer} reachable)
  list(REMOVE_ITEM reachable ${layer})
  foreach(dep IN LISTS reachable)
    if(TARGET lumbo_${dep})
      target_link_libraries(lumbo_${layer} PUBLIC lumbo_${dep})
    endif()
  endforeach()
  if(ARG_PACKAGES)
    target_link_libraries(lumbo_${layer} PUBLIC ${ARG_PACKAGES})
  endif()
endfunction()

# lumbo_exact_floating_point(<target>): the layers whose results are fixed to the bit (document
# values, DSP tables and converters) are compiled without contraction into fused multiply-adds
# and never with -ffast-math, so that the operation order and precision of the source hold and
# NaN stays NaN. Public: their inline code in headers (kernels, smoothing steps) is compiled in
# the layers above too.
function(lumbo_exact_floating_point target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "-ffast-math")
    message(FATAL_ERROR "${target} must not be built with -ffast-math")
  endif()
  target_compile_options(${target} PUBLIC -ffp-contract=off -fno-fast-math)
endfunction()

# lumbo_link_windowing_backend(<program> <layer>): a program of a layer that reaches the
# application framework links the back ends (X11 and headless) and installs the X11 one before
# main (tests/support/WindowingBackendInstaller.cpp), as the product's start-up does.
function(lumbo_link_windowing_backend program layer)
  lumbo_layer_closure(${layer} reachable)
  if("app" IN_LIST reachable AND TARGET lumbo_app_x11)
    target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/WindowingBackendInstaller.cpp)
    target_link_libraries(${program} PRIVATE lumbo_app_x11 lumbo_app_headless)
  endif()
endfunction()

# lumbo_product_libraries(<out> <targets>...): the layers' libraries that the targets link,
# directly or through others (not the SDK's and the stand-ins' beside them, whose unused objects
# would ask for what nothing links).
function(lumbo_product_libraries out)
  set(result "")
  set(seen "")
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue next)
    if(next MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(next ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${next})
      continue()
    endif()
    get_target_property(aliased ${next} ALIASED_TARGET)
    if(aliased)
      set(next ${aliased})
    endif()
    if(next IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${next})
    get_target_property(imported ${next} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${next} TYPE)
    if(next MATCHES "^lumbo_(.+)$" AND CMAKE_MATCH_1 IN_LIST LUMBO_LAYERS)
      list(APPEND result ${next})
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${next} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${next} LINK_LIBRARIES)
    endif()
    if(deps)
      list(APPEND queue ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# lumbo_link_product_first(<program>): the program links every product library it reaches
# whole, ahead of its own objects (LUMBO_TEST_OPTIMISATION tells why). The libraries follow the
# objects again as usual, where they add nothing more.
function(lumbo_link_product_first program)
  get_target_property(direct ${program} LINK_LIBRARIES)
  lumbo_product_libraries(libraries ${direct})
  set(files "")
  foreach(library IN LISTS libraries)
    list(APPEND files "$<TARGET_FILE:${library}>")
  endforeach()
  if(files)
    target_link_options(${program} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endif()
endfunction()

# lumbo_test_paths(<target> [BUILD|SOURCE <macro> <path>]...): each macro names a file or folder
# of the build tree (the path may be a generator expression such as $<TARGET_FILE:...>) or of the
# checkout, found at run time below the tree's top (::TestEnvironment::InBuildTree and
# InSourceTree, tests/support/SourcePaths.h), a C string. Only the part below the top is
# compiled into the target's files, so that they compile to the same object in every checkout
# and the compiler cache serves a clone in another folder what an earlier build compiled.
function(lumbo_test_paths target)
  set(args ${ARGN})
  list(LENGTH args count)
  set(index 0)
  while(index LESS count)
    list(GET args ${index} kind)
    math(EXPR index "${index} + 1")
    list(GET args ${index} macro)
    math(EXPR index "${index} + 1")
    list(GET args ${index} path)
    math(EXPR index "${index} + 1")
    if(kind STREQUAL "BUILD")
      set(top ${CMAKE_BINARY_DIR})
      set(lookup InBuildTree)
    elseif(kind STREQUAL "SOURCE")
      set(top ${CMAKE_SOURCE_DIR})
      set(lookup InSourceTree)
    else()
      message(FATAL_ERROR "lumbo_test_paths: BUILD or SOURCE expected, not '${kind}'")
    endif()
    if(path MATCHES "\\$<")
      set(relative "$<PATH:RELATIVE_PATH,${path},${top}>")
    else()
      file(RELATIVE_PATH relative ${top} ${path})
      if(path MATCHES "/$")
        string(APPEND relative "/")
      endif()
    endif()
    target_compile_definitions(${target} PRIVATE "${macro}=(::TestEnvironment::${lookup}(\"${relative}\"))")
  endwhile()
endfunction()

# lumbo_use_test_headers(<program> <layer> [<libraries>...]): the test program compiles with the
# tree's precompiled standard and GoogleTest headers (tests/CMakeLists.txt), the set whose
# floating-point options match the program's: programs that reach the exact layers (document,
# dsp) compile with theirs, and a precompiled header only serves compiles of the same options.
# Every test file sees tests/support/SourcePaths.h first (LUMBO_SOURCE_DIR and LUMBO_TEST_DATA_DIR
# name the checkout's folders at run time): the precompiled headers begin with it, and a program
# or file without them includes it ahead (lumbo_include_source_paths).
function(lumbo_use_test_headers program layer)
  if(NOT LUMBO_PRECOMPILED_TEST_HEADERS)
    target_compile_options(${program} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/SourcePaths.h)
    return()
  endif()
  set(kind plain)
  lumbo_layer_closure(${layer} reachable)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^lumbo_(.+)$" AND CMAKE_MATCH_1 IN_LIST LUMBO_LAYERS)
      lumbo_layer_closure(${CMAKE_MATCH_1} lib_reachable)
      list(APPEND reachable ${lib_reachable})
    endif()
  endforeach()
  if("dsp" IN_LIST reachable OR "document" IN_LIST reachable OR layer STREQUAL "dsp")
    set(kind exact)
  endif()
  target_precompile_headers(${program} REUSE_FROM lumbo_test_headers_${kind})
  lumbo_test_compiler_cache(${program})
endfunction()

# lumbo_include_source_paths(<sources>...): test files that compile without the precompiled
# headers (SKIP_PRECOMPILE_HEADERS) include tests/support/SourcePaths.h ahead by themselves.
function(lumbo_include_source_paths)
  if(LUMBO_PRECOMPILED_TEST_HEADERS)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -include ${CMAKE_SOURCE_DIR}/tests/support/SourcePaths.h)
  endif()
endfunction()

# lumbo_test_compiler_cache(<target>): the compiler cache serves compiles that use a precompiled
# header only when told that the header's macros and the time macros need no check of their own
# and that a header made just before the compile may be used (the cache's "sloppiness").
function(lumbo_test_compiler_cache target)
  if(CCACHE_PROGRAM)
    set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
endfunction()

# lumbo_add_tests(<layer> [LIBS <targets>...] [OWN_PROCESS <test patterns>...] [FOLDERS <folders>...])
# tests/<layer>/*Tests.cpp (and those of the FOLDERS, which mirror product folders inside the
# layer's folder, with their helpers and concurrency tests) form the program lumbo_<layer>_tests; the files named
# *ConcurrencyTests.cpp form lumbo_<layer>_concurrency_tests, labelled "concurrency" so that
# the ThreadSanitizer run can build and run only them (label <layer>_concurrency).
#
# ctest runs each program in a few processes (a shard per 50 tests, at most LUMBO_TEST_SHARDS;
# GoogleTest's own sharding deals the tests out in turn), not one process per test: starting a sanitized process costs more than
# most tests. Tests that must have a process to themselves (they crash on purpose, die, or fork
# while other tests may have threads running) are each one ctest test: the suites named
# *DeathTest and the GoogleTest patterns given as OWN_PROCESS ("Suite.*", "Suite.Test").
function(lumbo_add_tests layer)
  cmake_parse_arguments(ARG "" "" "LIBS;OWN_PROCESS;FOLDERS" ${ARGN})
  set(own_process "*DeathTest.*" ${ARG_OWN_PROCESS})
  string(REPLACE ";" ":" own_process "${own_process}")
  set(test_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND test_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  endforeach()
  set(all_tests "")
  set(concurrency_tests "")
  set(helpers "")
  foreach(dir IN LISTS test_dirs)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${dir}/*Tests.cpp)
    file(GLOB dir_concurrency_tests CONFIGURE_DEPENDS ${dir}/*ConcurrencyTests.cpp)
    file(GLOB dir_helpers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/support/*.cpp)
    list(APPEND all_tests ${dir_tests})
    list(APPEND concurrency_tests ${dir_concurrency_tests})
    list(APPEND helpers ${dir_helpers})
  endforeach()
  set(plain_tests ${all_tests})
  if(concurrency_tests)
    list(REMOVE_ITEM plain_tests ${concurrency_tests})
  endif()

  set(groups "")
  if(plain_tests AND NOT LUMBO_CONCURRENCY_TESTS_ONLY)
    list(APPEND groups tests)
  endif()
  if(concurrency_tests)
    list(APPEND groups concurrency_tests)
  endif()

  foreach(group IN LISTS groups)
    set(target lumbo_${layer}_${group})
    if(group STREQUAL "tests")
      set(sources ${plain_tests})
      set(labels "${layer}")
    else()
      set(sources ${concurrency_tests})
      # One label only (gtest_discover_tests cannot pass lists): "-L concurrency" matches it.
      set(labels "${layer}_concurrency")
    endif()
    lumbo_compile_x11_sources_alone(${sources})
    add_executable(${target} ${sources} ${helpers})
    target_compile_options(${target} PRIVATE ${LUMBO_WARNINGS} ${LUMBO_TEST_OPTIONS_LIST} ${LUMBO_TEST_OPTIMISATION})
    target_link_libraries(${target} PRIVATE lumbo_${layer} ${ARG_LIBS} lumbo_test_support GTest::gmock)
    lumbo_use_test_headers(${target} ${layer} ${ARG_LIBS})
    lumbo_link_windowing_backend(${target} ${layer})
    if(LUMBO_TEST_OPTIMISATION)
      # Once every folder added what the program links (a deferred call's arguments are read
      # when it runs, so the program's name goes in now).
      cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL lumbo_link_product_first [[${target}]])")
    endif()
    gtest_discover_tests(${target}
      TEST_FILTER "${own_process}"
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${labels}" TIMEOUT 600
      DISCOVERY_TIMEOUT 60)
    # A shard per 50 tests or so, counted from the test macros at configure time.
    set(test_count 0)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} test_lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      list(LENGTH test_lines lines)
      math(EXPR test_count "${test_count} + ${lines}")
    endforeach()
    math(EXPR shards "(${test_count} + 49) / 50")
    if(shards GREATER LUMBO_TEST_SHARDS)
      set(shards ${LUMBO_TEST_SHARDS})
    elseif(shards LESS 1)
      set(shards 1)
    endif()
    foreach(shard RANGE 1 ${shards})
      math(EXPR index "${shard} - 1")
      set(name "${target}[${shard}/${shards}]")
      add_test(NAME "${name}" COMMAND ${target} "--gtest_filter=-${own_process}")
      set_tests_properties("${name}" PROPERTIES
        LABELS "${labels}" TIMEOUT 1800
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endforeach()
endfunction()

# lumbo_add_folder_tests(<layer>): the *Tests.cpp files of the sub-folders of the layer's test
# folder (its concurrency tests aside) join lumbo_<layer>_tests, for layers whose tests live in
# folders of their own like the code they test. Nothing in a tree of concurrency tests only,
# which has no such program.
function(lumbo_add_folder_tests layer)
  if(NOT TARGET lumbo_${layer}_tests)
    return()
  endif()
  file(GLOB_RECURSE folder_tests CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*Tests.cpp)
  list(FILTER folder_tests INCLUDE REGEX "/")
  list(FILTER folder_tests EXCLUDE REGEX "ConcurrencyTests\\.cpp$")
  list(TRANSFORM folder_tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_sources(lumbo_${layer}_tests PRIVATE ${folder_tests})
endfunction()

# lumbo_add_benchmarks(<layer> [LIBS <targets>...]): bench/<layer>/*.cpp form lumbo_<layer>_bench.
function(lumbo_add_benchmarks layer)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(lumbo_${layer}_bench ${sources})
  target_compile_options(lumbo_${layer}_bench PRIVATE ${LUMBO_WARNINGS} ${LUMBO_TEST_OPTIONS_LIST})
  target_link_libraries(lumbo_${layer}_bench PRIVATE lumbo_${layer} ${ARG_LIBS} lumbo_bench_support benchmark::benchmark)
  lumbo_link_windowing_backend(lumbo_${layer}_bench ${layer})
endfunction()
