# Runs an image on a scenario four times (plain, with --vcd, with --trace, with both) and fails
# if watching the run changed it: the exit status, the serial bytes, the final LCD picture and
# standard error must match the plain run's; the VCD must match between the two runs that write
# one, and the trace between the two runs that print one (pin levels show in both). Standard error
# is compared without the wall time that ends the scenario's summary line, the one figure that
# differs between two runs of the same scenario (stderr.compared holds what was compared).
#
#   cmake -DIMAGE=path/to/image -DSCENARIO=file.scn -DWORK_DIR=folder -P CompareObservedRuns.cmake
#
# WORK_DIR is emptied first and keeps every run's outputs for a look after a failure.

foreach(required IMAGE SCENARIO WORK_DIR)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "CompareObservedRuns: -D${required}=... is required")
  endif()
endforeach()
if(NOT EXISTS "${SCENARIO}")
  message(FATAL_ERROR "CompareObservedRuns: no scenario file '${SCENARIO}'")
endif()

set(runs plain vcd trace both)
set(options_plain "")
set(options_vcd --vcd run.vcd)
set(options_trace --trace)
set(options_both --vcd run.vcd --trace)

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(run IN LISTS runs)
  set(dir "${WORK_DIR}/${run}")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(
    COMMAND "${IMAGE}" --scenario "${SCENARIO}" --serial-out serial.bin --lcd-picture lcd.png ${options_${run}}
    WORKING_DIRECTORY "${dir}"
    OUTPUT_FILE "${dir}/stdout"
    ERROR_FILE "${dir}/stderr"
    RESULT_VARIABLE status_${run}
    TIMEOUT 300)
endforeach()

# The summary's " in SECONDS s" at the end of its line, and nothing else of standard error.
foreach(run IN LISTS runs)
  set(stderr_file "${WORK_DIR}/${run}/stderr")
  if(EXISTS "${stderr_file}")
    file(READ "${stderr_file}" text)
    string(REGEX REPLACE "(scenario (passed|failed): [^\n]* of virtual time in )[0-9]+\\.[0-9]+ s(\n|$)"
                         "\\1(wall time) s\\3" text "${text}")
    file(WRITE "${WORK_DIR}/${run}/stderr.compared" "${text}")
  endif()
endforeach()

set(differences "")
find_program(DIFF_PROGRAM diff)

# Appends a difference to `differences` unless both files hold the same bytes (or both are
# missing: a run that stopped before writing anything).
function(compare_outputs what first second)
  set(a "${WORK_DIR}/${first}")
  set(b "${WORK_DIR}/${second}")
  if(NOT EXISTS "${a}" AND NOT EXISTS "${b}")
    return()
  endif()
  set(detail "")
  if(NOT EXISTS "${a}" OR NOT EXISTS "${b}")
    set(detail "only one of the two runs wrote it")
  else()
    # Hashed in this process: a comparison program per file would cost more than the runs.
    file(SHA256 "${a}" hash_a)
    file(SHA256 "${b}" hash_b)
    if(hash_a STREQUAL hash_b)
      return()
    endif()
    file(SIZE "${a}" size_a)
    file(SIZE "${b}" size_b)
    set(detail "${size_a} bytes against ${size_b} bytes")
    if(DIFF_PROGRAM)
      execute_process(COMMAND "${DIFF_PROGRAM}" --text "${a}" "${b}" OUTPUT_VARIABLE diff_text ERROR_QUIET)
      string(LENGTH "${diff_text}" diff_length)
      if(diff_length GREATER 1500)
        string(SUBSTRING "${diff_text}" 0 1500 diff_text)
        string(APPEND diff_text "...\n")
      endif()
      string(APPEND detail "; diff:\n${diff_text}")
    endif()
  endif()
  set(differences "${differences}\n- ${what}: ${first} differs from ${second}: ${detail}" PARENT_SCOPE)
endfunction()

foreach(run vcd trace both)
  if(NOT "${status_${run}}" STREQUAL "${status_plain}")
    string(APPEND differences "\n- exit status: ${status_${run}} with the ${run} run, ${status_plain} with the plain run")
  endif()
  compare_outputs("serial bytes" plain/serial.bin ${run}/serial.bin)
  compare_outputs("LCD picture" plain/lcd.png ${run}/lcd.png)
  compare_outputs("standard error" plain/stderr.compared ${run}/stderr.compared)
endforeach()
compare_outputs("standard output (no trace asked)" plain/stdout vcd/stdout)
compare_outputs("VCD" vcd/run.vcd both/run.vcd)
compare_outputs("trace" trace/stdout both/stdout)

# A run that passed wrote every output asked for; a comparison of two missing files proves nothing.
if("${status_plain}" STREQUAL "0")
  foreach(output plain/serial.bin plain/lcd.png vcd/run.vcd both/run.vcd trace/stdout both/stdout)
    if(NOT EXISTS "${WORK_DIR}/${output}")
      string(APPEND differences "\n- ${output} was not written")
    else()
      file(SIZE "${WORK_DIR}/${output}" size)
      if(output MATCHES "(vcd|stdout)$" AND size EQUAL 0)
        string(APPEND differences "\n- ${output} is empty")
      endif()
    endif()
  endforeach()
endif()

if(NOT differences STREQUAL "")
  # NOTICE prints the differences as they are; an error message would rewrap the diffs.
  message(NOTICE "Watching the run of ${SCENARIO} changed it (outputs in ${WORK_DIR}):${differences}")
  message(FATAL_ERROR "the runs with --vcd or --trace differ from the plain run")
endif()
message(STATUS "${SCENARIO}: the same run plain, with --vcd, with --trace and with both (exit status ${status_plain})")
