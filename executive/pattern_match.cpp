// Field patterns: matching a text against a compiled form, and the field
// check that reports a mismatch.
//
// The matcher backtracks in the dialect's order (the longest take first) but
// keeps the outcome of every (item, repetition count, text position) it has
// tried, so the work grows with the text rather than with the number of
// ways to split it. Outcomes combine as a maximum: a match wins, otherwise
// the farther position, and at equal positions 2 over 1 over 3 (3 stands only
// when both sides say 3). With back references the spans of the referenced
// groups are part of the key.
#include <string>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "executive/edit_masks.h"
#include "executive/exe_internal.h"
#include "executive/executive_state.h"
#include "executive/field_props.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/patterns.h"
#include "executive/field_messages.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

namespace {

struct Outcome {
  int result;  // RX_MATCH ... RX_LONG
  int pos;     // one past the offending character
};

Outcome better(Outcome a, Outcome b) {
  if (a.result == RX_MATCH) return a;
  if (b.result == RX_MATCH) return b;
  if (a.pos != b.pos) return a.pos > b.pos ? a : b;
  if (a.result == RX_SHORT || b.result == RX_SHORT) return {RX_SHORT, a.pos};
  if (a.result == RX_LONG && b.result == RX_LONG) return a;
  return {RX_MISMATCH, a.pos};
}

struct Item {
  int kind;
  int flags;
  int ch;              // literal
  const uint8_t *ops;  // class operands
  int group;
  int lo, hi;
};

constexpr size_t kLongestText = 1024;

using Groups = fw::exe::RxGroups;
static_assert(sizeof(Groups::start) / sizeof(int) == RX_GROUPS);

enum Step { TAKE, BLANK, FAIL_CHAR, FAIL_END };

class Matcher {
 public:
  Matcher(const char *text, std::vector<Item> items, bool full, unsigned referenced)
      : t_(text), n_(static_cast<int>(std::char_traits<char>::length(text))), items_(std::move(items)),
        full_(full), referenced_(referenced) {
    for (int g = 0; g < RX_GROUPS; ++g) cur_.start[g] = cur_.end[g] = 0;
    fw::exe::state().rx_groups = cur_;
  }
  Outcome run() { return seq(0, 0); }

 private:
  const char *t_;
  int n_;
  std::vector<Item> items_;
  bool full_;
  unsigned referenced_;  // bit g: a back reference reads group g
  std::unordered_map<std::string, Outcome> memo_;
  Groups cur_;  // the spans along the attempt being tried

  // The first match found keeps its spans.
  Outcome matched(int p) {
    fw::exe::state().rx_groups = cur_;
    return {RX_MATCH, p};
  }

  enum { SEQ, STAR, COUNTED };

  std::string key(int kind, int i, int r, int p) const {
    std::string k;
    int words[4] = {kind, i, r, p};
    k.append(reinterpret_cast<const char *>(words), sizeof words);
    for (int g = 0; g < RX_GROUPS; ++g)
      if (referenced_ & (1u << g)) {
        int span[2] = {cur_.start[g], cur_.end[g]};
        k.append(reinterpret_cast<const char *>(span), sizeof span);
      }
    return k;
  }

  // Without back references an outcome depends on the item and the position
  // alone: plain tables; with them, the referenced spans are part of the key.
  std::vector<Outcome> flat_[3];  // by kind, item and position

  bool lookup(int kind, int i, int p, Outcome *o) {
    if (referenced_) {
      auto it = memo_.find(key(kind, i, 0, p));
      if (it == memo_.end()) return false;
      *o = it->second;
      return true;
    }
    std::vector<Outcome> &table = flat_[kind];
    if (table.empty()) table.assign(items_.size() * size_t(n_ + 1), Outcome{-9, 0});
    *o = table[size_t(i) * size_t(n_ + 1) + size_t(p)];
    return o->result != -9;
  }
  Outcome store(int kind, int i, int p, Outcome o) {
    if (referenced_) memo_[key(kind, i, 0, p)] = o;
    else flat_[kind][size_t(i) * size_t(n_ + 1) + size_t(p)] = o;
    return o;
  }
  template <class F>
  Outcome memo(int kind, int i, int p, F &&compute) {
    Outcome o;
    if (lookup(kind, i, p, &o)) return o;
    return store(kind, i, p, compute());
  }

  bool fits(const Item &it, int c) const {
    switch (it.kind) {
      case RX_LITERAL: return c == it.ch;
      case RX_ANY: return true;
      case RX_CLASS: return rx_class_member(it.ops, c, 0, 1) != 0;
      default: return false;
    }
  }

