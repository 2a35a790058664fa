# The PDF library the PDF driver loads at run time: build/bin/ZorPDF32.dll
# (a shared object of that name on Linux), over libhpdf. Without libhpdf
# (the Windows cross build, unless scripts/mingw-deps.sh provided it) the
# program ships no PDF library and the driver reports that it is missing.
find_path(FW_HPDF_INCLUDE hpdf.h)
find_library(FW_HPDF_LIBRARY NAMES hpdf libhpdf)
if(FW_HPDF_INCLUDE AND FW_HPDF_LIBRARY)
  add_library(zorpdf SHARED ${CMAKE_SOURCE_DIR}/platform/pdf_library/zorpdf.cpp)
  set_target_properties(zorpdf PROPERTIES OUTPUT_NAME ZorPDF32 PREFIX "" SUFFIX ".dll"
                        LIBRARY_OUTPUT_DIRECTORY ${FW_BIN_DIR} RUNTIME_OUTPUT_DIRECTORY ${FW_BIN_DIR}
                        CXX_VISIBILITY_PRESET hidden)
  target_include_directories(zorpdf PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(zorpdf SYSTEM PRIVATE ${FW_HPDF_INCLUDE})
  target_link_libraries(zorpdf PRIVATE ${FW_HPDF_LIBRARY})
  set(FW_HAVE_PDF_LIBRARY ON)
else()
  set(FW_HAVE_PDF_LIBRARY OFF)
endif()
