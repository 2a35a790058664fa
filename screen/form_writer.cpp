// Form writer: saves an open screen as a compiled form file.
//
// The section writers run in the order of the record table of the format;
// write errors are not checked one by one: the stream keeps its first error
// and the main loop stops after the section in which it appeared.
#include "screen/form_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/chart_props.h"
#include "display/tab_cards.h"
#include "executive/ctrl_strings.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/form_format.h"
#include "screen/notify.h"
#include "screen/object_ids.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_screen.h"
#include "screen/sync_tview.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr int kServiceTag = 28;    // the screen's service record
constexpr int kSplittersTag = 30;  // the screen's splitter list

void put16(bytes &b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

cf_record_header short_record(int type, int subtype = 0) {
  cf_record_header h{};
  h.short_form = 1;
  h.type = type;
  h.subtype = subtype;
  return h;
}

void write_bytes(cfile *s, const bytes &b) {
  if (!b.empty()) cf_write(s, b.data(), static_cast<int>(b.size()));
}

// An object's edit area: its records and the terminating zero.
bytes edit_area(ext_node *const *list) {
  const uint8_t *p = ext_edits_of(list);
  if (!p) return bytes{0};
  return bytes(p, p + ext_edits_size(p));
}

// A graph's chart properties follow its flags, to the end of the item.
void append_chart_blob(bytes &it, obj_box *b) {
  long n = 0;
  uint8_t *blob = chart_props_build_blob(b, &n);
  if (!blob) return;
  it.insert(it.end(), blob, blob + n);
  sm_ffree(blob);
}

bool has_edits(ext_node *const *list) { return edit_area(list).size() > 1; }

int edit_count(ext_node *const *list) {
  const uint8_t *p = ext_edits_of(list);
  int n = 0;
  for (; p && *p; p += *p) ++n;
  return n;
}

// Fields in element order, each named by its first element.
std::vector<fld_record *> fields_of(scr_record *s) {
  std::vector<fld_record *> out;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e && e->field && e == &e->field->elems[0]) out.push_back(e->field);
  }
  return out;
}

int elem_no(const fld_record *f) { return f->elems[0].number; }

struct writer {
  cfile *s;
  scr_record *screen;
  int mode;
  long field_table_content = -1;  // where type 10's content starts
};

// ---- sections ----

void write_screen_record(writer &w) {
  scr_record *s = w.screen;
  uint8_t b[FF_SCREEN_BYTES] = {};
  b[0] = s->rows;
  b[1] = s->cols;
  fw::be::put_u16(b + 2, static_cast<uint16_t>(s->attr));
  b[4] = s->sflags2;
  fw::be::put_u16(b + 5, static_cast<uint16_t>(s->border_attr));
  fw::be::put_u32(b + 10, s->sflags & FF_SFLAGS_KEPT);
  b[14] = s->wkind;
  cf_record_header h = short_record(FF_SCREEN);
  cf_begin_record(w.s, &h);
  cf_write(w.s, b, sizeof b);
  cf_end_record(w.s, &h);
}

// The edit area a field record carries: layout edit, tab-card edit, own edits.
bytes field_edit_area(fld_record *f) {
  const fld_element &e = f->elems[0];
  bytes a = {FF_LAYOUT_LEN, FF_LAYOUT_EDIT, static_cast<uint8_t>(e.eflags[3] & 0x0F), 0, 0, 0};
  if (f->tag_bits & 0x0001) {
    if (auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT))) {
      a[3] = sh->max_length;
      a[4] = sh->incr;
      a[5] = sh->flags;
    }
  }
  a.push_back(static_cast<uint8_t>(((f->tag_bits >> 14) & 3) << 6));
  a.push_back(0);
  a.push_back(f->widget_type);
  uint8_t lb = 0;
  if (f->tag_bits & 0x0100) {
    if (ext_node *n = ext_find(&f->ext, EXT_LISTBOX))
      lb = static_cast<uint8_t>(*reinterpret_cast<uint8_t *>(n + 1) | 0x80);
  }
  a.push_back(lb);
  if (tab_card *card = f->widget_type == WT_TAB_CARD ? tab_card_node(f) : nullptr) {
    a.insert(a.end(), {4, TAB_EDIT_CARD, static_cast<uint8_t>(card->settings >> 8),
                       static_cast<uint8_t>(card->settings)});
  }
  bytes own = edit_area(&f->ext);
  a.insert(a.end(), own.begin(), own.end());
  return a;
}

