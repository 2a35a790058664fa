# Builds a library file of the engine from text sources: each screen text is
# compiled with f2asc, each menu text with m2asc, each script module with
# vorl2bin, and the results are added to a fresh library with fwlib. The
# member is named after the text file without its ".txt" (main.txt -> main).
#
#   fw_library(TARGET name LIBRARY path SCREENS a.txt ... MENUS m.txt ...
#              MODULES s.txt ... FILES built.gif ...)
#
# FILES are built elsewhere and added as they are, named by their file names.
#
# The tools are named by their targets, so a cross build runs them through
# its emulator.
function(fw_library)
  cmake_parse_arguments(L "" "TARGET;LIBRARY" "SCREENS;MENUS;MODULES;FILES" ${ARGN})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${L_TARGET}-members)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
               COMMAND ${CMAKE_COMMAND} -E rm -f ${L_LIBRARY}
               COMMAND fwlib create ${L_LIBRARY})
  set(sources "")
  foreach(kind SCREENS MENUS)
    set(tool f2asc)
    if(kind STREQUAL "MENUS")
      set(tool m2asc)
    endif()
    foreach(text ${L_${kind}})
      get_filename_component(member ${text} NAME_WE)
      list(APPEND commands
           COMMAND ${tool} -bf ${text} ${work}/${member}
           COMMAND fwlib add ${L_LIBRARY} ${work}/${member} ${member})
      list(APPEND sources ${text})
    endforeach()
  endforeach()
  # A module is compiled beside a copy named after its member.
  foreach(text ${L_MODULES})
    get_filename_component(member ${text} NAME_WE)
    list(APPEND commands
         COMMAND ${CMAKE_COMMAND} -E copy ${text} ${work}/${member}.txt
         COMMAND vorl2bin -bfp -evorl ${work}/${member}.txt
         COMMAND fwlib add ${L_LIBRARY} ${work}/${member}.vorl ${member})
    list(APPEND sources ${text})
  endforeach()
  # Files built elsewhere go in as they are, under their file names.
  foreach(file ${L_FILES})
    get_filename_component(member ${file} NAME)
    list(APPEND commands COMMAND fwlib add ${L_LIBRARY} ${file} ${member})
    list(APPEND sources ${file})
  endforeach()
  add_custom_command(OUTPUT ${L_LIBRARY} ${commands}
                     DEPENDS fwlib f2asc m2asc vorl2bin ${sources}
                     COMMENT "Building ${L_LIBRARY}")
  add_custom_target(${L_TARGET} ALL DEPENDS ${L_LIBRARY})
endfunction()
