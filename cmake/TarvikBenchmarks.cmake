# Benchmarks, built with Google Benchmark. So that none can rot unseen, each one is also a CTest
# (label `benchmark`) that runs it once, briefly, and fails if it crashes or a benchmark reports an
# error; the figures of such a short run mean nothing.

# tarvik_add_benchmark(NAME SOURCES src... LIBRARIES lib... [QUICK_ARGS arg...])
# QUICK_ARGS are the benchmark's own options that shorten the quick run, for benchmarks whose
# length Google Benchmark's --benchmark_min_time does not set.
function(tarvik_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBRARIES;QUICK_ARGS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBRARIES} benchmark::benchmark)
  string(REPLACE ";" "|" quick "${B_QUICK_ARGS}")
  add_test(NAME benchmark.${name}
           COMMAND ${CMAKE_COMMAND} -DBENCHMARK=$<TARGET_FILE:${name}> "-DARGS=${quick}"
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_benchmark_smoke.cmake)
  set_tests_properties(benchmark.${name} PROPERTIES LABELS benchmark TIMEOUT 300)
endfunction()
