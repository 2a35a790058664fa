# The PDF library the PDF driver loads at run time: build/bin/ZorPDF32.dll
# (a shared object of that name on Linux), over libhpdf. The Windows build
# takes the libhpdf scripts/mingw-deps.sh cross-builds into FW_MINGW_DEPS and
# copies the fonts the library embeds into share/fonts, where the library
# looks for them beside itself; without libhpdf the program ships no PDF
# library and the driver reports that it is missing.
if(WIN32)
  if(EXISTS ${FW_MINGW_DEPS}/lib/libhpdf.a AND EXISTS ${FW_MINGW_DEPS}/include/hpdf.h)
    set(FW_HPDF_INCLUDE ${FW_MINGW_DEPS}/include)
    set(FW_HPDF_LIBRARY ${FW_MINGW_DEPS}/lib/libhpdf.a ${FW_MINGW_DEPS}/lib/libpng16.a z)
  else()
    message(STATUS "No cross-built libhpdf in ${FW_MINGW_DEPS}: the Windows program has no PDF library")
  endif()
else()
  find_path(FW_HPDF_INCLUDE hpdf.h)
  find_library(FW_HPDF_LIBRARY NAMES hpdf libhpdf)
endif()
set(FW_PDF_TRUETYPE_SOURCE /usr/share/fonts/truetype/liberation2)
set(FW_PDF_TYPE1_SOURCE /usr/share/fonts/type1/urw-base35)
if(FW_HPDF_INCLUDE AND FW_HPDF_LIBRARY)
  add_library(zorpdf SHARED ${CMAKE_SOURCE_DIR}/platform/pdf_library/zorpdf.cpp)
  set_target_properties(zorpdf PROPERTIES OUTPUT_NAME ZorPDF32 PREFIX "" SUFFIX ".dll"
                        LIBRARY_OUTPUT_DIRECTORY ${FW_BIN_DIR} RUNTIME_OUTPUT_DIRECTORY ${FW_BIN_DIR}
                        CXX_VISIBILITY_PRESET hidden)
  target_include_directories(zorpdf PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(zorpdf SYSTEM PRIVATE ${FW_HPDF_INCLUDE})
  target_link_libraries(zorpdf PRIVATE ${FW_HPDF_LIBRARY})
  if(WIN32)
    # The Liberation TrueType fonts and the two URW Type 1 fonts the library
    # answers standard names with, in share/fonts.
    set(fonts "")
    foreach(face Mono Sans Serif)
      foreach(style Regular Bold Italic BoldItalic)
        list(APPEND fonts ${FW_PDF_TRUETYPE_SOURCE}/Liberation${face}-${style}.ttf)
      endforeach()
    endforeach()
    foreach(name StandardSymbolsPS D050000L)
      list(APPEND fonts ${FW_PDF_TYPE1_SOURCE}/${name}.afm ${FW_PDF_TYPE1_SOURCE}/${name}.t1)
    endforeach()
    set(copied "")
    foreach(font ${fonts})
      get_filename_component(name ${font} NAME)
      add_custom_command(OUTPUT ${FW_SHARE_DIR}/fonts/${name}
                         COMMAND ${CMAKE_COMMAND} -E copy ${font} ${FW_SHARE_DIR}/fonts/${name}
                         DEPENDS ${font})
      list(APPEND copied ${FW_SHARE_DIR}/fonts/${name})
    endforeach()
    add_custom_target(zorpdf_fonts DEPENDS ${copied})
    add_dependencies(zorpdf zorpdf_fonts)
  endif()
  set(FW_HAVE_PDF_LIBRARY ON)
else()
  set(FW_HAVE_PDF_LIBRARY OFF)
endif()
