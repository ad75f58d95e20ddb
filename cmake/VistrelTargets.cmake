# The layers and the folders each one may include from, itself first. A file
# reaches headers only through its layer's include root (vistrel_include_root),
# so an include of a layer not named here fails to compile: the layers below
# may not include the ones above, the framework no program header. The shell
# and the tests see the whole tree.
set(VISTREL_LAYER_framework/win32 framework/win32)
set(VISTREL_LAYER_framework/core framework/core framework/win32)
set(VISTREL_LAYER_framework/qt framework/qt framework/core framework/win32)
set(VISTREL_LAYER_toolkit toolkit framework/core framework/win32)
set(VISTREL_LAYER_resources resources framework/core framework/win32)
set(VISTREL_LAYER_document document toolkit resources framework/core framework/win32)

# vistrel_include_root(NAME FOLDER...)
# Makes ${CMAKE_BINARY_DIR}/include_roots/NAME, a folder in which each FOLDER of
# the tree appears at its own path as a symbolic link to the source folder:
# "toolkit/PackedDib.h" is found there, "shell/Vistrel.h" is not. The links
# name folders, not files, so a file added to a folder is seen at once.
# Returns the root in VISTREL_INCLUDE_ROOT.
function(vistrel_include_root name)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  # Links of an earlier configuration that this one no longer names go first
  # (only the links: what they point to is the source tree).
  file(GLOB_RECURSE old_links LIST_DIRECTORIES true ${root}/*)
  foreach(link IN LISTS old_links)
    if(IS_SYMLINK ${link})
      file(RELATIVE_PATH folder ${root} ${link})
      if(NOT folder IN_LIST ARGN)
        file(REMOVE ${link})
      endif()
    endif()
  endforeach()
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "vistrel_include_root: no folder ${folder}")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(VISTREL_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

# vistrel_library(NAME DIR [EXCLUDE file...])
# A static library of every .cpp directly in DIR (an interface library while DIR
# holds none yet). Headers are included by their path from the top of the tree,
# e.g. "toolkit/PackedDib.h": from the layer's include root where DIR is one of
# the layers above, from the whole tree otherwise (the shell).
function(vistrel_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  if(DEFINED VISTREL_LAYER_${dir})
    vistrel_include_root(${name} ${VISTREL_LAYER_${dir}})
    set(includes ${VISTREL_INCLUDE_ROOT})
    set_property(GLOBAL APPEND PROPERTY VISTREL_LAYER_LIBRARIES "${name}=${dir}")
  else()
    set(includes ${CMAKE_SOURCE_DIR})
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${includes})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${includes})
  endif()
endfunction()

# vistrel_header_checks()
# Called once every layer's library has its link libraries. Each header of a
# layer is compiled on its own, as a file of that layer would include it: a
# header that includes what its layer may not, or that does not compile by
# itself, fails the build even where no file of its own layer includes it.
function(vistrel_header_checks)
  get_property(layers GLOBAL PROPERTY VISTREL_LAYER_LIBRARIES)
  foreach(entry IN LISTS layers)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 dir)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    set(checks "")
    foreach(header IN LISTS headers)
      get_filename_component(header_name ${header} NAME)
      set(check ${CMAKE_BINARY_DIR}/header_checks/${name}/${header_name}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${dir}/${header_name}\"\n" @ONLY)
      list(APPEND checks ${check})
    endforeach()
    if(NOT checks)
      continue()
    endif()
    add_library(${name}_header_checks OBJECT ${checks})
    set_target_properties(${name}_header_checks PROPERTIES AUTOMOC OFF)
    target_include_directories(${name}_header_checks PRIVATE ${CMAKE_BINARY_DIR}/include_roots/${name})
    get_target_property(type ${name} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(uses ${name} LINK_LIBRARIES)
      if(uses)
        target_link_libraries(${name}_header_checks PRIVATE ${uses})
      endif()
      target_compile_definitions(${name}_header_checks PRIVATE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    endif()
  endforeach()
endfunction()

# vistrel_test_folders(PARENT LABEL PREFIX LIBS...)
# Every folder directly below PARENT becomes one GoogleTest program named
# <PREFIX><folder>_tests from the .cpp files in it, registered with CTest under
# LABEL. Returns the programs' names in VISTREL_TEST_TARGETS.
function(vistrel_test_folders parent label prefix)
  set(made "")
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${entry})
      get_filename_component(folder ${entry} NAME)
      file(GLOB sources CONFIGURE_DEPENDS ${entry}/*.cpp)
      if(sources)
        set(target ${prefix}${folder}_tests)
        list(APPEND made ${target})
        # Checks run by every test program (tests/support/every).
        file(GLOB every CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/every/*.cpp)
        add_executable(${target} ${sources} ${every})
        target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        target_compile_definitions(${target} PRIVATE
          VISTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
          VISTREL_BMPSUITE_DIR="${VISTREL_BMPSUITE_DIR}")
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 600)
      endif()
    endif()
  endforeach()
  set(VISTREL_TEST_TARGETS ${made} PARENT_SCOPE)
endfunction()
