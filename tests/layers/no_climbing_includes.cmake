# cmake -D "FOLDERS=<folder>;..." -P no_climbing_includes.cmake
#
# Fails, naming each, on an include whose path climbs out of its file's folder
# (#include "../lib/hud_window.hpp"). The compiler looks beside the including file before any
# include root, so such a path reaches the header whatever the file's target links, past the roots
# that keep the layers apart.
if(NOT FOLDERS)
  message(FATAL_ERROR "no folders to look through (-D FOLDERS=...)")
endif()
set(found "")
foreach(folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "no folder ${folder}")
  endif()
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${folder}/*.cpp" "${folder}/*.hpp" "${folder}/*.h" "${folder}/*.c" "${folder}/*.cc" "${folder}/*.inl"
       "${folder}/*.rc")
  foreach(source IN LISTS sources)
    # A ".." step anywhere in the path, with either slash.
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*[/\\\\])?\\.\\.[/\\\\]")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their folder (name the header from its layer's root, as \"engine/engine_state.hpp\"):${found}")
endif()
