# Writes the Java sources below DIR, one a line, to OUT (a javac argument file).
file(GLOB_RECURSE sources ${DIR}/*.java)
string(REPLACE ";" "\n" text "${sources}")
file(WRITE ${OUT} "${text}\n")
