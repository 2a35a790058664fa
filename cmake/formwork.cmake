# Helpers that give every subsystem folder the same shape:
# <folder>/**/*.cpp (outside tests/) -> static library fw_<name>
# <folder>/tests/*.cpp               -> test binary test_<name>, CTest label <name>

set(FW_SUBSYSTEMS "")

# Code for one system only lives in files named <topic>_posix.cpp and
# <topic>_win32.cpp (tests: <topic>_posix_test.cpp, <topic>_win32_test.cpp);
# each build keeps its own.
macro(fw_filter_platform var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix(_test)?\\.(c|cpp)$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_win32(_test)?\\.(c|cpp)$")
  endif()
endmacro()

function(fw_subsystem name folder)
  set(dir ${CMAKE_SOURCE_DIR}/${folder})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # Tests, fuzz targets and the program entries have their own targets, and a
  # nested subsystem folder its own library. Paths are matched below the
  # source tree only, so a checkout that itself sits under a "tests" or
  # "fuzz" directory still builds.
  string(LENGTH "${CMAKE_SOURCE_DIR}/" root_len)
  set(kept "")
  foreach(src ${srcs})
    string(SUBSTRING "${src}" ${root_len} -1 rel)
    if(rel MATCHES "(^|/)(tests|fuzz)/" OR rel MATCHES "^app/entry/")
      continue()
    endif()
    if(folder STREQUAL "dbms" AND rel MATCHES "^dbms/sqlengine/")
      continue()
    endif()
    list(APPEND kept ${src})
  endforeach()
  set(srcs ${kept})
  fw_filter_platform(srcs)
  if(NOT srcs)
    return()
  endif()
  add_library(fw_${name} STATIC ${srcs})
  target_include_directories(fw_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set(FW_SUBSYSTEMS ${FW_SUBSYSTEMS} ${name} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY FW_TEST_FOLDERS "${name}|${folder}")
endfunction()

# The subsystems call each other through their headers, so they link as one group.
function(fw_link_group)
  add_library(fw_all INTERFACE)
  set(libs "")
  foreach(n ${FW_SUBSYSTEMS})
    list(APPEND libs $<TARGET_FILE:fw_${n}>)
    add_dependencies(fw_all fw_${n})
  endforeach()
  target_include_directories(fw_all INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fw_all INTERFACE -Wl,--start-group ${libs} -Wl,--end-group ${CMAKE_DL_LIBS})
  if(WIN32)
    target_link_libraries(fw_all INTERFACE user32 advapi32)
  endif()
endfunction()

# What every test program shares: the generated header with the paths of
# this build (fw_test_paths.h, included only where a test needs a path, so
# that no compile command names the checkout's place and ccache can share
# objects between checkouts), and GoogleTest's headers precompiled once.
function(fw_test_target target)
  target_include_directories(${target} PRIVATE ${FW_GENERATED_DIR})
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
endfunction()

function(fw_add_all_tests)
  get_property(folders GLOBAL PROPERTY FW_TEST_FOLDERS)
  foreach(entry ${folders})
    string(REPLACE "|" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 folder)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/tests/*.cpp)
    fw_filter_platform(tsrcs)
    if(FW_TEST_EXCLUDE)
      list(FILTER tsrcs EXCLUDE REGEX "${FW_TEST_EXCLUDE}")
    endif()
    if(NOT tsrcs)
      continue()
    endif()
    add_executable(test_${name} ${tsrcs})
    target_link_libraries(test_${name} PRIVATE fw_all GTest::gtest GTest::gtest_main GTest::gmock)
    fw_test_target(test_${name})
    target_precompile_headers(test_${name} PRIVATE <gmock/gmock.h>)
    gtest_discover_tests(test_${name}
      PROPERTIES LABELS ${name} ${FW_TEST_PROPERTIES}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
