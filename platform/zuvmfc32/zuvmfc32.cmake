# zuvmfc32.dll, the window driver's support library, beside the programs in
# bin/; it links no engine library (the engine reaches it, and it reaches
# the engine only through the services table).
add_library(zuvmfc32 SHARED
  ${CMAKE_SOURCE_DIR}/platform/zuvmfc32/zuvmfc32_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/zuvmfc32/toolbars_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/zuvmfc32/splitters_win32.cpp)
set_target_properties(zuvmfc32 PROPERTIES PREFIX "" OUTPUT_NAME zuvmfc32)
target_compile_definitions(zuvmfc32 PRIVATE ZUVMFC32_BUILDING)
target_include_directories(zuvmfc32 PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zuvmfc32 PRIVATE user32 gdi32 comctl32)

if(FW_TESTS)
  add_executable(test_zuvmfc32 ${CMAKE_SOURCE_DIR}/platform/zuvmfc32/tests/zuvmfc32_win32_test.cpp)
  target_link_libraries(test_zuvmfc32 PRIVATE zuvmfc32 comctl32 gdi32 GTest::gtest GTest::gtest_main)
  gtest_discover_tests(test_zuvmfc32
    PROPERTIES LABELS zuvmfc32 ${FW_TEST_PROPERTIES}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
  # A frame with a toolbar and a splitter, for the screenshot test on an X
  # server (mswin/tests/x11/x11_tests.cmake).
  add_executable(toolbarshow WIN32 ${CMAKE_SOURCE_DIR}/platform/zuvmfc32/tests/toolbarshow.cpp)
  target_link_libraries(toolbarshow PRIVATE zuvmfc32 comctl32 gdi32)
endif()
