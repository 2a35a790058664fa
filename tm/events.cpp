// TM events by name and the model-event stack.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "dbms/dbms.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "tm/tm_internal.h"

namespace {

// A code must not be 0, because sm_tm_event answers 0 for an unknown name and the event stack uses
// 0 for an empty slot.
struct EventRow {
  const char *name;
  int code;
};

// Sorted by name (strcmp order) for the binary search of sm_tm_event.
const EventRow kEvents[] = {
    {"TM_CHANGE", 30}, {"TM_CLEAR", 19}, {"TM_CLEAR_SEL_COUNT_FLAG", 1052}, {"TM_CLOSE", 10},
    {"TM_CONTINUE", 33}, {"TM_CONTINUE_BOTTOM", 44}, {"TM_CONTINUE_DOWN", 45},
    {"TM_CONTINUE_TOP", 46}, {"TM_CONTINUE_UP", 47}, {"TM_COPY", 16},
    {"TM_COPY_FOR_UPDATE", 38}, {"TM_COPY_FOR_VIEW", 41}, {"TM_DELETE", 26},
    {"TM_DELETE_DECLARE", 1028}, {"TM_DELETE_EXEC", 1031}, {"TM_DISCARD", 23}, {"TM_FETCH", 24},
    {"TM_FINISH", 31}, {"TM_FORCE_CLOSE", 34}, {"TM_GET_SAVE_CURSOR", 1026},
    {"TM_GET_SEL_CURSOR", 1024}, {"TM_GIVE_UP_SAVE_CURSOR", 1027}, {"TM_GIVE_UP_SEL_CURSOR", 1025},
    {"TM_INSERT", 28}, {"TM_INSERT_DECLARE", 1029}, {"TM_INSERT_EXEC", 1032}, {"TM_NEW", 13},
    {"TM_NOTE_FAILURE", 1003}, {"TM_NOTE_UNSUPPORTED", 1004}, {"TM_POST_CLEAR", 21},
    {"TM_POST_CLOSE", 12}, {"TM_POST_COPY", 18}, {"TM_POST_COPY_FOR_UPDATE", 40},
    {"TM_POST_COPY_FOR_VIEW", 43}, {"TM_POST_NEW", 15}, {"TM_POST_RELEASE", 54},
    {"TM_POST_SAVE", 9}, {"TM_POST_SAVE1", 1038}, {"TM_POST_SAVE2", 1039}, {"TM_POST_SELECT", 3},
    {"TM_POST_VAL_LINK", 37}, {"TM_POST_VIEW", 6}, {"TM_PREPARE_CONTINUE", 1045},
    {"TM_PRE_CLEAR", 20}, {"TM_PRE_CLOSE", 11}, {"TM_PRE_COPY", 17}, {"TM_PRE_COPY_FOR_UPDATE", 39},
    {"TM_PRE_COPY_FOR_VIEW", 42}, {"TM_PRE_NEW", 14}, {"TM_PRE_RELEASE", 53}, {"TM_PRE_SAVE", 8},
    {"TM_PRE_SELECT", 2}, {"TM_PRE_VAL_LINK", 36}, {"TM_PRE_VIEW", 5}, {"TM_QUERY", 22},
    {"TM_REFRESH", 32}, {"TM_RELEASE", 52}, {"TM_SAVE", 7}, {"TM_SAVE_BEGIN", 1046},
    {"TM_SAVE_CHECK", 1040}, {"TM_SAVE_COMMIT", 1047}, {"TM_SAVE_ENDING", 25},
    {"TM_SAVE_ROLLBACK", 1048}, {"TM_SAVE_SET_MODE", 1049}, {"TM_SELECT", 1},
    {"TM_SEL_BUILD_PERFORM", 1041}, {"TM_SEL_CHECK", 1035}, {"TM_SEL_COUNT_CHECK", 1051},
    {"TM_SEL_GEN", 1034}, {"TM_SET_SEL_COUNT_FLAG", 1050}, {"TM_START", 29},
    {"TM_TEST_ERROR", 1000}, {"TM_TEST_ONE_ROW", 1001}, {"TM_TEST_SOME_ROWS", 1002},
    {"TM_UPDATE", 27}, {"TM_UPDATE_DECLARE", 1030}, {"TM_UPDATE_EXEC", 1033},
    {"TM_VAL_BUILD_PERFORM", 1042}, {"TM_VAL_CHECK", 1037}, {"TM_VAL_GEN", 1036},
    {"TM_VAL_LINK", 35}, {"TM_VIEW", 4}, {"TM_WALK_DELETE", 48}, {"TM_WALK_INSERT", 49},
    {"TM_WALK_SELECT", 50}, {"TM_WALK_UPDATE", 51},
};
// This catches a lost or added row but not a wrong order. In strcmp order the underscore comes
// after the capital letters, so TM_SELECT stands before TM_SEL_CHECK and TM_PREPARE_CONTINUE
// before TM_PRE_CLEAR; a misplaced row could be missed by the search.
static_assert(std::size(kEvents) == 86, "one row per event");

}  // namespace

