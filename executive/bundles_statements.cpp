// Data bundles: the send and receive statements.
//
//   send    [APPEND] [BUNDLE name] DATA item, item, ...
//   receive [KEEP] [BUNDLE name] [ITEM n] DATA target, target, ...
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "executive/bundles.h"
#include "executive/bundles_internal.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "foundation/memory.h"
#include "screen/objects.h"
#include "script/calc.h"

namespace fw::bundles {
namespace {

// Parses and runs the send and receive statements, which move values between screen items and
// bundles. send() reads the keywords, evaluates each listed item into a bundle item and links a
// new bundle only after all of them succeeded. receive() pairs targets with bundle items in order,
// and either copies at once or, in prepare mode, stores the resolved targets for later chunks.
// Errors travel in a Failure up to finish(), which records the last error for both statements.
enum { SUB_GIVEN = CALC_SUB_GIVEN, SUB_ELEMENT = CALC_SUB_ELEMENT, SUB_EVERY = CALC_SUB_EMPTY };

// An occurrence subscript (the element form carries both flags).
bool occurrence_sub(const calc_ref &r) { return (r.sub_flags & SUB_GIVEN) && !(r.sub_flags & SUB_ELEMENT); }

// A statement's failure: the message and where in the text it was found.
struct Failure {
  int message = 0;
  // Null when memory ran out, as no place in the text is to blame.
  const char *at = nullptr;
};

// The cast matters: isspace() is undefined for negative values other than EOF, which a plain char
// can hold.
const char *skip_blanks(const char *p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Reads one keyword: up to 9 characters up to the next white space, folded
// to upper case.
std::string read_word(const char *&p) {
  // A longer word is cut at 9 characters and so matches no keyword, which the callers report as a
  // syntax error.
  std::string w;
  while (*p && !std::isspace(static_cast<unsigned char>(*p)) && w.size() < 9)
    w += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
  return w;
}

// The argument of BUNDLE or ITEM: one quoted text or one word, evaluated as
// an expression of the wanted kind.
int eval_argument(const char *&p, uint32_t kind, vorl_value *out, const char **error_at) {
  // Leaves p just after the argument. An opening quote without its partner takes the rest of the
  // text.
  p = skip_blanks(p);
  const char *start = p;
  if (*p == '"' || *p == '\'' || *p == '`') {
    const char *close = std::strchr(p + 1, *p);
    p = close ? close + 1 : p + std::strlen(p);
  } else {
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  // Evaluating a copy keeps the expression from running on into the keywords that follow.
  std::string expr(start, p);
  const char *cursor = expr.c_str();
  const char *err = nullptr;
  out->kind = kind;
  int rc = calc_eval(out, sm_getcurno(), sm_occur_no(), &cursor, 0, &err);
  *error_at = start;
  // Only results above 1 count as errors, here and in send_item().
  if (rc > 1) return rc;
  // The whole argument must be used up, otherwise it was not a single expression.
  if (*skip_blanks(cursor)) return SM_SYNTAX;
  return 0;
}

// The byte-array flag is masked off before the kind is compared. A null text or an unlisted kind
// gives an empty string.
std::string value_text(const vorl_value &v) {
  char buf[40];
  switch (v.kind & ~static_cast<uint32_t>(VV_BYTEARRAY)) {
    case VV_INT:
    case VV_BOOL: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v.payload.i)); return buf;
    case VV_DOUBLE: std::snprintf(buf, sizeof buf, "%.15g", v.payload.d); return buf;
    case VV_TEXT:
    case VV_STRING: return v.payload.s ? v.payload.s : "";
    default: return "";
  }
}

}  // namespace

// A scrolling field answers with its scroll maximum and any other field with its number of
// elements. Kinds not handled here count as a single occurrence.
int ref_max_occurs(const edit_item_ref *ref) {
  int kind = ref->kind & REF_KIND_MASK;
  if (kind <= REF_STORED_OCC && ref->object) {
    const fld_record *f = static_cast<const fld_element *>(ref->object)->field;
    return f->scroll ? f->scroll->max_occurs : f->n_elems;
  }
  if (kind == REF_GROUP) return edit_group_max_occurs(static_cast<grp_record *>(ref->object));
  if (kind == REF_VARIABLE) return static_cast<const edit_var_slot *>(ref->object)->max_occurs;
  return 1;
}

int ref_in_use(const edit_item_ref *ref) {
  int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_GROUP) return edit_group_selected_count(static_cast<grp_record *>(ref->object));
  // Works on a copy without the data pointer or its ownership flag, so moving and freeing the copy
  // can't release the caller's data.
  edit_item_ref t = *ref;
  t.flags &= static_cast<uint16_t>(~REF_OWNS_DATA);
  t.data = nullptr;
  char buf[260];
  // Searching down from the maximum makes the first non-empty occurrence the answer: with data in
  // 1 and 4 it is 4, blanks between included.
  for (int n = ref_max_occurs(ref); n >= 1; --n) {
    if (edit_ref_occur(&t, n, REF_READ) && edit_ref_read(buf, &t) > 0) {
      edit_ref_free(&t, 0);
      return n;
    }
  }
  edit_ref_free(&t, 0);
  return 0;
}

