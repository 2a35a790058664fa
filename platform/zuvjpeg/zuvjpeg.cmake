# zuvjpeg.dll, the Windows driver's optional outside TIFF reader: a DLL beside
# the programs in bin/, which the driver loads by full path; here a static
# library the tests link. It links no engine library.
if(WIN32)
  add_library(zuvjpeg SHARED ${CMAKE_SOURCE_DIR}/platform/zuvjpeg/zuvjpeg.cpp)
  set_target_properties(zuvjpeg PROPERTIES PREFIX "" OUTPUT_NAME zuvjpeg)
  target_compile_definitions(zuvjpeg PRIVATE ZUVJPEG_BUILDING)
else()
  add_library(zuvjpeg STATIC ${CMAKE_SOURCE_DIR}/platform/zuvjpeg/zuvjpeg.cpp)
  # Out of lib/, whose archives are the engine's own (the symbol checks).
  set_target_properties(zuvjpeg PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/zuvjpeg)
endif()
target_include_directories(zuvjpeg PUBLIC ${CMAKE_SOURCE_DIR})

if(FW_TESTS)
  if(WIN32)
    # A reader lacking "ReduceDIB", under the same name in a folder of its
    # own: the driver must not take it.
    add_library(zuvjpeg_noreduce SHARED ${CMAKE_SOURCE_DIR}/platform/zuvjpeg/zuvjpeg.cpp)
    set_target_properties(zuvjpeg_noreduce PROPERTIES PREFIX "" OUTPUT_NAME zuvjpeg
                          RUNTIME_OUTPUT_DIRECTORY ${FW_BIN_DIR}/noreduce
                          ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/noreduce)
    target_compile_definitions(zuvjpeg_noreduce PRIVATE ZUVJPEG_BUILDING ZUVJPEG_NO_REDUCE)
    target_include_directories(zuvjpeg_noreduce PUBLIC ${CMAKE_SOURCE_DIR})
    # A reader that gives each file's bytes as the DIB, for the driver's
    # checks of what comes back.
    add_library(zuvjpeg_raw SHARED ${CMAKE_SOURCE_DIR}/platform/zuvjpeg/zuvjpeg.cpp)
    set_target_properties(zuvjpeg_raw PROPERTIES PREFIX "" OUTPUT_NAME zuvjpeg
                          RUNTIME_OUTPUT_DIRECTORY ${FW_BIN_DIR}/rawdib
                          ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/rawdib)
    target_compile_definitions(zuvjpeg_raw PRIVATE ZUVJPEG_BUILDING ZUVJPEG_RAW_DIB)
    target_include_directories(zuvjpeg_raw PUBLIC ${CMAKE_SOURCE_DIR})
  endif()
  add_executable(test_zuvjpeg ${CMAKE_SOURCE_DIR}/platform/zuvjpeg/tests/zuvjpeg_test.cpp)
  target_include_directories(test_zuvjpeg PRIVATE ${CMAKE_SOURCE_DIR})
  if(WIN32)
    # The tests take the entries from the DLL by its path, as the driver does.
    add_dependencies(test_zuvjpeg zuvjpeg zuvjpeg_noreduce)
    target_compile_definitions(test_zuvjpeg PRIVATE FW_ZUVJPEG_DLL="$<TARGET_FILE:zuvjpeg>"
                               FW_ZUVJPEG_NOREDUCE_DLL="$<TARGET_FILE:zuvjpeg_noreduce>")
  else()
    target_link_libraries(test_zuvjpeg PRIVATE zuvjpeg)
  endif()
  target_link_libraries(test_zuvjpeg PRIVATE GTest::gtest GTest::gtest_main)
  # TIFF files made by ImageMagick (built on the host, read by both builds).
  find_program(FW_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(FW_CONVERT convert)
  if(FW_CONVERT)
    set(fw_tiff_dir ${CMAKE_BINARY_DIR}/fixtures/zuvjpeg)
    set(fw_tiff_script ${CMAKE_SOURCE_DIR}/platform/zuvjpeg/tests/make_fixtures.cmake)
    add_custom_command(OUTPUT ${fw_tiff_dir}/.done
      COMMAND ${CMAKE_COMMAND} -DCONVERT=${FW_CONVERT} -DOUTPUT=${fw_tiff_dir} -P ${fw_tiff_script}
      DEPENDS ${fw_tiff_script}
      COMMENT "Making the TIFF files of the outside reader's tests")
    add_custom_target(fw_zuvjpeg_fixtures DEPENDS ${fw_tiff_dir}/.done)
    add_dependencies(test_zuvjpeg fw_zuvjpeg_fixtures)
    target_compile_definitions(test_zuvjpeg PRIVATE FW_ZUVJPEG_FIXTURES="${fw_tiff_dir}")
  endif()
  gtest_discover_tests(test_zuvjpeg
    PROPERTIES LABELS zuvjpeg ${FW_TEST_PROPERTIES}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endif()
