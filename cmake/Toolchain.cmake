# Language level, warnings, sanitizers, compiler cache and linker.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# Everything is position independent, executables too, so that one precompiled header serves all targets.
add_compile_options(-fPIC -Wall -Wextra -Wno-missing-field-initializers -Woverloaded-virtual -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports these inside its own std::string and std::optional.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
endif()

set(CORVANTA_HOST_TOOLS "" CACHE PATH "In a cross build, the native build's bin/, whose generators the build runs")
if(CMAKE_CROSSCOMPILING AND NOT EXISTS ${CORVANTA_HOST_TOOLS}/protoc-gen-wire)
  message(FATAL_ERROR "A cross build runs the generators of a native build: build that first, and set "
                      "CORVANTA_HOST_TOOLS to its bin/.")
endif()
# Exact comparisons hold on both machines only when neither fuses a multiply and an add.
add_compile_options(-ffp-contract=off)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  # GCC notes an ABI change of GCC 10 wherever a library passes a pair; nothing here mixes the two.
  add_compile_options(-Wno-psabi)
endif()

set(CORVANTA_SANITIZERS "" CACHE STRING "Value of -fsanitize=; empty for none")
if(CORVANTA_SANITIZERS)
  add_compile_options(-fsanitize=${CORVANTA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CORVANTA_SANITIZERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # As with GCC, the shared libraries and the executables share one runtime, which the libraries cannot do without.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir OUTPUT_VARIABLE runtime_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libsan -Wl,-rpath,${runtime_dir})
    # Clang 14 cannot emit the function-type checks of coroutines that carry coverage counters.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # Relative paths let every checkout share one cache; the sloppiness is what precompiled headers need. The release,
  # sanitizer, fuzzing and arm64 builds together hold more objects than ccache's default 5 GB, which would evict one
  # build's objects while compiling the next.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
      CCACHE_MAXSIZE=16G
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()

find_program(MOLD mold)
# The cross compiler looks for a linker of its own name, which mold does not install.
if(MOLD AND NOT CMAKE_CROSSCOMPILING)
  add_link_options(-fuse-ld=mold)
endif()
