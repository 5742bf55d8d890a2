# The targets as scripts/check-folder-graph reads them: for each target of the project, its folder,
# sources, include folders, the libraries it links directly and the targets it was made to depend
# on, written at generation time to folder_graph_targets.json in the build folder.

function(_tarvik_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _tarvik_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call last, once every target is defined.
function(tarvik_write_folder_graph_targets)
  _tarvik_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(entries)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(includes "$<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>")
      set(links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
      set(sources "")
    else()
      set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
      set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
      set(sources "$<TARGET_PROPERTY:${target},SOURCES>")
    endif()
    get_target_property(depends ${target} MANUALLY_ADDED_DEPENDENCIES)
    if(NOT depends)
      set(depends "")
    endif()
    # Lists joined with '|' inside JSON strings: no path or target name here holds '|' or '"'.
    list(APPEND entries "{\"name\": \"${target}\", \"type\": \"${type}\", \"folder\": \"${folder}\",
 \"sources\": \"$<JOIN:${sources},|>\",
 \"includes\": \"$<JOIN:${includes},|>\",
 \"links\": \"$<JOIN:${links},|>\",
 \"depends\": \"$<JOIN:${depends},|>\"}")
  endforeach()
  list(JOIN entries ",\n" body)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/folder_graph_targets.json CONTENT "[\n${body}\n]\n")
endfunction()