  // One repetition of a one-character item at p; the blank rule at the end.
  Step single(const Item &it, int p) const {
    if (p < n_) return fits(it, static_cast<unsigned char>(t_[p])) ? TAKE : FAIL_CHAR;
    if (it.kind != RX_ANY && fits(it, ' ')) return BLANK;
    return FAIL_END;
  }

  // A back reference at p: the length it takes, or -1 with *fail set.
  int backref(const Item &it, int p, int *fail) const {
    const int s = cur_.start[it.group];
    const int len = cur_.end[it.group] - s;
    for (int k = 0; k < len; ++k)
      if (p + k >= n_ || t_[p + k] != t_[s + k]) {
        *fail = p + k + 1;
        return -1;
      }
    return len > 0 ? len : 0;
  }

  // The text one repetition takes at p: 1 or the captured length (0 for a
  // blank taken at the end), -1 when none can be taken.
  int take(const Item &it, int p) const {
    if (it.kind == RX_BACKREF) {
      int fail = 0;
      int len = backref(it, p, &fail);
      return len > 0 ? len : -1;
    }
    return p < n_ && single(it, p) == TAKE ? 1 : -1;
  }

  Outcome seq(int i, int p) {
    const Item &it = items_[size_t(i)];
    if (it.kind == RX_END) {
      if (p == n_) return matched(p);
      return {RX_LONG, p + 1};
    }
    if (it.flags & RX_F_STAR) return star(i, p);
    if (it.flags & RX_F_COUNT) return counted(i, p);
    return memo(SEQ, i, p, [&]() -> Outcome {
      switch (it.kind) {
        case RX_GROUP_START: case RX_GROUP_END: {
          int &slot = it.kind == RX_GROUP_START ? cur_.start[it.group] : cur_.end[it.group];
          const int was = slot;
          slot = p;
          Outcome o = seq(i + 1, p);
          slot = was;
          return o;
        }
        case RX_BACKREF: {
          int fail = 0;
          const int len = backref(it, p, &fail);
          if (len < 0) return {RX_MISMATCH, fail};
          return seq(i + 1, p + len);
        }
        default:
          switch (single(it, p)) {
            case TAKE: return seq(i + 1, p + 1);
            case BLANK: return seq(i + 1, p);
            case FAIL_CHAR: return {RX_MISMATCH, p + 1};
            default: return {RX_SHORT, n_ + 1};
          }
      }
    });
  }

  // A starred item at p. Its takes are tried from the longest back, in a
  // loop rather than a recursion per character, so the stack grows with the
  // number of items only; every stop of the run keeps its outcome, which is
  // the star's outcome from there.
  Outcome star(int i, int p) {
    Outcome o;
    if (lookup(STAR, i, p, &o)) return o;
    const Item &it = items_[size_t(i)];
    // Every take has the same length (one character, or the captured text);
    // the run stops where a later stop's outcome is already known.
    int step = 0, count = 0;
    for (int len; (len = take(it, p + count * step)) > 0;) {
      step = len;
      ++count;
      if (lookup(STAR, i, p + count * step, &o)) break;
    }
    Outcome acc{RX_MISMATCH, -1};
    for (int k = count; k >= 0; --k) {
      const int q = p + k * step;
      if (lookup(STAR, i, q, &o)) {
        acc = o;
      } else if (!full_ && q == n_) {
        acc = store(STAR, i, q, matched(q));  // a valid beginning
      } else {
        if (acc.result != RX_MATCH) acc = better(acc, seq(i + 1, q));
        store(STAR, i, q, acc);
      }
    }
    return acc;
  }

