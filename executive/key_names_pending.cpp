// Key names.
#include "executive/key_names.h"

#include <cstring>

namespace {
// Logical keys 256-324 by code; 304 has no name.
const char *const kNames[69] = {
    "CLWIN", "SYSMN", "CLAPP", "EXIT",  "XMIT",  "HELP",  "FHLP",  "CSHLP", "BKSP",  "TAB",
    "NL",    "BACK",  "HOME",  "NCARD", "DELE",  "INS",   "LP",    "FERA",  "CLR",   "SPGU",
    "SPGD",  "PCARD", "LSHF",  "RSHF",  "LARR",  "RARR",  "DARR",  "UARR",  "LWRD",  "RWRD",
    "REFR",  "EMOH",  "INSL",  "DELL",  "ZOOM",  "SFTS",  "MTGL",  "VWPT",  "MOUS",  "MNBR",
    "CYCL",  "DBUG",  "WMODE", "WTAB",  "WNL",   "ITSEL", "BOLN",  "EOLN",  "",      "MDBL",
    "OPTDN", "BOFD",  "EOFD",  "ADDM",  "EXT",   "EXTD",  "EXTU",  "EXTL",  "EXTR",  "EXTWL",
    "EXTWR", "EXTLB", "EXTLE", "EXTPU", "EXTPD", "EXTFB", "EXTFE", "SLWRD", "SLALL"};
}  // namespace

extern "C" {
// PENDING: key names and key-top labels (sm_key_integer with the modifier
// prefixes and the PF, SPF, SFT, APP and ALT classes); until they land the
// logical key names, "AUTO" and single characters are known.
int sm_key_integer(const char *name) {
  if (!name || !*name) return -1;
  if (!name[1]) return static_cast<unsigned char>(name[0]);
  if (std::strcmp(name, "AUTO") == 0) return 32767;
  for (int i = 0; i < 69; ++i)
    if (kNames[i][0] && std::strcmp(kNames[i], name) == 0) return 256 + i;
  return -1;
}
}