namespace {

// Appends the occurrences a reference addresses to an item.
int send_reference(bnd_item *it, const calc_ref &rec, const char *at, Failure &fail) {
  // Appends to an item the caller has already added to the bundle; on failure the caller removes
  // that item.
  fail.at = at;
  if (rec.sub_flags & SUB_EVERY) return fail.message = SM_FNUM;
  edit_item_ref ref;
  if (!edit_ref_from_parse(&rec, &ref, 0, REF_READ)) return fail.message = SM_FNUM;
  char buf[260];
  int rc = 0;
  // A read that returns nothing still appends an empty occurrence, which keeps later ones in their
  // positions.
  auto take = [&]() {
    int n = edit_ref_read(buf, &ref);
    return append_occurrence(it, buf, n > 0 ? size_t(n) : 0);
  };
  if (rec.sub_flags & SUB_ELEMENT) {
    rc = take();
  } else if (occurrence_sub(rec)) {
    // Only a range is cut to what is in use: 2 to 8 with 5 in use sends 2 to 5, while a single
    // occurrence is sent even when blank.
    int last = rec.occurrence;
    if (rec.range_end > rec.occurrence) {
      last = rec.range_end;
      int used = ref_in_use(&ref);
      if (last > used) last = used;
    }
    for (int o = rec.occurrence; o <= last && !rc; ++o)
      if (edit_ref_occur(&ref, o, REF_READ)) rc = take();
  } else if ((ref.kind & REF_KIND_MASK) <= REF_STORED_OCC && (ref.elem_flags[1] & 0x40)) {
    // A word-wrapped array is sent as one occurrence holding its whole text.
    const int length = edit_ww_ref_length(&ref);
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    const int n = length > 0 ? edit_ww_ref_read(&ref, text.data(), length + 1, 0) : 0;
    rc = append_occurrence(it, text.data(), n > 0 ? size_t(n) : 0);
  } else {
    // Fields are sent up to their maximum, blanks included, whereas groups and variables stop at
    // the last occurrence in use.
    const int kind = ref.kind & REF_KIND_MASK;
    const bool whole_array = kind <= REF_STORED_OCC;
    const int last = whole_array ? ref_max_occurs(&ref) : ref_in_use(&ref);
    for (int o = 1; o <= last && !rc; ++o) {
      // An occurrence beyond what a scrolling array's store holds ends it.
      if (!edit_ref_occur(&ref, o, REF_READ) || (ref.flags & REF_NO_DATA)) break;
      rc = take();
    }
  }
  edit_ref_free(&ref, 0);
  // Past this point only append_occurrence() can have failed, and it fails only for memory or
  // size.
  if (rc) fail = {rc, nullptr};
  return rc;
}

// Tries the text as a reference first and falls back to an expression. "a, b" sends a as a
// reference with all its occurrences, "a + b" is evaluated to one value, and "a b" is an error at
// b. On success p is left at the comma, the end or the stray text for send() to judge.
int send_item(bnd_bundle *b, const char *&p, Failure &fail) {
  const char *start = skip_blanks(p);
  // The item is added before anything is parsed, so every failure below leaves it for send() to
  // drop.
  bnd_item *it = add_item(b);
  if (!it) return fail = {SM_MALLOC, nullptr}, SM_MALLOC;
  calc_ref rec;
  const char *cursor = start;
  const char *err = nullptr;
  if (calc_parse_ref(&rec, &cursor, sm_getcurno(), sm_occur_no(), CALC_F_RANGES, &err) == 0) {
    const char *after = skip_blanks(cursor);
    if (*after == ',' || !*after) {
      p = after;
      return send_reference(it, rec, start, fail);
    }
    // A reference followed by another word or text lacks its comma.
    unsigned char c = static_cast<unsigned char>(*after);
    if (after > cursor && (std::isalnum(c) || c == '_' || c == '"' || c == '\'' || c == '`'))
      return fail = {SM_SEND_SYNTAX, after}, SM_SEND_SYNTAX;
  }
  vorl_value v{};
  v.kind = VV_STRING;
  // Evaluation starts over from the beginning, because the attempt at a reference moved the
  // cursor.
  cursor = start;
  err = nullptr;
  int rc = calc_eval(&v, sm_getcurno(), sm_occur_no(), &cursor, 0, &err);
  if (rc > 1) {
    calc_value_free(&v);
    return fail = {rc, err ? err : start}, rc;
  }
  std::string text = value_text(v);
  calc_value_free(&v);
  p = skip_blanks(cursor);
  rc = append_occurrence(it, text.data(), text.size());
  if (rc) fail = {rc, nullptr};
  return rc;
}

// Frees the items appended after `keep` (null: all of them).
void drop_items_after(bnd_bundle *b, bnd_item *keep, uint32_t count) {
  // For items added by the current send only: they have no receive target yet, so none is freed.
  // count must be the number of items up to and including keep.
  bnd_item *it = keep ? keep->next : b->first_item;
  if (keep) keep->next = nullptr;
  else b->first_item = nullptr;
  b->last_item = keep;
  b->item_count = count;
  while (it) {
    bnd_item *next = it->next;
    sm_ffree(it->data);
    sm_ffree(it);
    it = next;
  }
}

int send(const char *text, Failure &fail) {
  const char *p = text ? text : "";
  bool append = false, named = false, data = false;
  std::string name;
  const char *name_at = p;
  // Keywords may come in any order, each at most once, since a repeat falls through to the syntax
  // error. DATA ends them, and a statement without it makes a bundle with no items.
  while (!data) {
    p = skip_blanks(p);
    if (!*p) break;
    const char *word_at = p;
    std::string w = read_word(p);
    if (w == "APPEND" && !append) {
      append = true;
    } else if (w == "BUNDLE" && !named) {
      named = true;
      vorl_value v{};
      const char *err = nullptr;
      name_at = skip_blanks(p);
      if (eval_argument(p, VV_STRING, &v, &err)) {
        calc_value_free(&v);
        return fail = {SM_SEND_SYNTAX, err}, SM_SEND_SYNTAX;
      }
      name = value_text(v);
      calc_value_free(&v);
    } else if (w == "DATA") {
      data = true;
    } else {
      return fail = {SM_SEND_SYNTAX, word_at}, SM_SEND_SYNTAX;
    }
  }
  bnd_bundle *b = nullptr;
  bnd_item *had_last = nullptr;
  uint32_t had_count = 0;
  if (append) {
    b = find(name.c_str(), nullptr);
    if (!b) return fail = {SM_SEND_INVALID_BUNDLE, name_at}, SM_SEND_INVALID_BUNDLE;
    // Remembers the end of the existing items, the point to go back to if this statement fails.
    had_last = b->last_item;
    had_count = b->item_count;
  } else {
    discard(name.c_str());
    // The new bundle stays out of the list while its items are evaluated, so no lookup can find it
    // half built.
    b = make(name.c_str());
    if (!b) return fail = {SM_MALLOC, nullptr}, SM_MALLOC;
  }
  int rc = 0;
  p = skip_blanks(p);
  while (data && *p && !rc) {
    rc = send_item(b, p, fail);
    if (rc) break;
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p) rc = fail.message = SM_SEND_SYNTAX, fail.at = p;
  }
  if (rc) {
    // A failed send changes nothing: an appended bundle loses what this
    // statement added, a new one is not kept.
    if (append) drop_items_after(b, had_last, had_count);
    else free_bundle(b);
    return rc;
  }
  // Linking may push out the oldest bundle, so it waits until nothing more can fail.
  if (!append) link_head(b);
  return 0;
}

