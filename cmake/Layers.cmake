# qm_headers(<target> <INTERFACE|PUBLIC|PRIVATE> <spelling> [FOLDER <folder>] [FILES <name>...])
#
# Makes the headers of <folder> (the current source folder by default; all of its *.hpp, or only the
# FILES named) reachable as "<spelling>/<name>.hpp" for <target> and, with PUBLIC or INTERFACE, for
# every target that links it. Each target gets an include root of its own in the build tree, holding
# links to exactly those headers: a file that includes a header of a layer its target does not link
# finds nothing there and fails to compile. tests/layers checks that it does.
function(qm_headers target scope spelling)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "FOLDER" "FILES")
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(arg_FILES)
    list(TRANSFORM arg_FILES PREPEND ${arg_FOLDER}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${arg_FOLDER}/*.hpp)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(dir ${root}/${spelling})
  # Links to headers that are gone go with them.
  file(GLOB stale LIST_DIRECTORIES false ${dir}/*)
  if(stale)
    file(REMOVE ${stale})
  endif()
  file(MAKE_DIRECTORY ${dir})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${dir}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
