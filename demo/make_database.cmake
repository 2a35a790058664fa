# Makes a database of the built-in engine afresh from an SQL text, with fwsql
# (its statements come from standard input, which a build command cannot
# redirect portably).
#   cmake -DTOOL=... [-DEMULATOR=...] -DSQL=... -DDATABASE=... -P make_database.cmake
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
get_filename_component(dir ${DATABASE} DIRECTORY)
get_filename_component(name ${DATABASE} NAME)
file(REMOVE ${DATABASE} ${dir}/j0${name} ${dir}/j1${name})
execute_process(COMMAND ${EMULATOR} ${TOOL} -c ${DATABASE} INPUT_FILE ${SQL}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${DATABASE})
  message(FATAL_ERROR "fwsql could not make ${DATABASE} from ${SQL}:\n${out}")
endif()
# Closed cleanly, its journals hold nothing to undo: the run-time folder
# keeps the database alone.
file(REMOVE ${dir}/j0${name} ${dir}/j1${name})
