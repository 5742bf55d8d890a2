# Every preset compiles through Debian's ccache when it is installed: a second clean build of the
# same sources (a fresh clone, a preset folder removed) then mostly reads objects from the cache.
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
