# vistrel_library(NAME DIR [EXCLUDE file...])
# A static library of every .cpp directly in DIR (an interface library while DIR
# holds none yet). Headers are included by their path from the top of the tree,
# e.g. "toolkit/PackedDib.h".
function(vistrel_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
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
