# Third-party packages and the functions with which every folder declares its target.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(FMT REQUIRED IMPORTED_TARGET fmt)
pkg_check_modules(PROTOBUF_LITE REQUIRED IMPORTED_TARGET GLOBAL protobuf-lite)
find_program(PROTOC protoc REQUIRED)

# Includes are written from the repository root ("engine/scene/Node.h") or from src/ ("core/Types.h").
add_library(corvanta_common INTERFACE)
target_include_directories(corvanta_common INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanta_common INTERFACE glm::glm PkgConfig::FMT Threads::Threads)

# Stands for every header that the build generates.
add_custom_target(generated_headers)

function(corvanta_precompile name)
  set(source ${PROJECT_BINARY_DIR}/generated/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE corvanta_common)
  target_precompile_headers(${name} PRIVATE
    <algorithm> <array> <atomic> <chrono> <cmath> <coroutine> <cstring> <filesystem> <functional> <map> <memory>
    <mutex> <optional> <span> <string> <unordered_map> <vector>
    <fmt/format.h> <glm/glm.hpp> <glm/gtc/quaternion.hpp> ${ARGN})
endfunction()
corvanta_precompile(corvanta_pch)

# Gives `target` the .cpp files of the current folder and of those subfolders that have no target of their own.
function(corvanta_add_sources target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  file(GLOB_RECURSE lists */CMakeLists.txt)
  list(REMOVE_ITEM lists ${CMAKE_CURRENT_LIST_FILE})
  foreach(list IN LISTS lists)
    get_filename_component(folder ${list} DIRECTORY)
    file(GLOB_RECURSE foreign ${folder}/*.cpp)
    list(REMOVE_ITEM sources ${foreign})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  target_sources(${target} PRIVATE ${sources})
endfunction()

# Adds each direct subfolder that has a CMakeLists.txt.
function(corvanta_add_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(folder ${list} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# corvanta_library(name [libraries...]): a static library of the current folder's sources, main.cpp excepted.
function(corvanta_library name)
  # The empty source keeps a folder that has only headers valid.
  add_library(${name} STATIC ${PROJECT_BINARY_DIR}/generated/corvanta_pch.cpp)
  corvanta_add_sources(${name})
  target_link_libraries(${name} PUBLIC corvanta_common ${ARGN})
  target_precompile_headers(${name} REUSE_FROM corvanta_pch)
endfunction()

# corvanta_link_whole(target libraries...): puts every object of the named static libraries into `target`, used or
# not, and links the libraries after them for what they need of each other and outside. Each object is linked once,
# however the libraries depend on each other, which whole-archive flags on repeated archives cannot promise.
function(corvanta_link_whole target)
  foreach(library ${ARGN})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# corvanta_module_library(name [libraries...]): a library of the avatar module, over the engine and tessil, with the
# module's include folders and generated headers.
function(corvanta_module_library name)
  corvanta_library(${name} engine tessil nlohmann_json::nlohmann_json ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  add_dependencies(${name} generated_headers)
endfunction()

# corvanta_tests(name [SUPPORT fixtures] [libraries...]): the current folder's tests as one executable, <name>-tests.
# The fixtures are test_support, with the whole module, unless SUPPORT names others.
function(corvanta_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUPPORT" "")
  if(NOT arg_SUPPORT)
    set(arg_SUPPORT test_support)
  endif()
  add_executable(${name}-tests)
  corvanta_add_sources(${name}-tests)
  target_link_libraries(${name}-tests PRIVATE ${arg_SUPPORT} GTest::gmock_main ${arg_UNPARSED_ARGUMENTS})
  target_precompile_headers(${name}-tests REUSE_FROM corvanta_test_pch)
  # An emulated program cannot start itself again, so death tests fork without starting anew.
  set(environment)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(environment ENVIRONMENT GTEST_DEATH_TEST_STYLE=fast)
  endif()
  # Listed twice: the suites that draw, labelled GL, and the others.
  gtest_discover_tests(${name}-tests TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_FILTER "${CORVANTA_GL_FILTER}" PROPERTIES LABELS GL ${environment})
  gtest_discover_tests(${name}-tests TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_FILTER "-${CORVANTA_GL_FILTER}" PROPERTIES ${environment})
endfunction()

# corvanta_start_first(tests...): the named tests of the current folder, which take minutes under a sanitizer or the
# emulator, start before the others, so that the others run beside them and not after them. ctest would go by how long
# each test took the last time, which a fresh build does not know. A name that the build lacks is passed over. Call it
# after the folder's corvanta_tests, whose listing of the tests it follows.
function(corvanta_start_first)
  list(JOIN ARGN " " names)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/start-first.cmake)
  file(WRITE ${file} "set_tests_properties(${names} PROPERTIES COST 1000)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# corvanta_stock_messages(target package schemas...): gives `target` the classes that stock protoc makes of the named
# files of src/net/schema, lite ones, under `package` in place of the schema's own. The bytes are the schema's, but
# the C++ names differ from those of the module's classes, so that no program can mix the two. The headers are
# included by their file names, such as "ECDef.pb.h".
function(corvanta_stock_messages target package)
  set(output ${PROJECT_BINARY_DIR}/generated/${package})
  set(copies)
  set(generated)
  foreach(schema ${ARGN})
    set(source ${PROJECT_SOURCE_DIR}/src/net/schema/${schema}.proto)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REPLACE "com.corvantad.qn" "${package}" renamed "${text}")
    if(renamed STREQUAL text)
      message(FATAL_ERROR "${schema}.proto no longer names the package com.corvantad.qn")
    endif()
    file(CONFIGURE OUTPUT ${output}/${schema}.proto CONTENT "${renamed}" @ONLY)
    list(APPEND copies ${output}/${schema}.proto)
    list(APPEND generated ${output}/${schema}.pb.h ${output}/${schema}.pb.cc)
  endforeach()
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${PROTOC} --proto_path=${output} --cpp_out=${output} ${copies}
    DEPENDS ${copies}
    COMMENT "Generating the ${package} messages")
  add_custom_target(${target}_messages DEPENDS ${generated})
  add_dependencies(generated_headers ${target}_messages)
  add_dependencies(${target} ${target}_messages)
  list(FILTER generated INCLUDE REGEX "\\.cc$")
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} SYSTEM PUBLIC ${output})
  target_link_libraries(${target} PUBLIC PkgConfig::PROTOBUF_LITE)
endfunction()
