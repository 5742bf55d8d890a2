# The host-side presets compile through Debian's ccache when it is installed: a second clean build
# of the same sources (a fresh clone, a preset folder removed) then mostly reads objects from the
# cache. (The cortex-m3 preset turns it off again: its size report reads files ccache does not keep.)
#
# The test targets share one precompiled header (testing/support); ccache caches the compiles that
# use it only when told that a header generated during the build, and the time macros it may hold,
# do not change the result. base_dir makes paths inside the tree relative in what ccache hashes, so
# that a clone at another path hits the optimised (no debug information) objects too.
# TARVIK_COMPILER_CACHE=OFF builds without it.
option(TARVIK_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(NOT TARVIK_COMPILER_CACHE)
  return()
endif()
find_program(TARVIK_CCACHE ccache)
find_program(TARVIK_ENV env)
if(NOT TARVIK_CCACHE OR NOT TARVIK_ENV)
  return()
endif()
# A cache folder that cannot be written would fail every compile: build without the cache then.
execute_process(COMMAND ${TARVIK_CCACHE} --get-config cache_dir OUTPUT_VARIABLE tarvik_ccache_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE tarvik_ccache_status ERROR_QUIET)
if(tarvik_ccache_status EQUAL 0 AND NOT tarvik_ccache_dir STREQUAL "")
  execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${tarvik_ccache_dir}"
                  RESULT_VARIABLE tarvik_ccache_status ERROR_QUIET)
endif()
if(tarvik_ccache_status EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} -E touch "${tarvik_ccache_dir}/.tarvik-write-probe"
                  RESULT_VARIABLE tarvik_ccache_status ERROR_QUIET)
  file(REMOVE "${tarvik_ccache_dir}/.tarvik-write-probe")
endif()
if(NOT tarvik_ccache_status EQUAL 0)
  message(STATUS "ccache cannot write its cache (${tarvik_ccache_dir}): building without it")
  return()
endif()
set(tarvik_ccache_launcher
    ${TARVIK_ENV} "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" ${TARVIK_CCACHE})
# Clang writes the headers' time stamps into a precompiled header: a fresh checkout's would then
# differ from the cached one, and so would the hash of every compile that uses it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
set(CMAKE_C_COMPILER_LAUNCHER ${tarvik_ccache_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${tarvik_ccache_launcher})
unset(tarvik_ccache_launcher)