void write_field_table(writer &w) {
  scr_record *s = w.screen;
  if (s->n_elems == 0) return;
  unsigned fields = 0, bytes_total = 0;
  for (fld_record *f : fields_of(s)) {
    ++fields;
    bytes_total += static_cast<unsigned>(field_edit_area(f).size());
  }
  cf_record_header h = short_record(FF_FIELD_TABLE);
  cf_begin_record(w.s, &h);
  w.field_table_content = cf_seek(w.s, 0, SEEK_CUR);
  for (unsigned v : {s->n_elems, s->n_elems, 0u, fields, bytes_total & 0xFFFF}) cf_write_u16(w.s, v);
  for (int k = 0; k < 5; ++k) cf_count_item(w.s, &h);
  cf_end_record(w.s, &h);
}

void write_fields(writer &w) {
  scr_record *s = w.screen;
  std::vector<fld_record *> fields = fields_of(s);
  if (fields.empty()) return;
  cf_record_header h = short_record(FF_FIELDS);
  cf_begin_record(w.s, &h);
  bool split = false;
  unsigned written = 0;
  for (fld_record *f : fields) {
    const fld_element &e0 = f->elems[0];
    bytes it(2, 0);
    it.push_back(f->n_elems);
    int rs = 0, cs = 0;
    if (f->n_elems >= 2) {
      if (f->tag_bits & 0x0080) {
        rs = 1;
      } else {
        rs = f->elems[1].row - e0.row;
        cs = f->elems[1].col - e0.col;
      }
    }
    it.push_back(static_cast<uint8_t>(rs));
    it.push_back(static_cast<uint8_t>(cs));
    it.push_back(e0.row);
    it.push_back(e0.col);
    // The attribute as the display computes it (colour edits applied,
    // an inherited background filled in).
    put16(it, fld_elem_attr(&f->elems[0]) & 0xFFFF);
    it.push_back(f->length);
    it.push_back(e0.eflags[0] & 0x9F);
    it.push_back(e0.eflags[1] | 0x80);
    it.push_back(e0.eflags[2] & 0x6F);
    for (int k = 0; k < f->n_elems; ++k) put16(it, static_cast<unsigned>(f->elems[k].number));
    bytes area = field_edit_area(f);
    it.insert(it.end(), area.begin(), area.end());
    fw::be::put_u16(it.data(), static_cast<uint16_t>(it.size()));
    long here = cf_seek(w.s, 0, SEEK_CUR);
    if (written > 0 && here + static_cast<long>(it.size()) - h.start > 65535) {
      if (!split && w.field_table_content >= 0) {
        cf_seek(w.s, w.field_table_content, SEEK_SET);
        cf_write_u16(w.s, written);
        cf_seek(w.s, here, SEEK_SET);
      }
      split = true;
      cf_end_record(w.s, &h);
      h = short_record(FF_FIELDS_MORE);
      cf_begin_record(w.s, &h);
    }
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
    ++written;
  }
  cf_end_record(w.s, &h);
}

