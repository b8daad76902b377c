# Small helpers so each library folder needs only one line.
#
# kyr_library(NAME DIR [DEPS ...])
#   A static library of every .cpp directly in DIR (src/ relative), linked to DEPS.
#   A tests/ folder below DIR, when it has .cpp files, becomes the test program NAME_tests.
function(kyr_library name dir)
  cmake_parse_arguments(K "" "" "DEPS;TESTDEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${K_DEPS})
  endif()
  if(KYR_BUILD_TESTS)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/tests/*.cpp)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE ${name} ${K_TESTDEPS} kyr_test_main)
      kyr_test_program(${name}_tests)
      gtest_discover_tests(${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# kyr_tool(NAME DIR [DEPS ...]): an executable of every .cpp in tools/DIR.
function(kyr_tool name dir)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(${name} PRIVATE ${K_DEPS})
endfunction()

# kyr_demo(NAME [DEPS ...]): a demo program of every .cpp in demos/NAME. A
#   tests/ folder below it, when it has .cpp files, becomes the test program
#   NAME_tests, which runs the demo for its pictures.
function(kyr_demo name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demos/${name}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/demos)
  target_link_libraries(${name} PRIVATE ${K_DEPS})
  if(KYR_BUILD_TESTS)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demos/${name}/tests/*.cpp)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE kyr_test_main)
      kyr_test_program(${name}_tests)
      add_dependencies(${name}_tests ${name})
      gtest_discover_tests(${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# kyr_test_program(TARGET): how every test program is compiled. Its files are
#   compiled together in batches (a unity build: the test framework's headers
#   and templates are compiled once a batch, not once a file), over the test
#   framework's precompiled headers, which kyr_test_main makes once for all.
#   Test programs are built only in test trees, so every build of a test file
#   is a unity build. A test file that cannot share a batch is marked with
#   SKIP_UNITY_BUILD_INCLUSION beside its program.
function(kyr_test_program target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  target_precompile_headers(${target} REUSE_FROM kyr_test_main)
endfunction()

# kyr_add_child_folders(): every folder below the current one with a
# CMakeLists.txt of its own becomes part of the build.
macro(kyr_add_child_folders)
  file(GLOB _kyr_children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_kyr_child ${_kyr_children})
    if(IS_DIRECTORY ${_kyr_child} AND EXISTS ${_kyr_child}/CMakeLists.txt)
      add_subdirectory(${_kyr_child})
    endif()
  endforeach()
endmacro()
