# Runs one scenario test: the image on its scenario, with the trace and the VCD recorded. A passing
# run leaves nothing behind; a failing one keeps what it recorded in ARTEFACTS and says where.
#   cmake -DIMAGE=exe -DSCENARIO=file -DARTEFACTS=dir -P run_scenario_test.cmake
# The image runs in ARTEFACTS, so that files a scenario writes by a relative name land there too.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${ARTEFACTS})
file(MAKE_DIRECTORY ${ARTEFACTS})
execute_process(COMMAND ${IMAGE} --scenario ${SCENARIO} --trace --vcd ${ARTEFACTS}/lines.vcd
                WORKING_DIRECTORY ${ARTEFACTS}
                OUTPUT_FILE ${ARTEFACTS}/trace.txt
                ERROR_FILE ${ARTEFACTS}/stderr.txt
                RESULT_VARIABLE status)
if(status STREQUAL "0")
  file(REMOVE_RECURSE ${ARTEFACTS})
  return()
endif()

file(READ ${ARTEFACTS}/stderr.txt errors)
# NOTICE, not the error text, so that the folder's path stays whole on one line.
message(NOTICE "${errors}The failing run's trace, VCD and standard error are kept in:\n  ${ARTEFACTS}/trace.txt\n"
               "  ${ARTEFACTS}/lines.vcd\n  ${ARTEFACTS}/stderr.txt")
message(FATAL_ERROR "${SCENARIO}: exit status ${status}")