  // A counted item at p: its minimum, then up to its maximum more, tried
  // from the longest back.
  Outcome counted(int i, int p) {
    Outcome o;
    if (lookup(COUNTED, i, p, &o)) return o;
    const Item &it = items_[size_t(i)];
    int q = p;
    for (int r = 0; r < it.lo; ++r) {
      if (it.kind == RX_BACKREF) {
        int fail = 0;
        const int len = backref(it, q, &fail);
        if (len < 0) return store(COUNTED, i, p, {RX_MISMATCH, fail});
        q += len;
        continue;
      }
      switch (single(it, q)) {
        case TAKE: ++q; break;
        case BLANK: break;
        case FAIL_CHAR: return store(COUNTED, i, p, {RX_MISMATCH, q + 1});
        default: return store(COUNTED, i, p, {RX_SHORT, n_ + 1});
      }
    }
    const int most = it.hi == RX_UNBOUNDED ? -1 : it.hi - it.lo;
    int step = 1, count = 0;
    for (int len; (most < 0 || count < most) && (len = take(it, q + count * step)) > 0; ++count) step = len;
    Outcome acc{RX_MISMATCH, -1};
    // It could take more than its maximum: too long so far.
    if (count == most && take(it, q + count * step) > 0) acc = {RX_LONG, q + count * step + 1};
    for (int k = count; k >= 0; --k) {
      const int at = q + k * step;
      if (!full_ && at == n_) {
        acc = matched(at);
        break;
      }
      acc = better(acc, seq(i + 1, at));
      if (acc.result == RX_MATCH) break;
    }
    return store(COUNTED, i, p, acc);
  }
};

// Decodes a sound form into items; false when it is damaged.
bool decode(const uint8_t *form, std::vector<Item> *items, unsigned *referenced) {
  if (rx_form_length(form, RX_MAX_FORM + 1) < 0) return false;
  *referenced = 0;
  for (int i = 0;;) {
    const int op = form[i];
    Item it{op & 0x0F, op & 0xF0, 0, nullptr, 0, 0, 0};
    if (op == RX_END) {
      it.flags = 0;
      items->push_back(it);
      return true;
    }
    int step = 1;
    switch (it.kind) {
      case RX_LITERAL: it.ch = form[i + 1]; step = 2; break;
      case RX_ANY: break;
      case RX_CLASS: {
        it.ops = form + i + 1;
        const int f = form[i + 1], l = form[i + 2];
        step = 3 + (f <= l ? l - f + 1 : 0);
        break;
      }
      default:
        it.group = form[i + 1];
        step = 2;
        if (it.kind == RX_BACKREF) *referenced |= 1u << it.group;
        else it.flags = 0;  // groups repeat neither by star nor by count
        break;
    }
    if (op & RX_F_COUNT) {
      it.lo = form[i + step];
      it.hi = form[i + step + 1];
      step += 2;
      if (it.flags & RX_F_STAR) it.flags &= ~RX_F_STAR;
    }
    items->push_back(it);
    i += step;
  }
}

}  // namespace

namespace fw::exe {
void rx_group_span(int group, int *start, int *end) {
  const bool ok = group >= 0 && group < RX_GROUPS;
  const Groups &g = fw::exe::state().rx_groups;
  if (start) *start = ok ? g.start[group] : 0;
  if (end) *end = ok ? g.end[group] : 0;
}
}  // namespace fw::exe

extern "C" {

int rx_match(const char *text, const uint8_t *form, int *fail_pos, int full) {
  if (fail_pos) *fail_pos = 0;
  std::vector<Item> items;
  unsigned referenced = 0;
  if (!text || !decode(form, &items, &referenced)) return RX_DAMAGED;
  // The matcher recurses once a character: a text far beyond any field's
  // length is refused as too long rather than risk the stack.
  if (std::char_traits<char>::length(text) > kLongestText) {
    if (fail_pos) *fail_pos = kLongestText + 1;
    return RX_LONG;
  }
  Matcher m(text, std::move(items), full != 0, referenced);
  Outcome o = m.run();
  if (fail_pos) *fail_pos = o.pos;
  return o.result;
}

int rx_check_field(int field, const char *text, const uint8_t *form, int full, int occurrence) {
  if (!text) text = "";
  int pos = 0;
  const int r = rx_match(text, form, &pos, full);
  if (r == RX_MATCH) return 0;
  const int len = static_cast<int>(std::char_traits<char>::length(text));
  if (!full) return r == RX_SHORT || (r == RX_MISMATCH && pos - 1 >= len) ? 0 : -1;
  scr_record *s = exe_current_screen();
  if (field < 1 || !s || field > static_cast<int>(s->n_elems)) return -1;
  fld_element *e = s->elem_table[field - 1];
  int offset = pos > 0 ? pos - 1 : 0;
  if (e->eflags[2] & EF2_RIGHT) offset += edit_fld_data_length(e->field) - len;
  offset = edit_mask_display_pos(e, offset);
  if (offset < 0) offset = 0;
  if (occurrence > 0) sm_o_off_gofield(field, occurrence, offset);
  else sm_off_gofield(field, offset);
  int message = SM_RX1;
  if (r == RX_LONG) message = SM_RX3;
  else if (r != RX_DAMAGED && pos - 1 >= len) message = SM_RX2;
  char example[256];
  fw::exe::field_error_with(message, rx_example(form, example, sizeof example) == 0 ? std::string("use ") + example : "");
  return -1;
}

}  // extern "C"
