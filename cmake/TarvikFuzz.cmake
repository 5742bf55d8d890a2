# Fuzz targets. A target is a source defining LLVMFuzzerTestOneInput; it is built two ways:
# - in the host and asan presets, linked with the seeded driver (testing/fuzzing), and run by CTest
#   as fuzz.NAME: every file of its committed corpus, then CASES generated cases from seed 1;
# - in the fuzz preset (clang), linked with libFuzzer for coverage-guided search (scripts/fuzz),
#   listed with its corpus in fuzz_targets.txt of the build folder, and run by CTest as
#   fuzz.NAME.replay: every file of its committed corpus once.

file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
# Every fuzz target, so that scripts/fuzz builds them without the rest of the tree.
add_custom_target(fuzz_targets)

# tarvik_add_fuzz_target(NAME SOURCES src... LIBRARIES lib... CORPUS dir [CASES n] [DEPENDS target...])
function(tarvik_add_fuzz_target name)
  if(NOT TARVIK_TESTS AND NOT TARVIK_FUZZ)
    return()  # the release build is for the benchmarks
  endif()
  cmake_parse_arguments(F "" "CORPUS;CASES" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
  if(NOT F_CORPUS OR NOT IS_DIRECTORY ${F_CORPUS})
    message(FATAL_ERROR "fuzz target ${name}: CORPUS must name a folder of seed files")
  endif()
  if(NOT DEFINED F_CASES)
    set(F_CASES 2000)
  endif()
  add_executable(fuzz_${name} ${F_SOURCES})
  add_dependencies(fuzz_targets fuzz_${name})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBRARIES} tarvik_fuzz_support)
  if(F_DEPENDS)
    add_dependencies(fuzz_${name} ${F_DEPENDS})
  endif()
  if(TARVIK_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE tarvik_fuzz_driver)
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${F_CORPUS}\n")
  if(TARVIK_TESTS AND NOT TARVIK_FUZZ)
    add_test(NAME fuzz.${name} COMMAND fuzz_${name} --seed 1 --cases ${F_CASES} ${F_CORPUS}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  elseif(TARVIK_FUZZ)
    # A replayed input that breaks a promise is kept in findings/NAME/ of the build folder.
    set(findings ${CMAKE_BINARY_DIR}/findings/${name})
    file(MAKE_DIRECTORY ${findings})
    add_test(NAME fuzz.${name}.replay COMMAND fuzz_${name} -runs=0 -artifact_prefix=${findings}/ ${F_CORPUS})
    set_tests_properties(fuzz.${name}.replay PROPERTIES LABELS fuzz TIMEOUT 600)
  endif()
endfunction()
