# Build helpers shared by every library and layer.

# This folder (the helpers' own scripts sit here).
set(VANTOR_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Per-target warnings and sanitizer flags; nothing is set globally.
function(vantor_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 and 13 report overlapping copies inside std::string's inlined
  # code that cannot happen (a known false positive of their -Wrestrict at
  # -O2 and above); the warning is off there so that real ones stand out.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # Clang reports a format that is not a literal, which the logging helpers
  # pass on purpose: their fixed texts are the format, since the output
  # stream reads line starts off the format (so no such text holds a '%').
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-format-security)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(VANTOR_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(VANTOR_LEAK_CHECK)
    # The leak checker alone: the allocator reports at the process's end what
    # was never freed, at a small cost per allocation, so the end-to-end
    # cases run under it at about their usual speed.
    target_compile_options(${target} PUBLIC -fsanitize=leak -fno-omit-frame-pointer)
    target_compile_definitions(${target} PUBLIC VANTOR_LEAK_CHECK=1)
    target_link_options(${target} PUBLIC -fsanitize=leak)
  endif()
endfunction()

# Precompiled headers: the standard headers nearly every source includes (and
# the test framework in test programs) are parsed once per target instead of
# once per source, which is most of a small source's compile time.
option(VANTOR_PCH "Precompile the common standard and test-framework headers" ON)
set(VANTOR_PCH_HEADERS
  <algorithm> <cstddef> <cstdint> <cstdio> <cstring> <functional> <map>
  <memory> <optional> <set> <sstream> <string> <unordered_map>
  <unordered_set> <utility> <vector>)
function(vantor_precompile target)
  if(NOT VANTOR_PCH)
    return()
  endif()
  set(headers)
  foreach(h IN LISTS VANTOR_PCH_HEADERS ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  vantor_pch_warnings(${target})
endfunction()

# GCC before 14 loses the system-header mark of code read back from a
# precompiled header, so its known false reports inside std::string's
# inlined copies (the same family as the -Wrestrict one above) would be
# printed for every source; they are off where the headers are precompiled.
function(vantor_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-Wno-stringop-overflow>
      $<$<COMPILE_LANGUAGE:CXX>:-Wno-stringop-overread>
      $<$<COMPILE_LANGUAGE:CXX>:-Wno-array-bounds>)
  endif()
endfunction()

# vantor_add_library(NAME DIRS dir... [EXCLUDE regex...])
# A static library made of every .cpp/.c below the given directories of the
# current source dir, except those under a tests/ folder.
function(vantor_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/tests/")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT sources)
    # A library whose packages are not written yet still links.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name}: no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  vantor_target_defaults(${name})
  vantor_precompile(${name})
endfunction()

# Test sources are mostly assertion macros and tables that run once: in the
# optimised builds they compile at VANTOR_TEST_OPT_LEVEL (default -O1, about
# half the compile time of -O3) while the libraries they test keep the
# build type's level. Empty keeps the build type's level for tests too.
set(VANTOR_TEST_OPT_LEVEL "-O1" CACHE STRING "Optimisation level of test sources in optimised builds")
function(vantor_test_optimization target)
  if(VANTOR_TEST_OPT_LEVEL)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${VANTOR_TEST_OPT_LEVEL}>)
  endif()
endfunction()

# Every test program reads the same precompiled header, made once by a small
# target compiled with the test programs' options.
function(vantor_test_precompile target)
  if(NOT VANTOR_PCH)
    return()
  endif()
  if(NOT TARGET vantor_test_pch)
    set(stub ${PROJECT_BINARY_DIR}/vantor_test_pch.cpp)
    file(WRITE ${stub} "// The precompiled header of the test programs is made with this source.\n")
    add_library(vantor_test_pch OBJECT ${stub})
    vantor_target_defaults(vantor_test_pch)
    vantor_test_optimization(vantor_test_pch)
    target_link_libraries(vantor_test_pch PRIVATE GTest::gtest)
    vantor_precompile(vantor_test_pch <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM vantor_test_pch)
  vantor_pch_warnings(${target})
endfunction()

# vantor_add_unit_tests(NAME LIBS lib... DIRS dir...)
# One GoogleTest executable from every .cpp below the given test directories;
# each of its test suites is registered with CTest as a test NAME/<suite>
# (listed from the program after each build), so the suites of every program
# run in parallel and a slow suite shows under its own name. Starting a
# process per test case would cost more than the cases themselves; a failing
# suite names its failing cases.
function(vantor_add_unit_tests name)
  if(NOT VANTOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;DIRS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  vantor_target_defaults(${name})
  vantor_test_optimization(${name})
  vantor_test_precompile(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DOUT=${suites}
            -DDATA=${CMAKE_CURRENT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/suites
            -P ${VANTOR_CMAKE_DIR}/VantorSuites.cmake
    BYPRODUCTS ${suites} VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS \"${suites}\")\n  include(\"${suites}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# vantor_add_unit_test_dirs(PREFIX LIBS lib... ROOT dir)
# One GoogleTest executable per sub-folder of ROOT (named PREFIX_<folder>_tests),
# so the tests mirror the package folders of the source tree.
function(vantor_add_unit_test_dirs prefix)
  cmake_parse_arguments(ARG "" "ROOT" "LIBS" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ROOT}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      get_filename_component(leaf ${child} NAME)
      vantor_add_unit_tests(${prefix}_${leaf}_tests LIBS ${ARG_LIBS} DIRS ${ARG_ROOT}/${leaf})
    endif()
  endforeach()
endfunction()
