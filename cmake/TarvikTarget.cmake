# Cortex-M3 builds of the images (TARVIK_BACKEND=target, the cortex-m3 preset, with the tool
# chain of cmake/arm-none-eabi.cmake). Each image links its own sources unchanged with the
# target's start-up and gate stubs (firmware/target) into bin/NAME.elf, with NAME.hex, NAME.map
# and NAME.size (flash, RAM and stack figures) beside it.

set(TARVIK_TARGET_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/firmware/target/board.ld)

# The start-up and the stubs are plain ISO C, as the component headers must also be.
set(CMAKE_C_STANDARD 11)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_C_EXTENSIONS OFF)

# A compiler cache restores the objects but not the call graphs that the size report reads
# (ccache knows nothing of -fcallgraph-info); the target build is a few dozen files, so it
# compiles without one.
set(CMAKE_C_COMPILER_LAUNCHER "")
set(CMAKE_CXX_COMPILER_LAUNCHER "")

# No exceptions, no run-time type information, no guarded local statics (one thread, and the
# guards would pull in the library's locking); every function and object in its own section so
# that the link drops what no image reaches. The per-function stack figures and call graphs feed
# the size report.
add_compile_options(
  -ffunction-sections -fdata-sections -g
  -fstack-usage -fcallgraph-info=su
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
  $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
  $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)

# tarvik_add_target_image(NAME SOURCES src... [LIBRARIES lib...])
function(tarvik_add_target_image name)
  cmake_parse_arguments(IMG "" "" "SOURCES;LIBRARIES" ${ARGN})
  # The image's own code as objects, so that the size report can find their call graphs.
  add_library(${name}_firmware OBJECT ${IMG_SOURCES})
  target_link_libraries(${name}_firmware PUBLIC tarvik_components ${IMG_LIBRARIES})
  add_executable(${name} $<TARGET_OBJECTS:${name}_firmware>)
  target_link_libraries(${name} PRIVATE ${IMG_LIBRARIES} tarvik_target_runtime)
  set(output_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${TARVIK_TARGET_LINKER_SCRIPT})
  # nostartfiles: startup.c is the whole start-up. Any link warning fails the build, as compile
  # warnings do.
  target_link_options(${name} PRIVATE
    -T${TARVIK_TARGET_LINKER_SCRIPT} -nostartfiles
    -Wl,--gc-sections -Wl,--fatal-warnings -Wl,-Map=${output_dir}/${name}.map)

  set(objects $<TARGET_OBJECTS:${name}_firmware> $<TARGET_OBJECTS:tarvik_target_runtime>)
  foreach(library ${IMG_LIBRARIES})
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_objects.txt CONTENT "$<JOIN:${objects},\n>\n")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O ihex $<TARGET_FILE:${name}> ${output_dir}/${name}.hex
    COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${name}> -DMAP=${output_dir}/${name}.map -DSIZE_TOOL=${CMAKE_SIZE}
            -DOBJECTS=${CMAKE_CURRENT_BINARY_DIR}/${name}_objects.txt -DREPORT=${output_dir}/${name}.size
            -P ${PROJECT_SOURCE_DIR}/cmake/TargetImageSize.cmake
    BYPRODUCTS ${output_dir}/${name}.hex ${output_dir}/${name}.size
    VERBATIM)
endfunction()