extern "C" {

// Returns the code of the first word in the text, or 0 for null, an empty text or an unknown name.
// Leading blanks are skipped, case is ignored and the word ends at the first other character, so "
// tm_save(x)" gives 7.
int sm_tm_event(const char *name) {
  const char *p = name ? name : "";
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Room for 31 characters and the end. A longer word is cut, which cannot produce a false match
  // because the names in the table are shorter.
  char word[32];
  int n = 0;
  for (; n < 31 && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_'); ++p)
    word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  word[n] = '\0';
  // lower_bound gives the first row not less than the word, which may be a different name or the
  // end, hence both tests in the return.
  auto it = std::lower_bound(std::begin(kEvents), std::end(kEvents), word,
                             [](const EventRow &r, const char *w) { return std::strcmp(r.name, w) < 0; });
  return it != std::end(kEvents) && std::strcmp(it->name, word) == 0 ? it->code : 0;
}

// Scans the rows one by one, since the table is sorted by name and not by code. An unknown code
// comes back as its digits, 999 as "999". The text lies in the scratch buffer, so copy it if it
// must outlast the next use of that buffer.
char *sm_tm_event_name(int code) {
  char *buf = rt_scratch_buffer();
  for (const EventRow &r : kEvents)
    if (r.code == code) {
      std::snprintf(buf, fw::mem::kScratchSize, "%s", r.name);
      return buf;
    }
  std::snprintf(buf, fw::mem::kScratchSize, "%d", code);
  return buf;
}

// Returns 0, the event that was overwritten, or -1 for code 0, which is refused because a popped 0
// ends the dispatch loop.
int sm_tm_push_model_event(int code) {
  fw::tm::State &s = fw::tm::state();
  if (code == 0) {
    tm_report_value("tmsubs: sm_tm_push_model_event", DM_BAD_ARGS, code, TM_WARNING);
    return -1;
  }
  // The stack is a ring that grows downwards. Adding kStackSlots - 1 steps back by one without
  // going below 0: from slot 0 the top moves to the last slot.
  s.stack_top = (s.stack_top + fw::tm::kStackSlots - 1) % fw::tm::kStackSlots;
  // A nonzero value here means the ring is full. The slot holds the oldest waiting event, which is
  // lost to the new one.
  int old = s.stack[s.stack_top];
  s.stack[s.stack_top] = code;
  if (old) sm_tm_error("tmsubs: sm_tm_push_model_event", sm_msg_get(DM_MAX_DEPTH), nullptr, TM_WARNING);
  return old;
}

// Takes the newest event first: after pushes of 7 and 1003 it gives 1003, 7 and then 0. The slot
// is zeroed, as push reads a leftover value as a full ring.
int sm_tm_pop_model_event(void) {
  fw::tm::State &s = fw::tm::state();
  int code = s.stack[s.stack_top];
  s.stack[s.stack_top] = 0;
  s.stack_top = (s.stack_top + 1) % fw::tm::kStackSlots;
  return code;
}

int sm_tm_clear_model_events(void) {
  fw::tm::State &s = fw::tm::state();
  std::fill(std::begin(s.stack), std::end(s.stack), 0);
  s.stack_top = 0;
  return 0;
}

}  // extern "C"
