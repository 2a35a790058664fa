# Helpers that give every subsystem folder the same shape:
# <folder>/**/*.cpp (outside tests/) -> static library fw_<name>
# <folder>/tests/*.cpp               -> test binary test_<name>, CTest label <name>

set(FW_SUBSYSTEMS "")
# Every test program fills the slots through which lower layers call up, as
# start-up does for the engine.
set(FW_TEST_HOOKS ${CMAKE_SOURCE_DIR}/foundation/tests/support/hooks_filled.cpp)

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
    if(folder STREQUAL "foundation" AND rel MATCHES "^foundation/startup/")
      continue()
    endif()
    if(folder STREQUAL "platform" AND rel MATCHES "^platform/(cdo_smtp|zuvmfc32|zuvjpeg|rwres32|pdf_library|images|cktbl32|libsti32|assist)/")
      continue()
    endif()
    if(folder STREQUAL "bridges" AND rel MATCHES "^bridges/java/")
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

# The libraries link in layers, each before the ones it calls: start-up on
# top, the subsystems that only call down, the core folders that still call
# each other both ways (linked as one group; the database manager and the
# built-in SQL engine are in it because the engine allocates through the
# manager's engine allocator), and the foundation at the bottom, which calls
# nothing above it.
set(FW_LINK_TOP startup app java bridges tm mswin report pi)
set(FW_LINK_MUTUAL screen executive script display dbms sqlengine)
set(FW_LINK_BOTTOM foundation images platform cdo_smtp)

function(fw_link_group)
  set(system_libs ${CMAKE_DL_LIBS})
  if(WIN32)
    list(APPEND system_libs user32 advapi32 ole32 oleaut32 uuid comctl32)
  endif()
  # The ODBC driver manager: the system's odbc32 on Windows, unixODBC here.
  if(WIN32)
    set(odbc_libs odbc32)
  else()
    find_library(FW_ODBC_LIBRARY odbc REQUIRED)
    set(odbc_libs ${FW_ODBC_LIBRARY})
    # Under the sanitizers the ODBC installer library stays loaded: a driver
    # that loads it for a lookup and unloads it again leaves its profile
    # cache in a library the leak check no longer sees (reported as a leak of
    # an unknown module, which no suppression can name).
    if(FW_SANITIZE OR FW_FUZZ)
      find_library(FW_ODBCINST_LIBRARY odbcinst)
      if(FW_ODBCINST_LIBRARY)
        list(APPEND odbc_libs -Wl,--no-as-needed ${FW_ODBCINST_LIBRARY} -Wl,--as-needed)
      endif()
    endif()
  endif()
  # The foundation alone: what the file tools and the link check use.
  add_library(fw_foundation_alone INTERFACE)
  add_dependencies(fw_foundation_alone fw_foundation)
  target_include_directories(fw_foundation_alone INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fw_foundation_alone INTERFACE $<TARGET_FILE:fw_foundation> ${system_libs})

  add_library(fw_all INTERFACE)
  foreach(n ${FW_SUBSYSTEMS})
    add_dependencies(fw_all fw_${n})
    if(NOT n IN_LIST FW_LINK_TOP AND NOT n IN_LIST FW_LINK_MUTUAL AND NOT n IN_LIST FW_LINK_BOTTOM)
      message(FATAL_ERROR "subsystem ${n} has no place in the link order (cmake/formwork.cmake)")
    endif()
  endforeach()
  set(libs "")
  foreach(layer TOP MUTUAL BOTTOM)
    set(ordered "")
    foreach(n ${FW_LINK_${layer}})
      if(n IN_LIST FW_SUBSYSTEMS)
        list(APPEND ordered $<TARGET_FILE:fw_${n}>)
      endif()
    endforeach()
    if(layer STREQUAL "MUTUAL")
      list(APPEND libs -Wl,--start-group ${ordered} -Wl,--end-group)
    else()
      list(APPEND libs ${ordered})
    endif()
  endforeach()
  target_include_directories(fw_all INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fw_all INTERFACE ${libs} ${odbc_libs} ${system_libs})
endfunction()

# What every test program shares: the generated header with the paths of
# this build (fw_test_paths.h, included only where a test needs a path, so
# that no compile command names the checkout's place and ccache can share
# objects between checkouts), and GoogleTest's headers precompiled once.
function(fw_test_target target)
  target_include_directories(${target} PRIVATE ${FW_GENERATED_DIR})
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  # The test objects (GoogleTest's templates, table upon table) took two
  # thirds of the build's compile time: at -O1, with line tables only where
  # the build keeps debug information, they compile in about half the time,
  # and failures and sanitizer reports still name file and line. The code
  # under test keeps the build type's flags.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>
                                           $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  # GCC 12 at -O1 takes the copy in std::string's operator+ for one past its
  # small buffer (false -Warray-bounds and -Wstringop-overflow in
  # char_traits); test objects only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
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
    add_executable(test_${name} ${tsrcs} ${FW_TEST_HOOKS})
    target_link_libraries(test_${name} PRIVATE fw_all GTest::gtest GTest::gtest_main GTest::gmock)
    fw_test_target(test_${name})
    target_precompile_headers(test_${name} PRIVATE <gmock/gmock.h>)
    set(props LABELS ${name} ${FW_TEST_PROPERTIES})
    # A Java machine in the test process: its threads' storage makes the leak
    # check's thread walk fault, and it keeps its own allocations to the end.
    if(FW_SANITIZE AND name STREQUAL "java")
      list(APPEND props ENVIRONMENT
           "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan-jvm.supp:use_tls=0")
    endif()
    gtest_discover_tests(test_${name}
      PROPERTIES ${props}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
