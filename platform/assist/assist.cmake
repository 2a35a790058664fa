# assist.dll, our stand-in for the outside test-automation agent: a DLL beside
# the programs in bin/, which the driver loads by full path when the ini
# option "QAP" is on. It links no engine library.
if(WIN32)
  add_library(assist SHARED ${CMAKE_SOURCE_DIR}/platform/assist/assist.cpp)
  set_target_properties(assist PROPERTIES PREFIX "" OUTPUT_NAME assist)
  target_compile_definitions(assist PRIVATE ASSIST_BUILDING)
  target_include_directories(assist PRIVATE ${CMAKE_SOURCE_DIR})
  if(FW_TESTS)
    # One lacking "QAP_ReturnListClose", under the same name in a folder of
    # its own: the driver must register nothing with it.
    add_library(assist_nolistclose SHARED ${CMAKE_SOURCE_DIR}/platform/assist/assist.cpp)
    set_target_properties(assist_nolistclose PROPERTIES PREFIX "" OUTPUT_NAME assist
                          RUNTIME_OUTPUT_DIRECTORY ${FW_BIN_DIR}/assist_nolistclose
                          ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/assist_nolistclose)
    target_compile_definitions(assist_nolistclose PRIVATE ASSIST_BUILDING ASSIST_NO_LIST_CLOSE)
    target_include_directories(assist_nolistclose PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
endif()
