# Runs tarvik-sim once and compares what it wrote with golden files, byte for byte.
# -DSIM=program -DARGS=a|b|c (the arguments, separated by |) -DWORKDIR=dir -DEXPECT_EXIT=n
# -DOUT=file -DGOLDEN_OUT=file      the --out file
# -DGOLDEN_STDOUT=file -DGOLDEN_STDERR=file  standard output and error
# -DSAVED=file -DGOLDEN_SAVED=file  a file written by --save
# -DSTDERR_REGEX=re                 what standard error must contain
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" ARGS "${ARGS}")
# Emptied first, so that a file left by an earlier run cannot stand in for one this run did not write.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${SIM} ${ARGS} WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status OUTPUT_FILE ${WORKDIR}/stdout ERROR_FILE ${WORKDIR}/stderr)
if(NOT status EQUAL EXPECT_EXIT)
  file(READ ${WORKDIR}/stderr errors)
  message(FATAL_ERROR "tarvik-sim exited with ${status}, expected ${EXPECT_EXIT}:\n${errors}")
endif()
if(DEFINED STDERR_REGEX)
  file(READ ${WORKDIR}/stderr errors)
  if(NOT errors MATCHES "${STDERR_REGEX}")
    message(FATAL_ERROR "standard error does not match '${STDERR_REGEX}':\n${errors}")
  endif()
endif()
foreach(pair "OUT;GOLDEN_OUT" "${WORKDIR}/stdout;GOLDEN_STDOUT" "${WORKDIR}/stderr;GOLDEN_STDERR" "SAVED;GOLDEN_SAVED")
  list(GET pair 0 produced)
  list(GET pair 1 golden)
  if(NOT DEFINED ${golden})
    continue()
  endif()
  if(DEFINED ${produced})
    set(produced ${${produced}})
  endif()
  if(NOT IS_ABSOLUTE ${produced})
    set(produced ${WORKDIR}/${produced})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${produced} ${${golden}} RESULT_VARIABLE differs)
  if(differs)
    execute_process(COMMAND diff -u ${${golden}} ${produced} OUTPUT_VARIABLE shown)
    message(FATAL_ERROR "${produced} differs from ${${golden}}:\n${shown}")
  endif()
endforeach()
