// Writing and reading the body of one table view in the TM export stream.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "foundation/memory.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_field.h"
#include "tm/before_images.h"
#include "tm/change_tracking.h"
#include "tm/export_stream.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

namespace fw::tm::xport {

namespace {

// Carries the state of one table view through a byte stream of lettered records, each closed by a
// line feed. The export writes occurrences, column values, ranges, column names, before images,
// widget names and then the rows, and the import reads them back into a record on its own screen.
// That order matters: image cells are matched by position to the columns named earlier, and row
// values to the widgets named earlier, while unchanged values are refetched from images already
// loaded. Both directions run under a Scope, which lends them the transaction's screen and table
// view.
constexpr int kExportedTag = 24;

// The node must stay the first member, because pointers to it are cast to and from ExportedNode.
struct ExportedNode {
  ext_node node;
  int value;
};

// Takes either letter case and gives -1 for anything else, including the -1 that byte() returns at
// the end of the stream.
int hexval(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool bound_foreign(const tm_col_entry *e) {
  return (e->flags & TMC_FOREIGN) && (e->flags & TMC_BOUND) && e->source_kind != 0;
}
// The columns that have a cell in a before image. Export and make_cells both use this test, so the
// two sides agree on which columns count.
bool listed(const tm_col_entry *e) { return (e->flags & TMC_BOUND) && !(e->flags & TMC_EXPRESSION); }

// A widget without a name is labelled by the number of its first element, for instance "#12",
// which widget_named turns back into a field.
std::string widget_label(fld_record *f) {
  const char *name = tm_obj_name(f);
  if (name && *name) return name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%d", f->elems ? f->elems[0].number : 0);
  return buf;
}

// Reuses the mark if the field already has one, so repeated exports add no second node. If no node
// can be allocated the field stays unmarked and the export goes on.
void mark_exported(fld_record *f) {
  auto *n = reinterpret_cast<ExportedNode *>(ext_find(&f->ext, kExportedTag));
  if (!n) {
    n = reinterpret_cast<ExportedNode *>(ext_new(kExportedTag, sizeof(ExportedNode)));
    if (!n) return;
    ext_add(&f->ext, &n->node);
  }
  n->value = 1;
}

// Both ends of a range count as inside it: with first 2 and last 4, rows 2, 3 and 4 match.
bool in_range(tm_tv_info *r, int j) {
  for (tm_bi_range *g = r->ranges; g; g = g->next)
    if (j >= g->first && j <= g->last) return true;
  return false;
}

std::string field_text(int n, int occ) {
  const char *t = sm_o_fptr(n, occ);
  return t ? t : "";
}

// Context of the transaction's screen and current table view, put back at
// the end of an export or import.
struct Scope {
  scr_record *screen;
  tm_transaction *t;
  tm_tv_info *tv;
  // The old screen and table view are saved in the initializers, before the body replaces them. A
  // record without a transaction changes neither, and a transaction without a screen keeps the
  // current one.
  explicit Scope(tm_tv_info *r) : screen(exe_current_screen()), t(r->transaction), tv(t ? t->current_tv : nullptr) {
    if (t && t->screen) exe_set_current_screen(static_cast<scr_record *>(t->screen));
    if (t) t->current_tv = r;
  }
  ~Scope() {
    if (t) t->current_tv = tv;
    exe_set_current_screen(screen);
  }
};

}  // namespace

// Writes a head digit and then the value in hex. The head's low three bits hold the digit count
// less one and its bit 8 the sign: 26 gives "11a", -1 gives "81" and 0 gives "00".
std::string encode_int(long value) {
  char digits[24];
  // Negating as unsigned keeps the smallest long from overflowing.
  const unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // The mask leaves at most eight digits, so the count less one fits the three bits the head has
  // for it.
  std::snprintf(digits, sizeof digits, "%lx", magnitude & 0xFFFFFFFFUL);
  const int len = int(std::strlen(digits));
  const int head = (len - 1) | (value < 0 ? 8 : 0);
  return std::string(1, "0123456789abcdef"[head]) + digits;
}

// Reverses encode_int: "11a" has head 1, so two digits follow and give 26. A character that is no
// hex digit, or the end of the stream, yields -1, which a caller cannot tell from a stored -1.
long In::integer() {
  const int h = hexval(byte());
  if (h < 0) return -1;
  long v = 0;
  for (int i = 0; i <= (h & 7); ++i) {
    const int d = hexval(byte());
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return (h & 8) ? -v : v;
}

// Counts bytes instead of looking for a terminator, so a text may itself contain line feeds or
// record letters. The null text, written with length -1, comes back as an empty one.
bool In::text(std::string *out) {
  out->clear();
  const long n = integer();
  for (long i = 0; i < n; ++i) {
    const int c = byte();
    if (c < 0) return false;
    out->push_back(static_cast<char>(c));
  }
  return true;
}

// Leaves out rows the importer need not be sent, unless all is set. Returns -1 only when the
// buffer for a wrapped text cannot be allocated, by which time part of the stream is already
// written.
int export_body(Out &out, tm_tv_info *r, int all) {
  Scope scope(r);
  tm_transaction *t = r->transaction;
  out.letter('O');
  out.integer(r->current_occ);
  out.integer(r->parenting_occ);
  out.lf();
  for (tm_col_entry *e = r->key_cols; e; e = e->next)
    if (bound_foreign(e)) {
      out.letter('K'), out.text(e->text), out.text(e->value), out.lf();
    }
  for (tm_col_entry *e = r->insert_cols; e; e = e->next)
    if (bound_foreign(e)) {
      out.letter('I'), out.text(e->text), out.text(e->value), out.lf();
    }
  for (tm_bi_range *g = r->ranges; g; g = g->next) out.letter('S'), out.integer(g->first), out.integer(g->last), out.lf();
  for (tm_col_entry *e = r->key_cols; e; e = e->next)
    if (listed(e)) out.letter('Q'), out.text(e->text), out.lf();
  for (tm_col_entry *e = r->select_cols; e; e = e->next)
    if (listed(e)) out.letter('q'), out.text(e->text), out.lf();
  // Each image is a D record followed by its k and n cells, which carry no column name and rely on
  // the order of the Q and q records above.
  for (tm_bi_node *b = r->images_first; b; b = b->next) {
    out.letter('D');
    out.integer(tm_bi_state(r, b));
    out.integer(b->occurrence);
    out.lf();
    for (tm_bi_cell *c = b->key_values; c; c = c->next) out.letter('k'), out.text(c->text), out.lf();
    for (tm_bi_cell *c = b->select_values; c; c = c->next) out.letter('n'), out.text(c->text), out.lf();
  }
  // The order of this list fixes the order of the values in every row below.
  std::vector<fld_record *> widgets;
  const bool web = sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) == 1;
  for (fld_record *m = tm_tv_first_member(static_cast<obj_table_view *>(r->tv_object)); m; m = tm_next_member(m)) {
    widgets.push_back(m);
    out.letter('N'), out.text(widget_label(m).c_str()), out.lf();
    if (web) mark_exported(m);
  }
  const int last = std::max(tm_tv_occ_count(r->tv_object, 2), tm_tv_occ_count(r->tv_object, 1));
  // In these cases no row counts as changed, so each one is skipped or, with all set, written in
  // full.
  const bool quiet_mode = !t || t->mode == TM_INITIAL_MODE || t->mode == TM_VIEW_MODE || !r->updatable;
  int skipped = 0;
  for (int j = 1; j <= last; ++j) {
    // A row inside a range that has no before image is taken as unchanged since it was fetched.
    const bool skip = quiet_mode || (in_range(r, j) && !tm_bi_find(r, j));
    if (skip && !all) {
      ++skipped;
      continue;
    }
    // A run of skipped rows becomes one record ahead of the next written row. If rows 1 to 3 are
    // skipped, "u" with 3 comes before row 4, and the importer moves its row count from 1 to 4.
    if (skipped) out.letter('u'), out.integer(skipped), out.lf();
    skipped = 0;
    for (fld_record *w : widgets) {
      const int n = w->elems[0].number;
      const bool wrapped = fw::props::field_word_wrapped(w);
      // A wrapped array's text goes out whole with row 1. Later rows still write a "w" to hold the
      // widget's place, since the importer matches values by position.
      if (wrapped && j > 1) {
        out.letter('w'), out.lf();
        continue;
      }
      std::string value;
      if (wrapped) {
        // The whole text of the array, every line of it.
        const int length = std::max(sm_ww_length(n), 0);
        // One byte more than the text, for its terminator.
        char *whole = static_cast<char *>(sm_fmalloc(size_t(length) + 1));
        if (!whole) return -1;
        value = sm_ww_read(n, whole, length + 1, 0) >= 0 ? whole : "";
        sm_ffree(whole);
      } else {
        value = field_text(n, j);
      }
      // A skipped row sent because of all is written in full, without asking for an image.
      const char *bi = skip ? nullptr : sm_o_get_bi_data(n, j);
      // A value equal to its before image is sent as a bare "i", and the importer takes the text
      // from the image.
      if (bi && value == bi) {
        out.letter('i'), out.lf();
      } else {
        out.letter('d'), out.text(value.c_str()), out.lf();
      }
    }
  }
  if (skipped) out.letter('u'), out.integer(skipped), out.lf();
  out.letter('E'), out.lf();
  return 0;
}

namespace {

// A column named in the stream, matched with the record's entry or not.
struct StreamColumn {
  tm_col_entry *entry;
};

// A widget of the current screen by name or "#number".
fld_record *widget_named(const std::string &name) {
  scr_record *s = exe_current_screen();
  if (!s || name.empty()) return nullptr;
  if (name[0] == '#') {
    const int n = std::atoi(name.c_str() + 1);
    // Field numbers start at 1 and the table at 0. A number outside the screen's elements gives
    // null.
    return n >= 1 && n <= int(s->n_elems) ? s->elem_table[n - 1]->field : nullptr;
  }
  return fld_by_name(name.c_str(), s);
}

tm_col_entry *entry_named(tm_col_entry *list, const std::string &text) {
  for (tm_col_entry *e = list; e; e = e->next)
    if ((e->flags & TMC_BOUND) && e->text && text == e->text) return e;
  return nullptr;
}

// Builds one cell for each listed column of the record, in the record's order, whatever order the
// stream used. A column the stream lacks gets an empty text, and if the stream names one twice the
// later cell wins.
tm_bi_cell *make_cells(tm_col_entry *list, const std::vector<StreamColumn> &columns,
                       const std::vector<std::string> &cells) {
  tm_bi_cell *head = nullptr, **tail = &head;
  for (tm_col_entry *e = list; e; e = e->next) {
    if (!listed(e)) continue;
    std::string v;
    for (size_t i = 0; i < columns.size() && i < cells.size(); ++i)
      if (columns[i].entry == e) v = cells[i];
    auto *c = static_cast<tm_bi_cell *>(mem_zalloc(sizeof(tm_bi_cell)));
    // Without memory the cells made so far are returned as a shorter list.
    if (!c) break;
    c->text = sm_strdup(v.c_str());
    *tail = c;
    tail = &c->next;
  }
  return head;
}

// Switches change tracking off while the import clears and fills fields, and restores the former
// setting on every return.
struct TrackingHold {
  int was;
  TrackingHold() : was(tm_set_change_tracking(0)) {}
  ~TrackingHold() { tm_set_change_tracking(was); }
};

}  // namespace

// Reads records until E, the one successful end. A wrong first letter, a stream that ends early,
// rows before any widget name or a failed allocation return -1, and what was read until then stays
// in the record and the fields.
int import_body(In &in, tm_tv_info *r) {
  Scope scope(r);
  TrackingHold hold;
  if (in.letter() != 'O') return -1;
  r->current_occ = int(in.integer());
  r->parenting_occ = int(in.integer());
  in.lf();
  // Counted again from the D records below.
  r->deleted_images = 0;
  // The stream's ranges and images replace the record's, also when it has
  // none.
  tm_bi_free_ranges(r);
  tm_bi_free_images(r);
  std::vector<StreamColumn> keys, selects;
  std::vector<fld_record *> widgets;  // null: unmatched
  tm_bi_node *pending = nullptr;
  std::vector<std::string> key_cells, sel_cells;
  // An image can only be linked in once its cells are read. make_cells then sorts them by the
  // columns collected from the Q and q records.
  auto finish_image = [&] {
    if (!pending) return;
    pending->key_values = make_cells(r->key_cols, keys, key_cells);
    pending->select_values = make_cells(r->select_cols, selects, sel_cells);
    tm_bi_append(r, pending);
    pending = nullptr;
  };
  std::string a, b;
  int occ = 1;
  for (;;) {
    const int c = in.letter();
    // Any letter but a cell's ends the open image. The end of the stream does too, so the node is
    // handed to the record before the return.
    if (c != 'k' && c != 'n') finish_image();
    switch (c) {
      case -1: return -1;
      case 'K': case 'I': {
        in.text(&a), in.text(&b), in.lf();
        tm_col_entry *e = entry_named(c == 'K' ? r->key_cols : r->insert_cols, a);
        // Only entries the export would have written accept a value. The old text is freed before
        // the copy takes its place.
        if (e && bound_foreign(e)) {
          mem_free(e->value);
          e->value = sm_strdup(b.c_str());
        }
        break;
      }
      case 'S': {
        const int first = int(in.integer()), last = int(in.integer());
        in.lf();
        auto *g = static_cast<tm_bi_range *>(mem_zalloc(sizeof(tm_bi_range)));
        if (!g) return -1;
        g->first = first, g->last = last;
        // Goes to the tail, so the ranges keep the order of the stream.
        tm_bi_range **pp = &r->ranges;
        while (*pp) pp = &(*pp)->next;
        *pp = g;
        break;
      }
      case 'Q': case 'q': {
        in.text(&a), in.lf();
        // A column counts only if the screen has a widget of that name. Otherwise a null entry is
        // stored, so that later cells keep their positions.
        tm_col_entry *e = widget_named(a) ? entry_named(c == 'Q' ? r->key_cols : r->select_cols, a) : nullptr;
        (c == 'Q' ? keys : selects).push_back({e});
        break;
      }
      case 'D': {
        pending = static_cast<tm_bi_node *>(mem_zalloc(sizeof(tm_bi_node)));
        if (!pending) return -1;
        pending->state = int(in.integer());
        pending->occurrence = int(in.integer());
        in.lf();
        if (pending->state == TM_BI_DELETED) ++r->deleted_images;
        key_cells.clear(), sel_cells.clear();
        break;
      }
      case 'k': case 'n':
        in.text(&a), in.lf();
        (c == 'k' ? key_cells : sel_cells).push_back(a);
        break;
      case 'N': {
        in.text(&a), in.lf();
        fld_record *f = widget_named(a);
        // A widget that now belongs to another table view is treated as unmatched. Its null still
        // takes a place in the list, so its values are read and dropped.
        if (f && tm_member_tv(f) != r->tv_object) f = nullptr;
        if (f) sm_clear_array(f->elems[0].number);
        widgets.push_back(f);
        break;
      }
      case 'u': {
        if (widgets.empty()) return -1;
        const long count = in.integer();
        in.lf();
        // The stream holds no values for these rows. They are only flagged as validated before the
        // row count moves past them.
        for (long i = 0; i < count; ++i)
          for (fld_record *f : widgets)
            if (f) sm_o_bitop(f->elems[0].number, occ + int(i), BIT_SET, N_VALIDED);
        occ += int(count);
        break;
      }
      case 'd': case 'i': case 'w': {
        if (widgets.empty()) return -1;
        int letter = c;
        // One pass reads a whole row, one record for each widget. The main loop has already read
        // the first letter, so only later widgets fetch their own.
        for (size_t k = 0; k < widgets.size(); ++k) {
          if (k) letter = in.letter();
          if (letter != 'd' && letter != 'i' && letter != 'w') {
            // A row with too few values ends here. The letter, or the -1 at the end of the stream,
            // goes back for the main loop to handle.
            in.unread(letter);
            break;
          }
          fld_record *f = widgets[k];
          if (letter == 'd') {
            in.text(&a), in.lf();
            if (f && fw::props::field_word_wrapped(f)) {
              sm_clear_array(f->elems[0].number);
              sm_ww_write(f->elems[0].number, a.c_str(), 0);
            } else if (f) {
              sm_o_putfield(f->elems[0].number, occ, a.c_str());
            }
          } else {
            in.lf();
            if (letter == 'i' && f) {
              const char *bi = sm_o_get_bi_data(f->elems[0].number, occ);
              // Without an image the field's present text is written back.
              std::string v = bi ? bi : field_text(f->elems[0].number, occ);
              sm_o_putfield(f->elems[0].number, occ, v.c_str());
            }
          }
        }
        ++occ;
        break;
      }
      case 'E':
        in.lf();
        return 0;
      default: break;
    }
  }
}

}  // namespace fw::tm::xport

// Looks for the mark on a field of the current screen. Fields count from 1, and a number out of
// range or a field without a mark gives 0.
extern "C" int sm_tm_ap_exported(int field) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > int(s->n_elems)) return 0;
  auto *n = reinterpret_cast<fw::tm::xport::ExportedNode *>(ext_find(&s->elem_table[field - 1]->field->ext, 24));
  return n && n->value == 1 ? 1 : 0;
}
