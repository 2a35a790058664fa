# rwres32.dll, the report writer's GUI resources: a resource-only library
# beside the Windows programs, which the report writer's Windows services
# load at start-up. No code but an entry that answers yes.
if(WIN32)
  enable_language(C RC)
  add_library(rwres32 SHARED ${CMAKE_SOURCE_DIR}/platform/rwres32/rwres32.rc
                             ${CMAKE_SOURCE_DIR}/platform/rwres32/rwres32_entry.c)
  set_target_properties(rwres32 PROPERTIES PREFIX "" OUTPUT_NAME rwres32)
  target_link_options(rwres32 PRIVATE -nostdlib -Wl,-e,rwres32_entry)
endif()
