# Builds the picture files of resources/ into vistrel_resources.
#
# Each file becomes a list of byte values ("0x42,0x4d,...") in the build tree,
# which Pictures.cpp includes inside an array initialiser. The list is made
# again whenever its file changes, and Pictures.cpp is compiled again with it.
#
# This file has two uses: included by the top CMakeLists.txt it sets up the
# build rules; run as a script (cmake -P, with IN and OUT set) it writes one list.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED IN OR NOT DEFINED OUT)
    message(FATAL_ERROR "resources.cmake: run with -DIN=<picture> -DOUT=<list>")
  endif()
  file(SIZE "${IN}" size)
  if(size EQUAL 0)
    # An empty initialiser would not make an array at all.
    message(FATAL_ERROR "resources.cmake: ${IN} is empty")
  endif()
  file(READ "${IN}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 line)  # CMake's expressions have no counted repeats
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUT}.tmp" "// Made from ${IN} at build time; do not edit.\n${bytes}\n")
  # Rewritten only when the bytes changed, so an unchanged picture costs no
  # compilation.
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(_vistrel_pictures toolbar.bmp vistrel.ico document.ico)
set(_vistrel_generated_root ${CMAKE_BINARY_DIR}/vistrel_resources_generated)
set(_vistrel_generated_dir ${_vistrel_generated_root}/resources/generated)
file(MAKE_DIRECTORY ${_vistrel_generated_dir})

set(_vistrel_lists)
foreach(picture IN LISTS _vistrel_pictures)
  set(source ${CMAKE_CURRENT_LIST_DIR}/${picture})
  set(list ${_vistrel_generated_dir}/${picture}.inc)
  add_custom_command(
    OUTPUT ${list}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${list} -P ${CMAKE_CURRENT_LIST_DIR}/resources.cmake
    DEPENDS ${source} ${CMAKE_CURRENT_LIST_DIR}/resources.cmake
    COMMENT "Building ${picture} into the program"
    VERBATIM)
  list(APPEND _vistrel_lists ${list})
endforeach()

set_source_files_properties(${_vistrel_lists} PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
target_sources(vistrel_resources PRIVATE ${_vistrel_lists})
target_include_directories(vistrel_resources PRIVATE ${_vistrel_generated_root})
