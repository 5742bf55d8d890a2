# Build helpers shared by the firmware images and the tests.

# tarvik_compile_as_image_firmware(TARGET)
# On the host, the target's sources are an image's firmware (the image's own, or a module that images
# share): every function entry charges processor time, so that loops which never call a component
# still let virtual time run out; and the compiler describes their variables in full, whatever the
# preset's debug level (asan's -g1 has line tables only, release none), since the runner finds the
# image's variables in its executable's debug information. Debug information leaves the code as it
# is. The folders of the sources are where the runner looks (tarvik_runner's
# TARVIK_IMAGE_FIRMWARE_FOLDERS, read by firmware/board/runner/host_image_variables.cpp).
# Nothing on the target, whose build describes every source already.
function(tarvik_compile_as_image_firmware target)
  if(NOT TARVIK_BACKEND STREQUAL "host")
    return()
  endif()
  target_compile_options(${target} PRIVATE -finstrument-functions -g)
  get_target_property(sources ${target} SOURCES)
  get_target_property(defined_in ${target} SOURCE_DIR)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${defined_in} NORMALIZE)
    cmake_path(GET source PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_property(TARGET tarvik_runner APPEND PROPERTY TARVIK_IMAGE_FIRMWARE_FOLDERS ${folder})
  endforeach()
endfunction()

# tarvik_add_image(NAME SOURCES src... [LIBRARIES lib...])
# An image's sources are compiled unchanged; on the host as image firmware (above), with their
# `main` renamed so that the runner owns the process entry.
# On the target (TARVIK_BACKEND=target) the image is built by tarvik_add_target_image
# (cmake/TarvikTarget.cmake) instead: sources unchanged, no renaming, no instrumentation.
function(tarvik_add_image name)
  if(TARVIK_BACKEND STREQUAL "target")
    tarvik_add_target_image(${name} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(IMG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name}_firmware OBJECT ${IMG_SOURCES})
  target_link_libraries(${name}_firmware PUBLIC tarvik_components ${IMG_LIBRARIES})
  target_compile_definitions(${name}_firmware PRIVATE main=tarvik_image_main)
  tarvik_compile_as_image_firmware(${name}_firmware)
  # No sources of its own: the firmware's objects, linked with the runner's entry.
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${name}_firmware ${IMG_LIBRARIES} tarvik_runner_main)
  if(TARVIK_BACKEND STREQUAL "host")
    # The component layer's implementation chosen at build time: the virtual board's.
    target_link_libraries(${name} PRIVATE tarvik_board_backend)
  endif()
  if(TARGET variables_device_test)
    # Which compares the image's variables with those of its ELF.
    add_dependencies(variables_device_test ${name})
  endif()
  if(TARVIK_BENCHMARKS)
    # Every image gets its speed benchmark: one virtual hour with SW1 held and one released; its
    # quick run lasts ten virtual seconds.
    tarvik_add_benchmark(bench_${name}
      SOURCES ${CMAKE_SOURCE_DIR}/firmware/board/bench/image_speed_bench.cpp
      LIBRARIES ${name}_firmware ${IMG_LIBRARIES} tarvik_runner tarvik_board_backend tarvik_bench_support
      QUICK_ARGS --virtual-time=10s)
    if(TARGET bench_tarvik_board)
      # The same image built for the board, on tarvik-board.
      set_property(TARGET bench_tarvik_board APPEND PROPERTY TARVIK_IMAGES ${name})
    endif()
  endif()
endfunction()

# tarvik_use_test_framework_headers(TARGET)
# GoogleTest and GoogleMock's headers take about half of a small test file's compile time: every test
# target shares one precompiled copy of them (testing/support).
# Every test target calls it, which also compiles the test's code as the shared header was.
function(tarvik_use_test_framework_headers target)
  target_precompile_headers(${target} REUSE_FROM tarvik_test_framework_headers)
  tarvik_sanitized_build_unoptimised_target(${target})
endfunction()

# tarvik_add_gtest(NAME SOURCES src... LIBRARIES lib...)
# Every test links the shared test support (testing/support): scratch folders, seeded random numbers.
function(tarvik_add_gtest name)
  if(NOT TARVIK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} tarvik_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  tarvik_use_test_framework_headers(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()

# tarvik_add_scenario_tests(IMAGE scenario...)
# Each scenario file is a test: the image must run it to the end with every expectation held. A
# failing run leaves its trace and VCD in build/<preset>/artefacts/<test name>/.
# Each also gets IMAGE.STEM.observed: the same run with --vcd, --trace and both must end the same
# way and give the same serial bytes, LCD and messages as without them; and, where tarvik-board is
# built, IMAGE.STEM.isa (label isa): the scenario on the image's ELF from the cortex-m3 preset
# (TARVIK_TARGET_BIN_DIR), which must be built first.
#
# A scenario pinned to an instant of the host build's timing (a fault injected at the very
# nanosecond a byte is answered) is listed after HOST_TIMED: it runs on the host build only, and
# its twin for the instruction-level timing is listed after ISA_TIMED.
function(tarvik_add_scenario_tests image)
  if(NOT TARVIK_TESTS)
    return()
  endif()
  cmake_parse_arguments(S "" "" "HOST_TIMED;ISA_TIMED" ${ARGN})
  foreach(scenario ${S_UNPARSED_ARGUMENTS} ${S_HOST_TIMED})
    get_filename_component(stem ${scenario} NAME_WE)
    cmake_path(ABSOLUTE_PATH scenario NORMALIZE)
    add_test(NAME ${image}.${stem}
             COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:${image}> -DSCENARIO=${scenario}
                     -DARTEFACTS=${CMAKE_BINARY_DIR}/artefacts/${image}.${stem}
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_scenario_test.cmake)
    set_tests_properties(${image}.${stem} PROPERTIES LABELS scenario TIMEOUT 300)
    add_test(NAME ${image}.${stem}.observed
             COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:${image}> -DSCENARIO=${scenario}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/observed/${stem}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CompareObservedRuns.cmake)
    set_tests_properties(${image}.${stem}.observed PROPERTIES LABELS "scenario;observed" TIMEOUT 900)
  endforeach()
  if(NOT TARGET tarvik-board)
    return()
  endif()
  # The same scenarios on the image built for the board, run instruction by instruction.
  foreach(scenario ${S_UNPARSED_ARGUMENTS} ${S_ISA_TIMED})
    get_filename_component(stem ${scenario} NAME_WE)
    cmake_path(ABSOLUTE_PATH scenario NORMALIZE)
    add_test(NAME ${image}.${stem}.isa
             COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:tarvik-board> -DELF=${TARVIK_TARGET_BIN_DIR}/${image}.elf
                     -DSCENARIO=${scenario} -DARTEFACTS=${CMAKE_BINARY_DIR}/artefacts/${image}.${stem}.isa
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_scenario_test.cmake)
    set_tests_properties(${image}.${stem}.isa PROPERTIES LABELS isa TIMEOUT 300)
  endforeach()
endfunction()