void write_scrolling(writer &w) {
  cf_record_header h = short_record(FF_SCROLLING);
  cf_begin_record(w.s, &h);
  for (fld_record *f : fields_of(w.screen)) {
    fld_scroll_info *sc = f->scroll;
    if (!sc) continue;
    auto *sh = (f->tag_bits & 0x0001) ? reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT))
                                      : nullptr;
    bytes it;
    put16(it, static_cast<unsigned>(elem_no(f)));
    put16(it, sc->max_occurs >= 32767 ? 0u : static_cast<unsigned>(sc->max_occurs));
    it.push_back(sc->incr);
    it.push_back(sc->scflags & ~0x04);
    it.push_back(sh ? sh->max_length : f->length);
    it.push_back(sh ? sh->incr : 0);
    cf_split_record(w.s, &h, 8);
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_groups(writer &w) {
  scr_record *s = w.screen;
  if (s->n_groups < 2) return;
  cf_record_header h = short_record(FF_GROUPS);
  cf_begin_record(w.s, &h);
  std::vector<fld_record *> fields = fields_of(s);
  for (uint32_t g = 1; g < s->n_groups; ++g) {
    grp_record *grp = s->group_table[g];
    bytes members;
    unsigned n = 0;
    for (fld_record *f : fields) {
      auto *l = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
      if (l && l->group == grp) {
        put16(members, static_cast<unsigned>(elem_no(f)));
        ++n;
      }
    }
    bytes it(2, 0);
    put16(it, n);
    it.push_back(grp->gflags & 0x9F);
    it.insert(it.end(), members.begin(), members.end());
    bytes area = edit_area(&grp->ext);
    it.insert(it.end(), area.begin(), area.end());
    fw::be::put_u16(it.data(), static_cast<uint16_t>(it.size()));
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_table_views(writer &w) {
  obj_table_view *tv = scr_tview_first(w.screen);
  if (!tv) return;
  cf_record_header h = short_record(FF_TVIEWS);
  cf_begin_record(w.s, &h);
  for (; tv; tv = tv->next) {
    bytes members;
    unsigned n = 0;
    for (fld_record *f = tv->members; f;) {
      put16(members, static_cast<unsigned>(elem_no(f)));
      ++n;
      auto *l = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
      f = l ? l->next_member : nullptr;
    }
    bytes it(2, 0);
    put16(it, n);
    it.insert(it.end(), members.begin(), members.end());
    bytes area = edit_area(&tv->ext);
    it.insert(it.end(), area.begin(), area.end());
    fw::be::put_u16(it.data(), static_cast<uint16_t>(it.size()));
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_sync_groups(writer &w) {
  cf_record_header h = short_record(FF_SYNC);
  cf_begin_record(w.s, &h);
  for (grp_sync *y = scr_sync_first(w.screen); y; y = y->next) {
    fld_record *members[256];
    int n = grp_sync_members(y, members, 256);
    if (n == 0 && w.mode != 2) continue;
    bytes it(2, 0);
    put16(it, static_cast<unsigned>(n));
    for (int k = 0; k < n; ++k) put16(it, static_cast<unsigned>(elem_no(members[k])));
    bytes area = has_edits(&y->ext) ? edit_area(&y->ext) : bytes{};
    put16(it, static_cast<unsigned>(area.size()));
    it.insert(it.end(), area.begin(), area.end());
    fw::be::put_u16(it.data(), static_cast<uint16_t>(it.size()));
    cf_split_record(w.s, &h, static_cast<int>(it.size()));
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_texts(writer &w) {
  cf_record_header h = short_record(FF_TEXTS);
  cf_begin_record(w.s, &h);
  for (obj_display_text *t = w.screen->texts; t; t = t->next) {
    if (t->hidden) continue;
    size_t len = t->text ? strnlen(t->text, 255) : 0;
    bytes it;
    put16(it, static_cast<unsigned>(len + 8));
    it.push_back(t->row);
    it.push_back(t->col);
    put16(it, t->attr & 0xFFFF);
    it.push_back(static_cast<uint8_t>(len));
    if (len) it.insert(it.end(), t->text, t->text + len);
    it.push_back(0);
    cf_split_record(w.s, &h, static_cast<int>(it.size()));
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_text_edits(writer &w) {
  cf_record_header h = short_record(FF_TEXT_EDITS);
  cf_begin_record(w.s, &h);
  unsigned number = 0;
  for (obj_display_text *t = w.screen->texts; t; t = t->next) {
    if (t->hidden) continue;
    ++number;
    bytes area = edit_area(&t->ext);
    if (area.size() <= 1) continue;
    bytes it;
    put16(it, static_cast<unsigned>(area.size() + 6));
    put16(it, number);
    put16(it, static_cast<unsigned>(area.size()));
    it.insert(it.end(), area.begin(), area.end());
    cf_split_record(w.s, &h, static_cast<int>(it.size()));
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_boxes(writer &w) {
  cf_record_header h = short_record(FF_BOXES);
  cf_begin_record(w.s, &h);
  for (obj_box *b = w.screen->boxes; b; b = b->next) {
    if ((b->bflags & 0x1C1) == 0x1) continue;
    bytes it(2, 0);
    it.push_back(b->style);
    it.push_back(b->top);
    it.push_back(b->left);
    it.push_back(b->bottom);
    it.push_back(b->right);
    for (int k = 0; k < 3; ++k) put16(it, b->attr & 0xFFFF);
    // PENDING: grids (their descriptors become the grid edit and the member
    // tails); until they land a grid carries its own edits and flags only.
    tab_deck *deck = (b->bflags & BF_DECK) ? tab_deck_node(b) : nullptr;
    if (deck)
      it.insert(it.end(), {4, TAB_EDIT_DECK, static_cast<uint8_t>(deck->settings >> 8),
                           static_cast<uint8_t>(deck->settings)});
    if (has_edits(&b->ext)) {
      bytes area = edit_area(&b->ext);
      it.insert(it.end(), area.begin(), area.end());
    } else if (deck) {
      it.push_back(0);
    }
    put16(it, b->bflags & 0xFFFF);
    if (deck) {
      put16(it, static_cast<unsigned>(deck->cards.count));
      for (int i = 0; i < deck->cards.count; ++i)
        put16(it, static_cast<unsigned>(static_cast<tab_card *>(deck->cards.items[i])->card->elems[0].number - 1));
    }
    if (b->bflags & BF_GRAPH) append_chart_blob(it, b);
    fw::be::put_u16(it.data(), static_cast<uint16_t>(it.size()));
    cf_split_record(w.s, &h, static_cast<int>(it.size()));
    write_bytes(w.s, it);
    cf_count_item(w.s, &h);
  }
  cf_end_record(w.s, &h);
}

void write_values(writer &w) {
  cf_record_header h = short_record(FF_VALUES);
  cf_begin_record(w.s, &h);
  for (fld_record *f : fields_of(w.screen)) {
    if (ext_edit_find(&f->ext, ED_SDATETIME)) continue;
    // A scrolling array writes every occurrence in use, shown or stored.
    int m = f->n_elems;
    if (f->scroll) {
      int used = sm_num_occurs(elem_no(f));
      if (used > m) m = used;
    }
    // Room for the longest value an occurrence can hold (a shifting field's
    // data runs past its onscreen length).
    std::vector<char> buf(512);
    for (int occ = 1; occ <= m; ++occ) {
      int n = sm_o_getfield(buf.data(), elem_no(f), occ);
      if (n <= 0) continue;
      bytes it;
      put16(it, static_cast<unsigned>(n + 7));
      put16(it, static_cast<unsigned>(elem_no(f)));
      put16(it, static_cast<unsigned>(occ));
      it.insert(it.end(), buf.data(), buf.data() + n);
      it.push_back(0);
      cf_split_record(w.s, &h, static_cast<int>(it.size()));
      write_bytes(w.s, it);
      cf_count_item(w.s, &h);
    }
  }
  cf_end_record(w.s, &h);
}

void write_occ_props(writer &w) {
  for (fld_record *f : fields_of(w.screen)) {
    // Nodes sit newest first on the chain: write them oldest first.
    std::vector<prop_occ_node *> nodes;
    for (ext_node *e = ext_find(&f->ext, EXT_OCC_PROP); e; e = e->next)
      if (e->tag == EXT_OCC_PROP) nodes.insert(nodes.begin(), reinterpret_cast<prop_occ_node *>(e));
    for (prop_occ_node *n : nodes) {
      cf_record_header h = short_record(FF_OCC_PROPS);
      cf_begin_record(w.s, &h);
      cf_write_u16(w.s, static_cast<unsigned>(n->prop_id));
      char buf[PROP_OCC_VALUE_MAX + 1];
      bool any = false;
      for (int occ = 1; occ <= n->count; ++occ) {
        if (prop_occ_get(n, occ, buf) != 0 || !buf[0]) continue;
        int len = static_cast<int>(std::strlen(buf));
        if (cf_split_record(w.s, &h, len + 7)) cf_write_u16(w.s, static_cast<unsigned>(n->prop_id));
        cf_write_u16(w.s, static_cast<unsigned>(len + 7));
        cf_write_u16(w.s, static_cast<unsigned>(elem_no(f)));
        cf_write_u16(w.s, static_cast<unsigned>(occ));
        cf_write(w.s, buf, len + 1);
        cf_count_item(w.s, &h);
        any = true;
      }
      if (any) {
        cf_end_record(w.s, &h);
      } else {
        // Only the property id went out: drop the record.
        cf_seek(w.s, h.start, SEEK_SET);
        cf_truncate(w.s, h.start);
      }
    }
  }
}

void write_screen_edits(writer &w) {
  int n = edit_count(&w.screen->ext);
  if (n == 0) return;
  cf_record_header h = short_record(FF_SCREEN_EDITS);
  cf_begin_record(w.s, &h);
  write_bytes(w.s, edit_area(&w.screen->ext));
  h.count = static_cast<uint16_t>(n);
  cf_end_record(w.s, &h);
}

// Group selections: a single-selection group gives its selected item's
// number, any other group one bit per item, least significant bit first,
// the bits padded to a whole byte before each number and at the end.
void write_selections(writer &w) {
  scr_record *s = w.screen;
  if (s->n_groups < 2) return;
  bytes out;
  int byte = 0, used = 0;
  auto flush = [&] {
    if (used) out.push_back(static_cast<uint8_t>(byte));
    byte = used = 0;
  };
  for (uint32_t gi = 1; gi < s->n_groups; ++gi) {
    grp_record *g = s->group_table[gi];
    if (!g) continue;
    if (g->gflags & GF_SINGLE) {
      flush();
      put16(out, static_cast<unsigned>(edit_group_nth_selected(g, 1)));
      continue;
    }
    for (int item = 1; item <= g->n_occurs; ++item) {
      int on = edit_group_item_op(g, item, GRP_TEST);
      if (on < 0) continue;  // an item the group's fields do not have
      byte |= (on ? 1 : 0) << used;
      if (++used == 8) flush();
    }
  }
  flush();
  if (out.empty()) return;
  cf_record_header h = short_record(FF_SELECTIONS);
  cf_begin_record(w.s, &h);
  write_bytes(w.s, out);
  cf_end_record(w.s, &h);
}

// The screen's control strings: every key first, then each entry's string
// and label behind a length byte. An entry too long for its length byte
// cannot be written and is left out with its key.
void write_ctrl_strings(writer &w) {
  auto *t = static_cast<exe_ctrl_table *>(w.screen->ctrl_table);
  if (!t) return;
  bytes keys, texts;
  unsigned n = 0;
  for (const exe_ctrl_entry *e = t->entries; e->key != 0; ++e) {
    const char *str = e->string ? e->string : "";
    const size_t sl = std::strlen(str), ll = e->label ? std::strlen(e->label) + 1 : 0;
    const size_t len = 2 + sl + ll;
    if (len > 255) continue;
    put16(keys, static_cast<unsigned>(e->key));
    texts.push_back(static_cast<uint8_t>(len));
    texts.insert(texts.end(), str, str + sl + 1);
    if (e->label) texts.insert(texts.end(), e->label, e->label + ll);
    ++n;
  }
  if (n == 0) return;
  cf_record_header h = short_record(FF_CONTROLS);
  cf_begin_record(w.s, &h);
  write_bytes(w.s, keys);
  write_bytes(w.s, texts);
  h.count = static_cast<uint16_t>(n);
  cf_end_record(w.s, &h);
}

// Tab-card membership: fields by element slot, shown display texts and
// boxes that take part in walks, each counted from 0, with the element
// index of the card they lie on. A kind with nobody on a card writes no
// record.
void write_card_members(writer &w) {
  scr_record *s = w.screen;
  auto card_index = [](void *object) {
    tab_membership *m = tab_membership_node(object);
    return m && m->card && m->card->card ? m->card->card->elems[0].number - 1 : -1;
  };
  for (int subtype = 1; subtype <= 3; ++subtype) {
    bytes items;
    unsigned n = 0;
    auto add = [&](int card, int member) {
      if (card < 0) return;
      put16(items, static_cast<unsigned>(card));
      put16(items, static_cast<unsigned>(member));
      ++n;
    };
    if (subtype == 1) {
      for (uint32_t i = 0; i < s->n_elems; ++i)
        if (fld_element *e = s->elem_table[i]) add(card_index(e->field), static_cast<int>(i));
    } else if (subtype == 2) {
      int at = 0;
      for (obj_display_text *t = s->texts; t; t = t->next)
        if (!t->hidden) add(card_index(t), at++);
    } else {
      int at = 0;
      for (obj_box *b = s->boxes; b; b = b->next)
        if (!(b->bflags & BF_NO_WALK)) add(card_index(b), at++);
    }
    if (n == 0) continue;
    cf_record_header h = short_record(FF_CARD_MEMBERS, subtype);
    cf_begin_record(w.s, &h);
    write_bytes(w.s, items);
    h.count = static_cast<uint16_t>(n);
    cf_end_record(w.s, &h);
  }
}

// Service records: written by the service hook, for a screen that carries
// a service record (tag 28), when the hook is installed.
void write_service(writer &w) {
  if (!screen_service_hook || !ext_find(&w.screen->ext, kServiceTag)) return;
  ffile_hook_write out{w.s, w.screen};
  screen_service_hook(SCREEN_SERVICE_WRITE, 0, &out);
}

// Splitters and their pane cells: the splitter component writes them.
void write_splitters(writer &w) {
  if (!splitter_hook) return;
  ffile_hook_write out{w.s, w.screen};
  splitter_hook(SPLIT_OP_WRITE, 0, &out);
}

// Records kept on the screen (tag 19) go back as they came: header and
// content, in the order they were kept.
void write_kept(writer &w) {
  std::vector<ffile_kept_record *> kept;
  for (ext_node *e = ext_find(&w.screen->ext, FF_EXT_KEPT); e; e = e->next)
    if (e->tag == FF_EXT_KEPT) kept.insert(kept.begin(), reinterpret_cast<ffile_kept_record *>(e));
  for (ffile_kept_record *k : kept) {
    // Written whole, header first: a kept record without content stays.
    cf_record_header h = short_record(k->type, k->subtype);
    if (k->length + 6 > 65535) h.short_form = 0;
    h.length = static_cast<long>(k->length) + fw::records::header_size(h);
    h.count = k->count;
    cf_write_header(w.s, &h);
    if (k->length) cf_write(w.s, k + 1, static_cast<int>(k->length));
  }
}

using section_fn = void (*)(writer &);
const section_fn sections[] = {
    write_screen_record, write_field_table, write_fields,     write_scrolling,
    write_groups,        write_table_views, write_sync_groups, write_texts,
    write_text_edits,    write_boxes,       write_values,     write_occ_props,
    write_selections,    write_screen_edits, write_ctrl_strings, write_card_members,
    write_service,       write_splitters,   write_kept};

int choose_file_type(scr_record *s) {
  if (rw_hook && rw_hook(RW_OP_IS_REPORT, 0, s)) return CF_TYPE_REPORT;
  if (ext_find(&s->ext, kServiceTag)) return CF_TYPE_SERVICE;
  if (ext_find(&s->ext, kSplittersTag)) return CF_TYPE_SPLIT_SCREEN;
  return CF_TYPE_SCREEN;
}

}  // namespace

extern "C" {

int ffile_write_screen(scr_record *screen, cfile *s, int mode) {
  if (!screen || !s) return -1;
  fw::screen::notify(PI_N_SCREEN_SAVED, 0, screen);
  if (rw_hook) rw_hook(RW_OP_SAVING, mode, screen);
  if (screen->wkind == 1) {
    obj_pi_geometry_clear(OBJ_SCREEN, screen, nullptr);
    scr_walk(screen, obj_pi_geometry_clear, nullptr);
  }
  scr_font_flush(screen);
  scr_record *prev = exe_current_screen();
  exe_set_current_screen(screen);
  // The database interface hears of the save before and after it, with
  // its own answer handed back the second time.
  rt_db_hook db = rt_db_interface_hook();
  int db_answer = db ? db(RT_DB_OP_SAVE_SCREEN, 1, screen) : 0;
  // Every array goes back to its first occurrence, so that the store holds
  // every value and the file starts at the top.
  for (uint32_t i = 0; i < screen->n_elems; ++i) {
    fld_element *e = screen->elem_table[i];
    if (e && e->field && e == &e->field->elems[0] && e->field->scroll) scrl_set_top(e->number, 1, -1);
  }
  cf_file_header fh{FF_VERSION_WRITTEN, FF_FORMAT_WRITTEN,
                    static_cast<uint8_t>(choose_file_type(screen)), 0};
  int rc = cf_write_file_header(s, &fh);
  writer w{s, screen, mode};
  for (section_fn f : sections) {
    if (rc != 0 || cf_error(s)) {
      rc = -1;
      break;
    }
    f(w);
  }
  if (cf_error(s)) rc = -1;
  if (cf_write_end_mark(s, -1) != 0) rc = -1;
  if (db) db(RT_DB_OP_SAVE_SCREEN, db_answer, screen);
  exe_set_current_screen(prev);
  return rc;
}

int sm_save_screen(int screen_id, const char *file_name) {
  void *object = obj_by_id(PROP_SPACE_API, screen_id);
  if (!object) return SM_PR_OBJID;
  if (static_cast<obj_header *>(object)->kind != OBJ_SCREEN) return SM_PR_OBJ_TYPE;
  if (!file_name || !*file_name) return SM_NOFILE;
  // The new form goes to a fresh file beside the target and replaces it only
  // when it was written completely, so a failed save keeps the stored screen.
  std::string part = std::string(file_name) + ".part";
  cfile *s = cf_open_disk(part.c_str(), CF_MODE_CREATE);
  if (!s) return SM_NOFILE;
  int rc = ffile_write_screen(static_cast<scr_record *>(object), s, CF_MODE_CREATE);
  if (rc == 0 && cf_flush(s) != 0) rc = -1;
  cf_close(s, rc != 0);
  if (rc == 0 && rt_rename(part.c_str(), file_name) != 0) {
    sm_file_remove(part.c_str());
    rc = -1;
  }
  return rc == 0 ? 0 : SM_FILEIO;
}

int sm_l_save_screen(int screen_id, int library, const char *member) {
  void *object = obj_by_id(PROP_SPACE_API, screen_id);
  if (!object) return SM_PR_OBJID;
  if (static_cast<obj_header *>(object)->kind != OBJ_SCREEN) return SM_PR_OBJ_TYPE;
  klib *lib = lib_by_number(library);
  if (!lib) return SM_ERRLIB;
  if (!(lib->user_flags & LIB_UF_WRITABLE)) return SM_LIB_LERR_READONLY;
  if (!member || !*member) return SM_LIB_LERR_NEW;
  // The form is written whole into memory first and only then stored as
  // the member: a save that fails halfway keeps the member as it was.
  cfile *m = cf_open_memory();
  if (!m) return SM_FILEIO;
  int rc = ffile_write_screen(static_cast<scr_record *>(object), m, CF_MODE_CREATE);
  const long n = cf_size(m);
  std::vector<uint8_t> form;
  if (rc == 0 && n > 0) {
    form.resize(static_cast<size_t>(n));
    if (cf_seek(m, 0, SEEK_SET) != 0 || cf_read(m, form.data(), static_cast<int>(n)) != n) rc = -1;
  }
  cf_close(m, 0);
  if (rc != 0 || form.empty()) return SM_FILEIO;
  const bool existed = lib_find(lib, member) != nullptr;
  lib_member_stream *ms = lib_open_member(lib, member, 3, n);
  if (!ms) return SM_LIB_LERR_NEW;
  if (cf_write(&ms->hdr, form.data(), static_cast<int>(n)) != n) ms->failed = 1;
  if (cf_close(&ms->hdr, 0) != 0 || lib->error.code) {
    // Nothing was stored; a member made only for this save goes again.
    if (!existed && !lib->error.code) lib_delete_member(lib, member);
    return SM_FILEIO;
  }
  lib_checkin(lib, member);
  return 0;
}

}  // extern "C"
