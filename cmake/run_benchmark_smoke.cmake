# Runs one benchmark executable once, as briefly as its benchmarks allow, and fails if it crashes,
# runs nothing, or any benchmark reports an error (Google Benchmark still exits with 0 then).
#   cmake -DBENCHMARK=exe [-DARGS=a|b] -P run_benchmark_smoke.cmake
# ARGS are the benchmark's own options for a short run, separated by '|'.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${BENCHMARK} --benchmark_min_time=0.001 --benchmark_format=json ${ARGS}
                OUTPUT_VARIABLE report
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${BENCHMARK} ended with ${status}:\n${errors}")
endif()
string(JSON count ERROR_VARIABLE unreadable LENGTH "${report}" benchmarks)
if(unreadable)
  message(FATAL_ERROR "${BENCHMARK}: cannot read its JSON report (${unreadable}):\n${report}")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "${BENCHMARK} ran no benchmark")
endif()
math(EXPR last "${count} - 1")
set(failed "")
foreach(index RANGE ${last})
  string(JSON name GET "${report}" benchmarks ${index} name)
  string(JSON errored ERROR_VARIABLE absent GET "${report}" benchmarks ${index} error_occurred)
  if(NOT absent AND errored)
    string(JSON why ERROR_VARIABLE absent GET "${report}" benchmarks ${index} error_message)
    string(APPEND failed "  ${name}: ${why}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${BENCHMARK}: benchmarks reported errors:\n${failed}")
endif()
message(STATUS "${BENCHMARK}: ${count} benchmarks ran")
