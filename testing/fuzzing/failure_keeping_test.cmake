# The seeded driver on a target that fails: the failing case's input is kept in the working folder,
# the printed replay commands fail again on it, and a passing corpus alone passes.
# -DDRIVER=path -DWORKDIR=folder
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/corpus)
file(WRITE ${WORKDIR}/corpus/short "abc")

execute_process(COMMAND ${DRIVER} --cases 0 ${WORKDIR}/corpus WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "1 corpus files replayed")
  message(FATAL_ERROR "a passing corpus should pass: ${status}\n${out}${err}")
endif()

execute_process(COMMAND ${DRIVER} --seed 1 --cases 200 ${WORKDIR}/corpus WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "broken promise" OR NOT err MATCHES "generated case ([0-9]+) of seed 1 failed")
  message(FATAL_ERROR "a generated case longer than three bytes should fail and be named: ${status}\n${err}")
endif()
set(case ${CMAKE_MATCH_1})
file(GLOB kept ${WORKDIR}/fuzz-failure-*-seed1-case${case})
list(LENGTH kept count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the input of case ${case} was not kept in ${WORKDIR}")
endif()
file(SIZE ${kept} size)
if(size LESS_EQUAL 3)
  message(FATAL_ERROR "the kept input holds ${size} bytes, not the failing case")
endif()

execute_process(COMMAND ${DRIVER} --seed 1 --only ${case} ${WORKDIR}/corpus WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "generated case ${case} of seed 1 failed")
  message(FATAL_ERROR "--only ${case} should replay the failure: ${status}\n${err}")
endif()
execute_process(COMMAND ${DRIVER} --cases 0 ${kept} WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "the corpus file .* failed")
  message(FATAL_ERROR "the kept file should fail again as a corpus file: ${status}\n${err}")
endif()
