# Runs an image once (or twice, with TWICE) and checks its exit status, a piece of its standard
# error, and with TWICE that both runs wrote byte-identical serial, VCD and trace outputs.
#   cmake -DIMAGE=exe -DSTATUS=n -DWORK=dir [-DARGS=a|b] [-DSTDERR_MATCHES=text] [-DTWICE=ON] -P check_run.cmake

string(REPLACE "|" ";" ARGS "${ARGS}")

function(run_once directory)
  file(REMOVE_RECURSE ${directory})
  file(MAKE_DIRECTORY ${directory})
  set(outputs)
  if(TWICE)
    set(outputs --serial-out ${directory}/serial.bin --vcd ${directory}/lines.vcd --trace)
  endif()
  execute_process(COMMAND ${IMAGE} ${ARGS} ${outputs}
                  OUTPUT_FILE ${directory}/trace.txt
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; standard error:\n${errors}")
  endif()
  if(DEFINED STDERR_MATCHES)
    string(FIND "${errors}" "${STDERR_MATCHES}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "standard error lacks '${STDERR_MATCHES}':\n${errors}")
    endif()
  endif()
endfunction()

run_once(${WORK}/first)
if(TWICE)
  run_once(${WORK}/second)
  foreach(output serial.bin lines.vcd trace.txt)
    file(SIZE ${WORK}/first/${output} size)
    if(size EQUAL 0)
      message(FATAL_ERROR "${output} is empty: nothing to compare")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first/${output} ${WORK}/second/${output}
                    RESULT_VARIABLE different)
    if(different)
      message(FATAL_ERROR "${output} differs between two runs of the same scenario")
    endif()
  endforeach()
endif()
