# Sourced by the Wine test scripts: the Wine prefix of the CTest worker slot.
# scripts/windows-test.sh makes $FW_WINE_PREFIXES/0 .. N-1 and hands CTest a
# resource of N "wine" slots; a test gets its slot's id in
# CTEST_RESOURCE_GROUP_0_WINE ("id:3,slots:1"). Without a slot the prefix is
# $FW_WINE_PREFIXES/0, or WINEPREFIX as it is set.
if [ -n "${FW_WINE_PREFIXES:-}" ]; then
  slot=0
  case "${CTEST_RESOURCE_GROUP_0_WINE:-}" in
    id:*) slot=${CTEST_RESOURCE_GROUP_0_WINE#id:}; slot=${slot%%,*} ;;
  esac
  export WINEPREFIX="$FW_WINE_PREFIXES/$slot"
fi
