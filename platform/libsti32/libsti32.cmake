# libsti32.dll, the chart library of the Windows program: the real chart
# engine of platform/chart_engine/ with its entries exported by ordinal only
# (libsti32.def), beside the programs in bin/. The program loads it by full
# path and fills its chart entry table from it. It links no engine library.
if(WIN32)
  set(fw_chart_dir ${CMAKE_SOURCE_DIR}/platform/chart_engine)
  add_library(libsti32 SHARED
    ${CMAKE_SOURCE_DIR}/platform/libsti32/libsti32.cpp
    ${CMAKE_SOURCE_DIR}/platform/libsti32/libsti32.def
    ${fw_chart_dir}/chart_real.cpp ${fw_chart_dir}/chart_model.cpp ${fw_chart_dir}/chart_raster.cpp
    ${fw_chart_dir}/chart_gif.cpp ${fw_chart_dir}/chart_eps.cpp ${fw_chart_dir}/chart_wmf.cpp
    ${fw_chart_dir}/chart_windc_win32.cpp)
  set_target_properties(libsti32 PROPERTIES PREFIX "" OUTPUT_NAME libsti32)
  target_include_directories(libsti32 PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(libsti32 PRIVATE gdi32)
endif()
