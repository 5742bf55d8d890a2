# The asan preset optimises a little (-O1) so that the code the tests run goes about twice as fast
# under the sanitizers. Two kinds of source gain nothing from it and compile two to three times
# faster without it, being compiled with the sanitizers' checks either way: the tests' own code, and
# the sources that are mostly CLI11's or nlohmann's templates (a command line or a JSON file, read
# once per run). They are compiled at -O0 there. The fuzz preset keeps its optimisation: a fuzzer's
# speed is its reach.

function(tarvik_sanitized_build_unoptimised_target target)
  if(TARVIK_SANITIZE AND NOT TARVIK_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# tarvik_sanitized_build_unoptimised_sources(source...): sources of the calling folder's targets.
function(tarvik_sanitized_build_unoptimised_sources)
  if(TARVIK_SANITIZE AND NOT TARVIK_FUZZ)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -O0)
  endif()
endfunction()