// Takes the first item off a bundle and frees it.
void drop_first(bnd_bundle *b) {
  // Frees the item, so any pointer to it must be replaced with the new first_item afterwards.
  bnd_item *it = b->first_item;
  if (!it) return;
  b->first_item = it->next;
  if (!b->first_item) b->last_item = nullptr;
  b->item_count--;
  sm_ffree(it->data);
  sm_ffree(it);
}

// The first target occurrence of a parsed target and its range end (-1 none).
void target_range(const edit_item_ref *t, const calc_ref &rec, int *first, int *range_end) {
  *first = 1;
  *range_end = -1;
  // An element gives its own occurrence twice, subscript 3 gives 3 and 3, a range of 3 to 5 gives
  // 3 and 5, and no subscript gives 1 and -1.
  if (rec.sub_flags & SUB_ELEMENT) {
    *first = *range_end = t->occurrence;
  } else if (occurrence_sub(rec)) {
    *first = rec.occurrence;
    *range_end = rec.range_end > *first ? rec.range_end : *first;
  }
}

}  // namespace

// Writes count occurrences (NUL-terminated texts one after another) into a
// target from its occurrence `first` and clears what it held beyond them.
void deliver_occurrences(edit_item_ref *t, const char *text, int count, int first, int range_end) {
  if ((t->kind & REF_KIND_MASK) <= REF_STORED_OCC && (t->elem_flags[1] & 0x40)) {
    // A word-wrapped target takes the occurrences as one text, its lines
    // separated by newlines, into its cleared array.
    std::string whole;
    for (int k = 0; k < count; ++k) {
      // The newline goes only between texts, so a single occurrence arrives unchanged.
      if (k) whole += '\n';
      whole += text;
      text += std::strlen(text) + 1;
    }
    edit_ww_ref_put(t, whole.c_str(), 1);
    return;
  }
  // With first 2 and four texts the last is 5; a range end of 4 lowers it to 4, and so would a
  // target maximum of 4. Texts beyond that are dropped silently.
  int last = first + count - 1;
  if (range_end > 0 && last > range_end) last = range_end;
  const int max = ref_max_occurs(t);
  if (last > max) last = max;
  // Must be measured before the writes below, which would change the answer.
  const int before = ref_in_use(t);
  for (int o = first; o <= last; ++o) {
    if (edit_ref_occur(t, o, REF_WRITE)) edit_ref_store(t, text);
    // Moves on even when the occurrence could not be reached, so each later one still gets its own
    // text.
    text += std::strlen(text) + 1;
  }
  if (before > 1) {
    int upto = before;
    if (range_end > 0 && range_end < upto) upto = range_end;
    // Blanks the leftovers from the top down: with 8 in use before and 3 written from 1,
    // occurrences 8 to 4 are cleared. Those outside the range or before first keep their values.
    for (int o = upto; o > last && o >= first; --o)
      if (edit_ref_occur(t, o, REF_WRITE)) edit_ref_store(t, "");
  }
}

