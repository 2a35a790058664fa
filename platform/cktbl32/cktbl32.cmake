# cktbl32.dll, the table control that shows a screen's grid as one window
# (class "CKTBL32"). Its geometry (grid_layout.cpp) is plain C++ and is
# tested on every platform; the window and its exports are Windows only and
# go to bin/ beside the programs.
add_library(cktbl32_layout STATIC ${CMAKE_SOURCE_DIR}/platform/cktbl32/grid_layout.cpp)
target_include_directories(cktbl32_layout PUBLIC ${CMAKE_SOURCE_DIR})
if(WIN32)
  add_library(cktbl32 SHARED ${CMAKE_SOURCE_DIR}/platform/cktbl32/cktbl32_win32.cpp
                             ${CMAKE_SOURCE_DIR}/platform/cktbl32/cktbl32.def)
  set_target_properties(cktbl32 PROPERTIES PREFIX "" OUTPUT_NAME cktbl32)
  target_compile_definitions(cktbl32 PRIVATE CKTBL32_BUILDING)
  target_include_directories(cktbl32 PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(cktbl32 PRIVATE cktbl32_layout user32 gdi32)
endif()

if(FW_TESTS)
  add_executable(test_cktbl32_layout ${CMAKE_SOURCE_DIR}/platform/cktbl32/tests/grid_layout_test.cpp)
  target_link_libraries(test_cktbl32_layout PRIVATE cktbl32_layout GTest::gtest GTest::gtest_main)
  gtest_discover_tests(test_cktbl32_layout
    PROPERTIES LABELS cktbl32 ${FW_TEST_PROPERTIES}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
  if(WIN32)
    add_executable(test_cktbl32 ${CMAKE_SOURCE_DIR}/platform/cktbl32/tests/cktbl32_win32_test.cpp)
    target_link_libraries(test_cktbl32 PRIVATE cktbl32 gdi32 user32 GTest::gtest GTest::gtest_main)
    target_compile_definitions(test_cktbl32 PRIVATE
      CKTBL32_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts/cktbl32")
    gtest_discover_tests(test_cktbl32
      PROPERTIES LABELS cktbl32 ${FW_TEST_PROPERTIES}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
endif()

# On a real X server (Xvfb): the control under the mouse and keys of xdotool.
if(WIN32 AND FW_TESTS AND CMAKE_CROSSCOMPILING)
  add_executable(gridshow WIN32 ${CMAKE_SOURCE_DIR}/platform/cktbl32/tests/gridshow.cpp)
  target_link_libraries(gridshow PRIVATE cktbl32 gdi32 user32)
  add_test(NAME X11Session.TableControl
           COMMAND bash ${CMAKE_SOURCE_DIR}/platform/cktbl32/tests/x11_gridshow_test.sh $<TARGET_FILE:wintree>
                   $<TARGET_FILE:gridshow> ${CMAKE_BINARY_DIR}/artifacts/x11)
  set_tests_properties(X11Session.TableControl PROPERTIES LABELS "cktbl32;mswin" RESOURCE_GROUPS x11:1
                       SKIP_RETURN_CODE 77 FIXTURES_REQUIRED x11prefix TIMEOUT 300
                       ENVIRONMENT FW_X11_PREFIX_CACHE=${CMAKE_BINARY_DIR}/x11-prefix)
endif()
