#!/usr/bin/env bash
# Writes screen/properties/code_sets.txt, the engine's single-byte code sets
# as text, from glibc's iconv: one line per code set and byte 0x80-0xFF.
#   scripts/make-code-sets.sh > screen/properties/code_sets.txt
# Bytes iconv leaves undefined stand for the character of their own number.
# Two code sets follow older editions of their standard in a few bytes; those
# lines are written from the table below and marked "older".
set -eu
LC_ALL=C
export LC_ALL

# engine id, iconv name
sets="4 ISO-8859-1
5 ISO-8859-2
6 ISO-8859-3
7 ISO-8859-4
8 ISO-8859-5
9 ISO-8859-6
10 ISO-8859-7
11 ISO-8859-8
12 ISO-8859-9
13 ISO-8859-10
109 ISO-8859-13
110 ISO-8859-14
111 ISO-8859-15
2011 IBM437
2087 IBM775
2009 IBM850
2048 IBM860
2050 IBM863
2052 IBM865
2004 HP-ROMAN8
2250 CP1250
2251 CP1251
2252 CP1252
2253 CP1253
2254 CP1254
2255 CP1255
2256 CP1256
2257 CP1257
2258 CP1258
874 CP874"

# id byte character: the older editions' bytes ("-" leaves a byte undefined).
older="10 A1 02BD
10 A2 02BC
10 A4 -
10 A5 -
10 AA -
11 AF 203E"

echo "# The engine's single-byte code sets: bytes 0x80-0xFF and the Unicode"
echo "# characters they stand for. Made by scripts/make-code-sets.sh from glibc's"
echo "# iconv; the build turns it into the code-set tables."
echo "#   codeset ID NAME         starts a code set (NAME: its iconv name)"
echo "#   ID BYTE CHAR [NOTE]     NOTE \"undefined\": iconv has no character for the"
echo "#                           byte, which stands for its own number; \"older\":"
echo "#                           the older edition of the standard is kept"
echo "$sets" | while read -r id name; do
  echo
  echo "codeset $id $name"
  for b in $(seq 128 255); do
    hex=$(printf '%02X' "$b")
    note=""
    override=$(echo "$older" | awk -v id="$id" -v b="$hex" '$1 == id && $2 == b { print $3 }')
    if [ -n "$override" ]; then
      if [ "$override" = "-" ]; then ch="00$hex"; else ch="$override"; fi
      note=" older"
    elif ch=$(printf "\\x$hex" | iconv -f "$name" -t UTF-32BE 2>/dev/null | od -An -tx1 | tr -d ' \n') && [ -n "$ch" ]; then
      ch=$(printf '%04X' "$((16#$ch))")
    else
      ch="00$hex"
      note=" undefined"
    fi
    echo "$id $hex $ch$note"
  done
done