namespace {

void deliver(bnd_item *it, edit_item_ref *t, const calc_ref &rec) {
  int first = 1, range_end = -1;
  target_range(t, rec, &first, &range_end);
  // An item with no occurrences has null data, but its count of 0 means the text is never read.
  deliver_occurrences(t, it->data, it->occ_count, first, range_end);
}

// A receive statement; in prepare mode the bundle is kept and each item
// keeps its resolved target for chunked delivery.
int receive(const char *text, Failure &fail, bool prepare = false) {
  // Without KEEP the bundle is used up as it is read. Errors found among the keywords or in the
  // item number leave it in place.
  const char *p = text ? text : "";
  bool keep = false, named = false, numbered = false, data = false;
  std::string name;
  int item_no = 1;
  const char *item_at = p;
  while (!data) {
    p = skip_blanks(p);
    if (!*p) break;
    const char *word_at = p;
    std::string w = read_word(p);
    if (w == "KEEP" && !keep) {
      keep = true;
    } else if (w == "BUNDLE" && !named) {
      named = true;
      vorl_value v{};
      const char *err = nullptr;
      int rc = eval_argument(p, VV_STRING, &v, &err);
      if (rc) {
        calc_value_free(&v);
        return fail = {rc, err}, rc;
      }
      name = value_text(v);
      calc_value_free(&v);
    } else if (w == "ITEM" && !numbered) {
      numbered = true;
      item_at = word_at;
      vorl_value v{};
      const char *err = nullptr;
      int rc = eval_argument(p, VV_INT, &v, &err);
      if (rc) {
        calc_value_free(&v);
        return fail = {rc, err}, rc;
      }
      // Any other kind of result is turned into text first and its leading digits are used.
      item_no = (v.kind == VV_INT || v.kind == VV_BOOL) ? v.payload.i : std::atoi(value_text(v).c_str());
      calc_value_free(&v);
      // Zero is refused, while a negative number is accepted and later treated as 1.
      if (item_no == 0) return fail = {SM_RECEIVE_ITEM_NUMBER, item_at}, SM_RECEIVE_ITEM_NUMBER;
    } else if (w == "DATA") {
      data = true;
    } else {
      return fail = {SM_RECEIVE_SYNTAX, word_at}, SM_RECEIVE_SYNTAX;
    }
  }
  bnd_bundle *b = find(name.c_str(), nullptr);
  // A plain receive from an unknown bundle succeeds without touching a target; only prepare
  // reports it.
  if (!b) return prepare ? -1 : 0;
  // Stores what the statement said, before prepare forces keep, because a failed chunk later
  // decides from it whether to drop the bundle.
  b->keep = keep ? 1 : 0;
  if (prepare) {
    b->recv_total = 0;
    b->recv_min_capacity = 0xFFFFFFFFu;
    // Releases targets left by an earlier prepare, which would otherwise be delivered to again or
    // lost when overwritten.
    for (bnd_item *i = b->first_item; i; i = i->next) {
      if (i->recv_target) edit_ref_free(i->recv_target, 1);
      i->recv_target = nullptr;
      i->recv_cursor = nullptr;
      i->recv_done = 0;
    }
    keep = true;  // a prepared bundle stays for its chunks
  }
  if (item_no < 2) item_no = 1;
  // ITEM 4 on a bundle of three fails here, and so does any receive from a bundle without items.
  if (static_cast<uint32_t>(item_no) > b->item_count)
    return fail = {SM_RECEIVE_ITEM_NUMBER, item_at}, SM_RECEIVE_ITEM_NUMBER;
  bnd_item *it = b->first_item;
  // Without KEEP, skipped items are freed for good: ITEM 3 discards the first two.
  for (int n = 1; n < item_no; ++n) {
    if (keep) it = it->next;
    else drop_first(b), it = b->first_item;
  }
  int rc = 0;
  p = skip_blanks(p);
  while (data && *p) {
    const char *target_at = p;
    calc_ref rec;
    const char *err = nullptr;
    rc = calc_parse_ref(&rec, &p, sm_getcurno(), sm_occur_no(), CALC_F_RANGES, &err);
    if (rc) {
      fail = {rc, err ? err : target_at};
      break;
    }
    edit_item_ref t;
    // The target is resolved at its first subscripted occurrence, or at 0 when it has no
    // occurrence subscript.
    if ((rec.sub_flags & SUB_EVERY) ||
        !edit_ref_from_parse(&rec, &t, occurrence_sub(rec) ? rec.occurrence : 0, REF_STRUCTURE)) {
      rc = fail.message = SM_FNUM, fail.at = target_at;
      break;
    }
    // More targets than items is an error, but the targets before this one have already received
    // their data.
    if (!it) {
      edit_ref_free(&t, 0);
      rc = fail.message = SM_RECEIVE_OVERFLOW, fail.at = target_at;
      break;
    }
    if (prepare) {
      // Kept in the item for the chunks: resolved, nothing copied yet.
      it->recv_target = static_cast<edit_item_ref *>(sm_fmalloc(sizeof(edit_item_ref)));
      // The item takes over the reference by plain copy below, so t is freed only on this failure.
      if (!it->recv_target) {
        edit_ref_free(&t, 0);
        rc = fail.message = SM_MALLOC, fail.at = nullptr;
        break;
      }
      *it->recv_target = t;
      int first = 1, range_end = -1;
      target_range(&t, rec, &first, &range_end);
      it->recv_first = first;
      it->recv_last = range_end;
      it->recv_cursor = it->data;
      it->recv_done = 0;
      const int capacity = ref_max_occurs(&t);
      // The smallest target sets the chunk size, so each chunk fits them all: capacities of 10 and
      // 4 give chunks of 4.
      if (static_cast<uint32_t>(capacity) < b->recv_min_capacity) b->recv_min_capacity = static_cast<uint32_t>(capacity);
    } else {
      deliver(it, &t, rec);
      edit_ref_free(&t, 0);
    }
    // Without KEEP the delivered item is freed at once, and the new first item is the next to
    // deliver.
    if (keep) it = it->next;
    else drop_first(b), it = b->first_item;
    p = skip_blanks(p);
    if (*p == ',') {
      p = skip_blanks(p + 1);
      continue;
    }
    if (*p) {
      rc = fail.message = SM_RECEIVE_SYNTAX, fail.at = p;
      break;
    }
  }
  if (prepare) {
    // The first item received sets how many occurrences the chunks carry.
    for (bnd_item *i = b->first_item; i; i = i->next)
      if (i->recv_target) {
        b->recv_total = static_cast<uint32_t>(i->occ_count);
        break;
      }
  }
  // Also reached after a failed target, so a receive without KEEP drops the bundle even when it
  // was only partly delivered.
  if (!keep) {
    unlink(b);
    free_bundle(b);
  }
  return rc;
}

}  // namespace

