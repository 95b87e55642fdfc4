# Fuzz targets of the parsers that read outside input (fuzz/<target>/).
#
# Each target is one .cpp with LLVMFuzzerTestOneInput and a seed corpus
# (fuzz/<target>/corpus/, and fuzz/<target>/regressions/ for inputs that once
# broke a parser). It is built one of two ways:
# - KV_FUZZ=ON (what `make fuzz` configures in build-fuzz/, with clang): a
#   libFuzzer program fuzz-<target>. The tree's libraries are instrumented for
#   coverage (fuzzer-no-link) and AddressSanitizer, -O1 -g;
# - otherwise, in a test build: a replay program fuzz-replay-<target> that
#   feeds every file of the corpus and regressions once, registered with
#   CTest, so the normal sanitizers see every input on each `make test`.
option(KV_FUZZ "Build the libFuzzer programs of fuzz/ (clang only; make fuzz)" OFF)

if(KV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KV_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  # Optimised enough to run many inputs a second, with symbols for reports.
  set(CMAKE_C_FLAGS_FUZZ "-O1 -g")
  set(CMAKE_CXX_FLAGS_FUZZ "-O1 -g")
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

# kv_fuzz_target(NAME LIBS ... [SEEDS dir DEPENDS target]): fuzz/NAME/NAME.cpp
# against the tree's LIBS. SEEDS: a folder of seeds the build makes (target
# DEPENDS), read beside the corpus by the replay and by fuzz/run.sh (which
# finds it as <build>/fuzz-seeds/NAME).
function(kv_fuzz_target name)
  cmake_parse_arguments(A "" "SEEDS;DEPENDS" "LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  if(KV_FUZZ)
    add_executable(fuzz-${name} ${dir}/${name}.cpp)
    target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
    kv_link(fuzz-${name} ${A_LIBS})
    set_target_properties(fuzz-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    add_dependencies(fuzz-targets fuzz-${name})
    if(A_DEPENDS)
      add_dependencies(fuzz-${name} ${A_DEPENDS})
    endif()
  elseif(KV_BUILD_TESTS)
    # The replaying main() is the same for every target: compiled once.
    if(NOT TARGET KVFuzzReplay)
      add_library(KVFuzzReplay OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/FuzzReplay.cpp)
    endif()
    add_executable(fuzz-replay-${name} ${dir}/${name}.cpp $<TARGET_OBJECTS:KVFuzzReplay>)
    kv_link(fuzz-replay-${name} ${A_LIBS})
    if(A_DEPENDS)
      add_dependencies(fuzz-replay-${name} ${A_DEPENDS})
    endif()
    add_test(NAME fuzz.${name}.corpus COMMAND fuzz-replay-${name} ${dir}/corpus ${dir}/regressions ${A_SEEDS})
  endif()
endfunction()
