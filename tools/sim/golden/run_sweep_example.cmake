# The README's sweep example, run as the README runs it from the top of the tree: two synthetic
# days generated into out/, the tunings swept over them, and the summary compared with its golden
# file byte for byte. Then the same sweep in three shards, whose summaries, concatenated with
# the header kept first and the rows sorted by job, must give the same file.
# -DSIM=program -DPYTHON=interpreter -DGENERATOR=synthetic_day.py -DTUNINGS=file -DGOLDEN=file -DWORKDIR=dir
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/out)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${errors}")
  endif()
endfunction()

run(${PYTHON} ${GENERATOR} OUTPUT_FILE ${WORKDIR}/out/day.csv)
run(${PYTHON} ${GENERATOR} --leak 20 OUTPUT_FILE ${WORKDIR}/out/day-leak.csv)
set(sweep ${SIM} tarvik_complet_IHM --sweep ${TUNINGS} --in out/day.csv --in out/day-leak.csv)
run(${sweep} --summary out/tunings.csv)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/out/tunings.csv ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${GOLDEN} ${WORKDIR}/out/tunings.csv OUTPUT_VARIABLE shown)
  message(FATAL_ERROR "the sweep's summary differs from ${GOLDEN}:\n${shown}")
endif()

foreach(shard 0 1 2)
  run(${sweep} --shard ${shard}/3 -j 1 --summary out/tunings-${shard}.csv)
endforeach()
# The README's way of joining them (a function call would split this text at its semicolons).
execute_process(COMMAND sh -c "cat out/tunings-0.csv out/tunings-1.csv out/tunings-2.csv | { IFS= read -r header; echo \"$header\"; sort -t, -k1,1n; } > out/joined.csv"
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "joining the shards' summaries exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/out/joined.csv ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${GOLDEN} ${WORKDIR}/out/joined.csv OUTPUT_VARIABLE shown)
  message(FATAL_ERROR "the three shards, joined, differ from ${GOLDEN}:\n${shown}")
endif()
