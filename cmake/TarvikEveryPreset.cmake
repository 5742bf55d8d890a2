# The `test` preset: the whole test run as one workflow (cmake --workflow --preset test). A CMake
# workflow drives a single configure preset, so this build's only work is to configure and build
# every other preset in its own folder, and its tests run each preset's tests there. The order
# matters: the host and asan builds' isa tests run the images the cortex-m3 build makes.
# The fuzz preset is not among them: the asan build compiles the same sources with the same compiler
# and sanitizers, and its fuzz tests replay every committed corpus and then generated cases besides.

set(TARVIK_PRESETS_BUILT cortex-m3 host asan release)
# Test presets, by the configure preset they test.
set(TARVIK_PRESETS_TESTED host asan release)

set(previous "")
foreach(preset IN LISTS TARVIK_PRESETS_BUILT)
  add_custom_target(preset-${preset} ALL
    COMMAND ${CMAKE_COMMAND} -E echo "== ${preset} =="
    COMMAND ${CMAKE_COMMAND} --preset ${preset}
    COMMAND ${CMAKE_COMMAND} --build --preset ${preset}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    USES_TERMINAL VERBATIM)
  if(previous)
    add_dependencies(preset-${preset} preset-${previous})
  endif()
  set(previous ${preset})
endforeach()

# Each preset's tests take every core; one preset runs at a time.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
enable_testing()
foreach(preset IN LISTS TARVIK_PRESETS_TESTED)
  add_test(NAME ${preset}
           COMMAND ${CMAKE_CTEST_COMMAND} --preset ${preset} --parallel ${cores}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(${preset} PROPERTIES RUN_SERIAL ON TIMEOUT 3600)
endforeach()
