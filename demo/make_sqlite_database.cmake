# Makes the SQLite database of the sample afresh from the same SQL text the
# built-in engine's is made from, through the engine's own ODBC driver:
# fwdbms runs each statement as "RUN <statement>" on a data source of a
# driver and data source list of its own (ODBCSYSINI, ODBCINI in WORK).
#   cmake -DTOOL=... -DDRIVER=... -DSQL=... -DDATABASE=... -DWORK=... -P make_sqlite_database.cmake
# A statement ends with the line whose last character is ";"; lines that
# start with "--" are comments.
file(REMOVE ${DATABASE})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/odbcinst.ini "[FwDemoSQLite]\nDriver=${DRIVER}\n")
file(WRITE ${WORK}/odbc.ini "[fwdemo_load]\nDriver=FwDemoSQLite\nDatabase=${DATABASE}\n")

# The text as a list of lines: its own ";" and brackets (which a CMake list
# treats as separators and groups) stand aside meanwhile.
file(READ ${SQL} text)
string(ASCII 1 semi)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semi}" text "${text}")
string(REPLACE "[" "${open}" text "${text}")
string(REPLACE "]" "${close}" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(script "WITH ENGINE odbc\nDECLARE CONNECTION load WITH DATASOURCE=fwdemo_load\nBEGIN\n")
set(expected 3)
set(statement "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^--")
    continue()
  endif()
  if(statement STREQUAL "")
    set(statement "${line}")
  else()
    string(APPEND statement " ${line}")
  endif()
  string(LENGTH "${line}" n)
  math(EXPR last "${n} - 1")
  string(SUBSTRING "${line}" ${last} 1 end)
  if(end STREQUAL "${semi}")
    string(LENGTH "${statement}" n)
    math(EXPR n "${n} - 1")
    string(SUBSTRING "${statement}" 0 ${n} statement)
    string(APPEND script "RUN ${statement}\n")
    math(EXPR expected "${expected} + 1")
    set(statement "")
  endif()
endforeach()
if(NOT statement STREQUAL "")
  string(APPEND script "RUN ${statement}\n")
  math(EXPR expected "${expected} + 1")
endif()
string(APPEND script "COMMIT\nCLOSE CONNECTION load\n")
math(EXPR expected "${expected} + 2")
string(REPLACE "${semi}" ";" script "${script}")
string(REPLACE "${open}" "[" script "${script}")
string(REPLACE "${close}" "]" script "${script}")
file(WRITE ${WORK}/load.txt "${script}")

execute_process(COMMAND ${CMAKE_COMMAND} -E env ODBCSYSINI=${WORK} ODBCINI=${WORK}/odbc.ini ${TOOL}
                INPUT_FILE ${WORK}/load.txt OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
# Every statement answers "rc=0": the count of those is the count of lines.
string(REGEX MATCHALL "rc=0 " done "${out}")
list(LENGTH done done)
if(NOT rc EQUAL 0 OR NOT done EQUAL expected)
  file(REMOVE ${DATABASE})
  message(FATAL_ERROR "fwdbms could not make ${DATABASE} from ${SQL} (${done} of ${expected} statements ran):\n${out}${err}")
endif()
