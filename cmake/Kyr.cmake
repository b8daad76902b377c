# Small helpers so each library folder needs only one line.
#
# kyr_library(NAME DIR [SUBDIRS ...] [EXCLUDE ...] [DEPS ...] [TESTDEPS ...])
#   A static library of every .cpp directly in DIR (src/ relative) and in its
#   SUBDIRS (relative to DIR), less the files named in EXCLUDE, linked to DEPS.
#   A tests/ folder below DIR, when it has .cpp files, becomes the test program
#   NAME_tests (linked to NAME, TESTDEPS and the test main).
function(kyr_library name dir)
  cmake_parse_arguments(K "" "" "DEPS;TESTDEPS;SUBDIRS;EXCLUDE" ${ARGN})
  get_filename_component(folder ${dir} NAME)
  if(NOT name STREQUAL folder)
    message(FATAL_ERROR "kyr_library(${name} ${dir}): a library is named after its folder (${folder})")
  endif()
  set(globs ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
  foreach(sub ${K_SUBDIRS})
    list(APPEND globs ${PROJECT_SOURCE_DIR}/src/${dir}/${sub}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/${sub}/*.c)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  foreach(ex ${K_EXCLUDE})
    list(REMOVE_ITEM srcs ${PROJECT_SOURCE_DIR}/src/${dir}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${K_DEPS})
  endif()
  # The folders whose headers belong to the library (for the include rule).
  set(folders src/${dir})
  foreach(sub ${K_SUBDIRS})
    list(APPEND folders src/${dir}/${sub})
  endforeach()
  set_property(TARGET ${name} PROPERTY KYR_FOLDERS ${folders})
  if(KYR_BUILD_TESTS)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/tests/*.cpp)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE ${name} ${K_TESTDEPS} support)
      set_property(TARGET ${name}_tests PROPERTY KYR_FOLDERS src/${dir}/tests)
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
      target_link_libraries(${name}_tests PRIVATE support)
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
#   framework's precompiled headers, which support makes once for all.
#   Test programs are built only in test trees, so every build of a test file
#   is a unity build. A test file that cannot share a batch is marked with
#   SKIP_UNITY_BUILD_INCLUSION beside its program.
function(kyr_test_program target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  target_precompile_headers(${target} REUSE_FROM support)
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

# Every target made in a folder and the folders below it.
function(_kyr_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    _kyr_collect_targets(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# kyr_write_target_map(FILE): writes, when the build is generated, one line
# per target of the project, as the include rule's check reads them:
#   target <name> | folders <f>;... | sources <s>;... | deps <d>;...
# folders: the library's folders (kyr_library), else empty (the check takes
# the folders of its sources); sources: absolute paths; deps: the targets and
# other items it links, as declared (the check keeps the targets).
function(kyr_write_target_map file)
  _kyr_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    set(srcdir "$<TARGET_PROPERTY:${t},SOURCE_DIR>")
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(deps "$<TARGET_PROPERTY:${t},INTERFACE_LINK_LIBRARIES>")
    else()
      set(deps "$<TARGET_PROPERTY:${t},LINK_LIBRARIES>")
    endif()
    string(APPEND lines
      "target ${t} | folders $<TARGET_PROPERTY:${t},KYR_FOLDERS> | srcdir ${srcdir}"
      " | sources $<TARGET_PROPERTY:${t},SOURCES> | deps ${deps}\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${lines}")
endfunction()
