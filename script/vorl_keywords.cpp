// Script statement keywords: the sorted keyword table and the names of codes.
#include "script/vorl_keywords.h"

#include <cstring>

namespace {

// Translates between script words and the numeric codes of vorl_code through constant tables. The
// lookup of a statement's first word and that of the word after "msg" share one binary search. The
// reverse lookup first answers codes that need special text from a switch, then scans the keyword
// table. Nothing here allocates or changes state, and the strings handed out are literals that
// callers must not free.
struct Keyword {
  const char *word;
  int code;
};

// Sorted by the keywords' byte values: searched by halving.
constexpr Keyword kKeywords[] = {
    {"advertise", 62},       {"atch", 10},          {"break", 4},             {"broadcast", 50},
    {"call", 11},            {"case", 49},          {"cat", 15},              {"client_exit", 52},
    {"client_init", 53},     {"dbms", 30},          {"default", 77},          {"dequeue", 61},
    {"double", -3},          {"else", 7},           {"else if", 8},           {"enqueue", 60},
    {"flush", 34},           {"for", 1},            {"global", 39},           {"if", 6},
    {"include", 40},         {"kif_check", 64},     {"kif_read", 65},         {"length", 33},
    {"load", 13},            {"log", 66},           {"math", 16},             {"msg", 21},
    {"next", 5},             {"notify", 55},        {"parms", 18},            {"post", 57},
    {"proc", -1},            {"public", 35},        {"raise_exception", 76},  {"receive", 47},
    {"receive_args", 74},    {"return", 17},        {"return_args", 75},      {"retvar", 19},
    {"runreport", 44},       {"rwrun", 37},         {"send", 46},             {"service_call", 51},
    {"service_cancel", 67},  {"service_forward", 54}, {"service_return", 56}, {"shell", 38},
    {"sql", 29},             {"step", 3},           {"string", -2},           {"subscribe", 58},
    {"switch", 48},          {"system", 9},         {"tpi", 43},              {"unadvertise", 63},
    {"unload", 14},          {"unload_data", 68},   {"unsubscribe", 59},      {"vars", 20},
    {"vorl", 12},            {"wait", 69},          {"while", 2},             {"xa_begin", 70},
    {"xa_commit", 71},       {"xa_end", 72},        {"xa_rollback", 73},      {"{", 31},
    {"{}", 36},              {"}", 32},
};
// A row added or removed must change this count too. The sort order matters as much, but nothing
// checks it: "{}" stands before "}" because its first byte is the smaller.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 70, "the keyword table has 70 rows");

// Kept apart from the statement keywords, so a first word such as "query" yields 0 there.
constexpr Keyword kMsgWords[] = {
    {"d_msg", 22}, {"emsg", 23}, {"err_reset", 24}, {"query", 25},
    {"qui_msg", 26}, {"quiet", 27}, {"setbkstat", 28},
};

// Halves the range [lo, hi) until the word is met or the range is empty. For "quiet" among the
// seven msg words, row 3 ("query") is smaller, so lo becomes 4; row 5 then matches and gives 27.
template <size_t N>
int search(const Keyword (&table)[N], const char *word) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = std::strcmp(reinterpret_cast<const char *>(table[mid].word), word);
    // Byte order: strcmp compares as unsigned char.
    if (c == 0) return table[mid].code;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  // No row carries code 0, so it can stand for an unknown word.
  return 0;
}

}  // namespace

extern "C" {

const char *const vorl_stmt_names[31] = {
    "",            "UINIT_FUNC",   "URESET_FUNC",   "VPROC_FUNC",     "CKDIGIT_FUNC",
    "KEYCHG_FUNC", "INSCRSR_FUNC", "PLAY_FUNC",     "RECORD_FUNC",    "AVAIL_FUNC",
    "",            "",             "ERROR_FUNC",    "ASYNC_FUNC",     "STAT_FUNC",
    "FIELD_FUNC",  "SCREEN_FUNC",  "CONTROL_FUNC",  "SCROLL_FUNC",    "GROUP_FUNC",
    "PROTO_FUNC",  "TIMEOUT_FUNC", "ADDIN_FUNC",    "TIMER_FUNC",     "MUSDRVR_FUNC",
    "MONITOR_FUNC", "CFGMGT_FUNC", "TP_INITDATA_FUNC", "TP_INITPOST_FUNC", "GRID_FUNC",
    "CARD_FUNC",
};

int vorl_keyword_code(const char *word) { return word ? search(kKeywords, word) : 0; }

int vorl_msg_word_code(const char *word) { return word ? search(kMsgWords, word) : 0; }

const char *vorl_code_name(int code) {
  switch (code) {
    case VC_MSG_D_MSG: return "msg d_msg";
    case VC_MSG_EMSG: return "msg emsg";
    case VC_MSG_ERR_RESET: return "msg err_reset";
    case VC_MSG_QUERY: return "msg query";
    case VC_MSG_QUI_MSG: return "msg qui_msg";
    case VC_MSG_QUIET: return "msg quiet";
    case VC_MSG_SETBKSTAT: return "msg setbkstat";
    case VC_DEREF: return "parms deref";
    // The table has a "math" row for this code, which the loop below would return without this
    // case.
    case VC_MATH: return "";
    default: break;
  }
  for (const Keyword &k : kKeywords)
    if (k.code == code) return k.word;
  return "";
}

}  // extern "C"