// An unknown bundle returns -1 but records 0 as the last error, as only positive results are
// message numbers.
int receive_prepare(const char *text) {
  Failure fail;
  int rc = receive(text, fail, true);
  state().last_error = rc > 0 ? rc : 0;
  return rc;
}

namespace {

// A success clears the last error too. The position is null on success and when memory ran out.
int finish(int rc, const Failure &fail, const char **error_pos) {
  state().last_error = rc;
  if (error_pos) *error_pos = rc && rc != SM_MALLOC ? fail.at : nullptr;
  return rc;
}

// Reduces message numbers to the public codes: -2 for lack of memory and -1 for any other failure,
// with the number itself still available from bnd_last_error().
int outcome(int rc) { return rc == 0 ? 0 : rc == SM_MALLOC ? -2 : -1; }

}  // namespace
}  // namespace fw::bundles

using namespace fw::bundles;

extern "C" {

int bnd_send(const char *text, const char **error_pos) {
  Failure fail;
  int rc = send(text, fail);
  return finish(rc, fail, error_pos);
}

int bnd_receive(const char *text, const char **error_pos) {
  Failure fail;
  int rc = receive(text, fail);
  return finish(rc, fail, error_pos);
}

int sm_send(const char *text) { return outcome(bnd_send(text, nullptr)); }
int sm_receive(const char *text) { return outcome(bnd_receive(text, nullptr)); }

}  // extern "C"
