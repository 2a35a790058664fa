# Writes the constants table of the script language from its text source:
#   cmake -DSOURCE=constants.txt -DOUTPUT=vorl_constants_table.cpp -P vorl_constants.cmake
# Rows are sorted by the byte values of their names (the lookup halves the
# table); a name given twice, or a row that is not "NAME VALUE", stops the build.
file(STRINGS ${SOURCE} lines)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+(-?[A-Za-z0-9_]+)[ \t]*$")
    message(FATAL_ERROR "${SOURCE}: not a constant: \"${line}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(value ${CMAKE_MATCH_2})
  string(LENGTH "${name}" length)
  if(length GREATER 99)
    message(FATAL_ERROR "${SOURCE}: ${name} is longer than 99 characters")
  endif()
  list(APPEND rows "${name} ${value}")
endforeach()
list(SORT rows COMPARE STRING CASE SENSITIVE)
list(LENGTH rows count)
set(body "")
set(previous "")
foreach(row IN LISTS rows)
  string(REPLACE " " ";" parts "${row}")
  list(GET parts 0 name)
  list(GET parts 1 value)
  # Sorted rows put namesakes side by side.
  if(name STREQUAL previous)
    message(FATAL_ERROR "${SOURCE}: ${name} is given twice")
  endif()
  set(previous ${name})
  string(APPEND body "    {\"${name}\", \"${value}\"},\n")
endforeach()
file(WRITE ${OUTPUT}.new
"// Generated from script/constants.txt by script/vorl_constants.cmake: do not edit.
#include \"script/vorl_constants.h\"

namespace fw::script {
const vorl_const_entry kConstants[] = {
${body}};
const int kConstantCount = ${count};
}  // namespace fw::script
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
