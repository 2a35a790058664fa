// Field references: turning every form of address into one item reference.
#include "executive/field_ref.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "executive/edit_masks.h"
#include "executive/exe_internal.h"
#include "executive/groups_selection.h"
#include "executive/local_data_blocks.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/vorl_vars.h"

namespace {

// Scope codes of a parsed reference (its qualifier kinds).
enum { SCOPE_CURRENT = CALC_QUAL_NONE, SCOPE_WINDOW = CALC_QUAL_SCREEN,
       SCOPE_EVERY_WINDOW = CALC_QUAL_ALL_SCREENS, SCOPE_WINDOW_NO = CALC_QUAL_SCREEN_NO,
       SCOPE_BLOCK = CALC_QUAL_LDB, SCOPE_EVERY_BLOCK = CALC_QUAL_ALL_LDBS };
// Subscript flags of a parsed reference.
enum { SUB_GIVEN = CALC_SUB_GIVEN, SUB_ELEMENT = CALC_SUB_ELEMENT };

// The occurrence or element a parsed subscript gives (the element form
// carries both flags).
bool element_sub(const calc_ref *p) { return p->sub_flags & SUB_ELEMENT; }
// The element form sets both flags, so SUB_GIVEN by itself does not prove an occurrence subscript.
bool occurrence_sub(const calc_ref *p) { return (p->sub_flags & SUB_GIVEN) && !element_sub(p); }

// A shift length counts here only when it exceeds the display length: length 10 with maximum 40
// gives 40, with maximum 5 it stays 10. Nothing is taken off for radio buttons or check boxes,
// unlike in edit_fld_data_length.
int shift_length(const fld_record *f) {
  if (!(f->tag_bits & 0x0001)) return f->length;
  auto *sh = reinterpret_cast<const fld_shift_info *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_SHIFT));
  return sh && sh->max_length > f->length ? sh->max_length : f->length;
}

// Zero-based. The subtraction is valid because e lies in its own field's elems array.
int field_index_in(const fld_element *e) { return static_cast<int>(e - e->field->elems); }

// Fills a reference from element `e` at occurrence `occ` (0: the element's own).
edit_item_ref *fill_element_plain(edit_item_ref *ref, fld_element *e, int occ, int mode) {
  fld_record *f = e->field;
  // A shifting field's buffers hold its whole total length.
  ref->length = static_cast<unsigned char>(shift_length(f));
  ref->screen = f->screen;
  if (f->scroll) {
    // A top_occ that is not positive is read as 1, the unscrolled position.
    int top = f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
    if (occ == 0) occ = edit_elem_occurrence(e);
    if (occ < 1 || occ > f->scroll->max_occurs) return nullptr;
    // With top 4 and three elements, occurrence 5 has index 1 and is shown, while occurrence 7 has
    // index 3 and lies outside the view.
    const int idx = occ - top;
    const bool shown = idx >= 0 && idx < f->n_elems;
    const bool wrapped = f->elems[0].eflags[1] & 0x40;
    // A reference may be refilled through edit_ref_occur, so the mark of an earlier failed fetch
    // must not linger.
    ref->flags &= ~REF_NO_DATA;
    if (!shown || mode == REF_STORE_SIDE || wrapped) {
      // Kept in the array's scroll store: fetched into a buffer the reference
      // owns (a shown line of a word-wrapped array is still kind 1).
      ref->kind = shown && mode != REF_STORE_SIDE ? REF_SHOWN_OCC : REF_STORED_OCC;
      if (ref->screen && (ref->screen->sflags & SF_LDB)) ref->kind |= REF_ON_LDB;
      ref->occurrence = occ;
      // An occurrence outside the view borrows the first element, so the field record can still be
      // reached through ref->object.
      ref->object = shown ? &f->elems[idx] : &f->elems[0];
      std::memcpy(ref->elem_flags, f->scroll->elem_flags, 4);
      if (!(ref->flags & REF_OWNS_DATA)) ref->data = nullptr;  // never an element's buffer
      // A failed fetch does not fail the fill: the reference stays valid and carries REF_NO_DATA.
      // With REF_STRUCTURE no fetch is tried.
      if (mode != REF_STRUCTURE && scrl_store_get(ref) != 0) ref->flags |= REF_NO_DATA;
      if (wrapped) {
        // The lines of a wrapped text share the first element's flags.
        std::memcpy(ref->elem_flags, f->elems[0].eflags, 4);
        ref->override_attr = f->elems[0].override_attr;
      }
      if (mode != REF_STRUCTURE && !(ref->flags & REF_NO_DATA)) edit_mask_strip(ref);
      return ref;
    }
    e = &f->elems[idx];
    ref->kind = REF_SHOWN_OCC;
  } else {
    // Without scrolling an occurrence is simply an element, counted from 1.
    if (occ == 0) occ = field_index_in(e) + 1;
    if (occ < 1 || occ > f->n_elems) return nullptr;
    e = &f->elems[occ - 1];
    ref->kind = REF_ELEMENT;
  }
  if (ref->screen && (ref->screen->sflags & SF_LDB)) ref->kind |= REF_ON_LDB;
  ref->occurrence = occ;
  ref->object = e;
  std::memcpy(ref->elem_flags, e->eflags, 4);
  ref->override_attr = e->override_attr;
  // Points into the element's live buffer without owning it. An owned buffer has to be released
  // before a refill reaches this line, which edit_ref_occur does.
  ref->data = e->text;
  // A masked field is read without its mask's literals.
  if (mode != REF_STRUCTURE) edit_mask_strip(ref);
  return ref;
}

// True when items of the screen read from and write to their block
// namesakes: while its entry or exit processing runs, unless it is a block
// itself or a block is being read.
bool links_to_blocks(const scr_record *s) {
  return s && (s->sflags & SF_ENTRY_PENDING) && !(s->sflags & SF_LDB) && !ldb_links_suspended() &&
         ldb_is_active();
}

// Fills the element as the plain fill does; a field linked to a block
// field takes that field's value into a buffer of its own instead.
edit_item_ref *fill_element(edit_item_ref *ref, fld_element *e, int occ, int mode, bool link = true) {
  ref->flags &= ~REF_LINKED;
  auto *namesake = link && links_to_blocks(e->field->screen) ? ldb_link_of(e->field) : nullptr;
  // Only a field can supply the value of a field. With no namesake, or one of another kind, the
  // screen's own text is used.
  if (!namesake || static_cast<obj_header *>(namesake)->kind != OBJ_FIELD)
    return fill_element_plain(ref, e, occ, mode);
  const uint16_t keep = ref->flags;
  // The structural fill settles length, kind and occurrence first. The block is then read at the
  // occurrence found here, which matters when occ came in as 0.
  if (!fill_element_plain(ref, e, occ, REF_STRUCTURE)) return nullptr;
  edit_item_ref block;
  edit_ref_init(&block);
  const bool linked =
      edit_ref_of_field_occ(&block, static_cast<fld_record *>(namesake), ref->occurrence, REF_READ) &&
      ldb_transfer_to_screen_ref(&block, ref);
  edit_ref_free(&block, 0);
  if (linked) {
    ref->flags |= REF_LINKED;
    return ref;
  }
  // The transfer did not succeed, so whatever buffer it left is released and the flags go back to
  // their earlier state. REF_OWNS_DATA must stay off, as that buffer is gone. The plain fill then
  // runs in the mode first asked for.
  edit_ref_free(ref, 0);
  ref->flags = keep & ~REF_OWNS_DATA;
  return fill_element_plain(ref, e, occ, mode);
}

// The value of a group linked to a block group: the number the block's
// group holds, written at the start of a blank value of the group's width.
bool linked_group_value(edit_item_ref *ref, grp_record *g) {
  edit_item_ref block;
  edit_ref_init(&block);
  if (!edit_ref_of_object(&block, g, ref->occurrence, REF_READ, 0)) {
    edit_ref_free(&block, 0);
    return false;
  }
  long value = 0;
  bool digits = false, negative = false;
  // Collects the digits and skips other characters, so "-12 " gives -12 and a blank value gives no
  // digits, which leaves the result blank.
  for (int i = 0; block.data && i < block.length; ++i) {
    const char c = block.data[i];
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      digits = true;
    }
  }
  edit_ref_free(&block, 0);
  auto *buf = static_cast<char *>(sm_fmalloc(size_t(ref->length) + 1));
  if (!buf) return false;
  std::memset(buf, ' ', ref->length);
  buf[ref->length] = '\0';
  if (digits) {
    const std::string text = std::to_string(negative ? -value : value);
    // Left-aligned and cut to the group's width: 7 in width 2 becomes "7 ", and 125 becomes "12".
    std::memcpy(buf, text.data(), std::min<size_t>(text.size(), ref->length));
  }
  // The old buffer is released only once the new value is complete, so a failed allocation leaves
  // the reference as it was.
  if (ref->flags & REF_OWNS_DATA) sm_ffree(ref->data);
  ref->data = buf;
  ref->flags |= REF_OWNS_DATA | REF_LINKED;
  return true;
}

// By field number on a screen, with an element or an occurrence.
edit_item_ref *fill_by_number(edit_item_ref *ref, scr_record *s, int n, int element, int occ, int mode) {
  if (!s || n < 1 || n > static_cast<int>(s->n_elems)) return nullptr;
  fld_element *e = s->elem_table[n - 1];
  if (!e || !e->field) return nullptr;  // a form still being read may lack it
  fld_record *f = e->field;
  // An element is turned into the occurrence it shows at present. With the array scrolled to 4,
  // element 2 stands for occurrence 5. When both are given, the element wins.
  if (element) {
    if (element < 1 || element > f->n_elems) return nullptr;
    ref->flags |= REF_ELEMENT_SUB;
    e = &f->elems[element - 1];
    occ = f->scroll ? edit_elem_occurrence(e) : element;
  } else if (occ) {
    ref->flags |= REF_EXPLICIT_SUB;
    if (!f->scroll) e = &f->elems[0];
  } else {
    // A bare number means the element with that number, so the occurrence follows from its place
    // in the array.
    occ = f->scroll ? edit_elem_occurrence(e) : field_index_in(e) + 1;
  }
  if (occ < 1) return nullptr;
  if (!f->scroll) e = &f->elems[0];
  ref->screen = s;
  // From here the occurrence carries the position, so the first element is passed and
  // fill_element_plain finds the right one from occ.
  return fill_element(ref, f->scroll ? &f->elems[0] : e, occ, mode);
}

edit_item_ref *fill_group(edit_item_ref *ref, grp_record *g, int occ, int mode, bool link = true) {
  ref->flags &= ~REF_LINKED;
  int digits = 1;
  // The value of a group is an occurrence number, so its width is the digits of the largest one: 9
  // occurrences give 1, 12 give 2.
  for (int n = g->n_occurs; n >= 10; n /= 10) ++digits;
  ref->kind = REF_GROUP;
  if (g->screen && (g->screen->sflags & SF_LDB)) ref->kind |= REF_ON_LDB;
  ref->length = static_cast<unsigned char>(digits);
  ref->object = g;
  ref->screen = g->screen;
  ref->occurrence = occ ? occ : 1;
  // REF_STRUCTURE ends before any value is formed, so ref->data is not filled in.
  if (mode == REF_STRUCTURE) return ref;
  if (link && links_to_blocks(g->screen)) {
    auto *namesake = static_cast<obj_header *>(ldb_link_of(g));
    if (namesake && namesake->kind == OBJ_GROUP &&
        linked_group_value(ref, reinterpret_cast<grp_record *>(namesake)))
      return ref;
  }
  return edit_group_value(ref, ref->occurrence) == 0 ? ref : nullptr;
}

grp_record *group_on(scr_record *s, const char *name) {
  // Starts at entry 1, so entry 0 of the group table is not searched. Groups without a name are
  // passed over.
  for (uint32_t i = 1; s && i < s->n_groups; ++i) {
    const char *gn = obj_name(s->group_table[i]);
    if (gn && std::strcmp(gn, name) == 0) return s->group_table[i];
  }
  return nullptr;
}

// A name or number on one screen.
edit_item_ref *fill_on_screen(edit_item_ref *ref, scr_record *s, const char *name, int n, int element,
                              int occ, int mode) {
  if (!s) return nullptr;
  // Fields are tried before groups, so a field hides a group of the same name. Groups have no
  // elements, hence the refusal of an element for them below.
  if (name) n = edit_fldno_on(name, s);
  if (n > 0) return fill_by_number(ref, s, n, element, occ, mode);
  if (!name || element) return nullptr;
  grp_record *g = group_on(s, name);
  return g ? fill_group(ref, g, occ, mode) : nullptr;
}

// For the scopes that cover every window or block this gives the head of the list, and the walk
// along s->next is left to the caller. s starts as null and is returned as the window searches
// leave it.
scr_record *scope_screen(const calc_ref *p) {
  scr_record *s = nullptr;
  switch (p->qual_kind) {
    case SCOPE_CURRENT: return exe_current_screen();
    case SCOPE_WINDOW: exe_find_window(p->qual_name, 0, &s); return s;
    case SCOPE_EVERY_WINDOW: return exe_top_screen();
    case SCOPE_WINDOW_NO: exe_window_by_number(p->screen_number, &s); return s;
    case SCOPE_BLOCK: return ldb_find(p->qual_name);
    case SCOPE_EVERY_BLOCK: return ldb_head();
    default: return nullptr;
  }
}

// A property item: the value fetched as text into a buffer the reference owns.
edit_item_ref *fill_property(const calc_ref *p, edit_item_ref *ref, int mode) {
  if (p->obj_id <= 0) return nullptr;
  ref->kind = REF_PROPERTY;
  ref->length = 255;
  // Holds the property number in pointer form and must not be dereferenced. edit_ref_occur casts
  // it back to fetch another item.
  ref->object = reinterpret_cast<void *>(static_cast<intptr_t>(p->prop_id));
  ref->obj_id = p->obj_id;
  ref->obj_sub = (p->sub_flags & (SUB_GIVEN | SUB_ELEMENT)) ? p->occurrence : 0;
  if (element_sub(p)) ref->flags |= REF_ELEMENT_SUB;
  const int space = PROP_SPACE_SCRIPT | ((ref->flags & REF_ELEMENT_SUB) ? PROP_F_ELEMENT : 0);
  int index = p->prop_item;
  bool beyond = false;
  if (index > 0) {
    ref->flags |= REF_PROP_INDEX;
    // Index 1 is let through without a check, so the fetch itself decides about a property with no
    // items.
    beyond = index > 1 && index > prop_max_items(space, p->obj_id, p->prop_id);
  }
  ref->occurrence = index > 0 ? index : 1;
  // 255 characters plus the terminator. The zero fill matters, because strncpy writes no
  // terminator when the value has 255 characters or more.
  ref->data = static_cast<char *>(sm_fmalloc(256));
  if (!ref->data) return nullptr;
  std::memset(ref->data, 0, 256);
  ref->flags |= REF_OWNS_DATA;
  // When no item was asked for, a structural request fetches item 1 and the other modes pass 0.
  const int fetch_index = index > 0 ? index : (mode == REF_STRUCTURE ? 1 : 0);
  prop_set_last_error(beyond ? PR_E_PROP_ITEM : 0);
  // An index beyond the property's items is an item out of range, met as a
  // failed fetch would be.
  const char *value =
      beyond ? nullptr : prop_fetch_str(space, p->obj_id, ref->obj_sub, p->prop_id, fetch_index);
  if (value) {
    std::strncpy(ref->data, value, 255);
    return ref;
  }
  // An item out of range still gives a reference with an empty buffer, marked REF_NO_DATA when
  // reading. Other errors give null with the buffer still owned by ref, and edit_ref_resolve and
  // edit_ref_from_parse release it then.
  if (sm_prop_error() != PR_E_PROP_ITEM) return nullptr;
  if (mode == REF_READ) ref->flags |= REF_NO_DATA;
  return ref;
}

// An object named by id: a field by its field number on its screen, another
// object as itself with the subscript as its occurrence.
edit_item_ref *fill_object_id(const calc_ref *p, edit_item_ref *ref, int mode) {
  obj_id_record *rec = obj_id_lookup(PROP_SPACE_SCRIPT, p->obj_id);
  if (!rec || !rec->object) return nullptr;
  const bool has_sub = p->sub_flags & (SUB_GIVEN | SUB_ELEMENT);
  // A group has no elements, so an element subscript is refused. A plain subscript becomes its
  // occurrence, and links to blocks are followed.
  if (rec->kind != OBJ_FIELD && rec->kind != OBJ_FIELD_BY_ID) {
    if (element_sub(p)) return nullptr;
    edit_item_ref *r = edit_ref_of_object(ref, rec->object, has_sub ? p->occurrence : 0, mode, 1);
    return r;
  }
  auto *f = static_cast<fld_record *>(rec->object);
  if (!f->screen || !f->elems) return nullptr;
  // The id itself may stand for the element form. Its subscript then counts elements, and with no
  // subscript it means element 1.
  const bool element_form = element_sub(p) || (rec->flags & PROP_F_ELEMENT);
  int element = 0, occ = 0;
  if (has_sub) {
    if (element_form) element = p->occurrence;
    else occ = p->occurrence;
    // A given subscript below 1 must stop here, since fill_by_number would take 0 as no subscript
    // at all.
    if (element_form ? element < 1 : occ < 1) return nullptr;
  } else if (rec->flags & PROP_F_ELEMENT) {
    element = 1;
  }
  return fill_by_number(ref, f->screen, f->elems[0].number, element, occ, mode);
}

// The occurrences a field reference's array can hold.
int field_occurrences(const edit_item_ref *ref) {
  const fld_record *f = static_cast<const fld_element *>(ref->object)->field;
  return f->scroll ? f->scroll->max_occurs : f->n_elems;
}

// The substring of a parsed reference; an item reference has no length 0
// substring: a start alone runs to the end.
void set_substring(edit_item_ref *ref, const calc_ref *p) {
  ref->sub_start = p->sub_start;
  // Start 3 with length 2 stays 2, start 3 without a length becomes -1, and without a start the
  // length is 0.
  ref->sub_length = p->sub_start > 0 && p->sub_length > 0 ? p->sub_length : (p->sub_start > 0 ? -1 : 0);
}

edit_item_ref *fill_from_parse(const calc_ref *p, edit_item_ref *ref, int context_occ, int mode,
                               bool variables_first) {
  // Sources are tried in a fixed order: property, object id, names with '@', the procedure's own
  // variables, screens, active blocks, and last global variables and constants. The first that
  // holds the item wins, so moving a step changes which namesake is found.
  if (p->prop_id) return fill_property(p, ref, mode);
  if (p->obj_id) {
    if (!fill_object_id(p, ref, mode)) return nullptr;
    set_substring(ref, p);
    return ref;
  }
  int occ = 0, element = 0;
  if (element_sub(p)) {
    element = p->occurrence;
  } else if (occurrence_sub(p)) {
    occ = p->occurrence;
    // An explicit 0 is refused, because further down 0 means that no subscript was given.
    if (occ < 1) return nullptr;
    ref->flags |= REF_EXPLICIT_SUB;
  }
  const char *name = (p->naming & CALC_BY_NUMBER) ? nullptr : p->name;
  if (name ? !*name : p->field_number == 0) return nullptr;
  if (p->qual_kind == SCOPE_EVERY_WINDOW) {
    // REF_ALL_SCREENS is what allows edit_ref_next_screen to carry on from the item found here.
    // The by-number flag tells it to repeat the search by number instead of by name.
    ref->flags |= REF_ALL_SCREENS;
    if (name && name[0] == '@') return nullptr;
    if (!name) ref->flags |= REF_ALL_BY_NUMBER;
  }
  if (p->qual_kind == SCOPE_EVERY_BLOCK) {
    // Every active block: resolved at once, by name only.
    ref->flags |= REF_ALL_SCREENS;
    if (!name || element || name[0] == '@') return nullptr;
    if (!ldb_resolve_field(ref, name, occ, mode)) return nullptr;
    set_substring(ref, p);
    return ref;
  }
  if (name && name[0] == '@') {
    // "@current" stands for the element the cursor is on in the chosen screen. Other '@' names go
    // to edit_global_lookup and take neither a scope nor an element.
    if (std::strcmp(name, "@current") != 0) {
      if (p->qual_kind || element) return nullptr;
      return edit_global_lookup(ref, name, occ ? occ : 1);
    }
    scr_record *s = scope_screen(p);
    if (!s || !s->cur_elem) return nullptr;
    return fill_by_number(ref, s, s->cur_elem->number, element, occ, mode);
  }
  // The expression evaluator sees the running procedure's own variables first.
  if (variables_first && name && p->qual_kind == SCOPE_CURRENT && !element)
    if (vorl_var_find(ref, name, occ, VORL_SCOPE_FRAME)) {
      set_substring(ref, p);
      return ref;
    }
  bool held = false;
  for (scr_record *s = scope_screen(p); s && !held; s = s->next) {
    // A failed fill may leave subscript flags behind, so they are restored before the next window
    // is tried.
    uint16_t keep = ref->flags;
    held = fill_on_screen(ref, s, name, name ? 0 : p->field_number, element, occ, mode) != nullptr;
    if (!held) ref->flags = keep;
    // Just the every-window scope goes on down the list; the others look at a single screen.
    if (p->qual_kind != SCOPE_EVERY_WINDOW) break;
  }
  if (!held) {
    // No screen held it: the current screen and every window go on to the
    // active blocks.
    if ((p->qual_kind != SCOPE_CURRENT && p->qual_kind != SCOPE_EVERY_WINDOW) || !name || element) return nullptr;
    // Global script variables and named constants come after the blocks.
    if (!ldb_resolve_field(ref, name, occ, mode)) {
      // Global variables and constants answer to unscoped names alone. A constant is refused for
      // writing.
      if (p->qual_kind != SCOPE_CURRENT || !vorl_var_find(ref, name, occ, VORL_SCOPE_GLOBAL)) return nullptr;
      if ((ref->kind & REF_KIND_MASK) == REF_CONSTANT && mode == REF_WRITE) return nullptr;
      set_substring(ref, p);
      return ref;
    }
  }
  if (!ref->object) return nullptr;
  // A name without a subscript takes the occurrence of its context. With context 3, an array of 5
  // moves to occurrence 3, while a field with a single occurrence stays as it is.
  if (!(p->sub_flags & (SUB_GIVEN | SUB_ELEMENT)) && context_occ > 0 && p->qual_kind != SCOPE_EVERY_WINDOW &&
      (ref->kind & REF_KIND_MASK) <= REF_STORED_OCC && field_occurrences(ref) > 1)
    if (!edit_ref_occur(ref, context_occ, mode)) return nullptr;
  set_substring(ref, p);
  return ref;
}

// The field-name index of a screen: an array of these {field, name} pairs
// sorted by name, the names stored after the array.
struct edit_name_index {
  fld_record *field;
  const char *name;
};

// exec_state2 holds the index while name_index_count is above 0; edit_name_index_free clears both
// together.
edit_name_index *index_of(scr_record *s) { return static_cast<edit_name_index *>(s->exec_state2); }

}  // namespace

extern "C" {

// A detached copy moved to occurrence n: the item is filled afresh and its
// value copied into the copy's own buffer, which stays detached.
static edit_item_ref *occur_detached(edit_item_ref *ref, int n, int mode) {
  edit_item_ref fresh = *ref;
  // The work copy must be neither detached nor an owner. Otherwise edit_ref_occur would come back
  // to this function, and a cleanup would release the buffer that ref still uses.
  fresh.kind &= static_cast<unsigned char>(~REF_DETACHED);
  fresh.flags &= static_cast<uint16_t>(~REF_OWNS_DATA);
  fresh.data = nullptr;
  // Until the new occurrence has been filled ref is untouched, so a failure leaves the caller with
  // the old value.
  if (!edit_ref_occur(&fresh, n, mode)) {
    edit_ref_free(&fresh, 0);
    return nullptr;
  }
  char *own = (ref->flags & REF_OWNS_DATA) ? ref->data : nullptr;
  if (!own) {
    own = static_cast<char *>(sm_fmalloc(256));
    if (!own) {
      edit_ref_free(&fresh, 0);
      return nullptr;
    }
  }
  // 256 bytes fit the largest length, 255, and its terminator. The copy has to come before fresh
  // is freed, since fresh may own the text.
  std::memset(own, ' ', 256);
  if (fresh.data) std::memcpy(own, fresh.data, fresh.length);
  own[fresh.length] = '\0';
  edit_ref_free(&fresh, 0);
  *ref = fresh;
  ref->kind |= REF_DETACHED;
  ref->data = own;
  ref->flags |= REF_OWNS_DATA;
  return ref;
}

void edit_ref_init(edit_item_ref *ref) {
  if (ref) std::memset(ref, 0, sizeof *ref);
}

int edit_elem_occurrence(const fld_element *e) {
  if (!e || !e->field) return 0;
  const fld_record *f = e->field;
  int idx = static_cast<int>(e - f->elems) + 1;
  // With 10 occurrences in the store and top 9, the third element gives 3 + 8 = 11, which wraps to
  // occurrence 1.
  if (f->scroll && f->scroll->top_occ > 1) {
    idx += f->scroll->top_occ - 1;
    // A circular array shows its first occurrences again after its last.
    if (f->scroll->max_occurs > 0 && idx > f->scroll->max_occurs) idx -= f->scroll->max_occurs;
  }
  return idx;
}

edit_item_ref *edit_ref_resolve(edit_item_ref *ref, const char *name, int field, int element,
                                int occurrence, int mode) {
  if (!ref) return nullptr;
  // Clears the record without releasing anything, so a reference that still owns a buffer must go
  // through edit_ref_free before it is reused here.
  edit_ref_init(ref);
  // An empty name counts as no name and falls through to the field number.
  if (name && *name) {
    calc_ref parsed;
    const char *cursor = name;
    const char *error = nullptr;
    if (calc_parse_ref(&parsed, &cursor, field, occurrence, 0, &error) != 0) return nullptr;
    while (*cursor == ' ') ++cursor;
    // Apart from blanks the whole name must have been parsed; text left over makes the address
    // invalid.
    if (*cursor) return nullptr;
    // Merges a separately passed element or occurrence into the parsed name. For a property the
    // occurrence becomes the item index and an element is refused. A name that already carries a
    // subscript of its own is refused rather than overridden. If both numbers are given, the
    // occurrence is used.
    if (element || occurrence) {
      if (parsed.prop_id) {
        if (element || parsed.prop_item) return nullptr;
        parsed.prop_item = occurrence;
      } else {
        if (parsed.sub_flags & (SUB_GIVEN | SUB_ELEMENT)) return nullptr;
        parsed.sub_flags |= occurrence ? SUB_GIVEN : SUB_GIVEN | SUB_ELEMENT;
        parsed.occurrence = occurrence ? occurrence : element;
      }
    }
    // Passing false leaves the running procedure's own variables out of the search;
    // edit_ref_from_parse passes true to include them.
    edit_item_ref *r = fill_from_parse(&parsed, ref, 0, mode, false);
    if (!r) edit_ref_free(ref, 0);
    return r;
  }
  if (occurrence < 0 || element < 0) return nullptr;
  return fill_by_number(ref, exe_current_screen(), field, element, occurrence, mode);
}

edit_item_ref *edit_ref_resolve_on(edit_item_ref *ref, scr_record *screen, const char *name,
                                   int field, int element, int occurrence, int mode) {
  scr_record *was = exe_current_screen();
  // Resolution reads the current screen from shared state, so that is swapped for the length of
  // the call and put back whether or not the item was found.
  exe_set_current_screen(screen);
  edit_item_ref *r = edit_ref_resolve(ref, name, field, element, occurrence, mode);
  exe_set_current_screen(was);
  return r;
}

edit_item_ref *edit_ref_from_parse(const calc_ref *parsed, edit_item_ref *ref,
                                   int occurrence, int mode) {
  if (!parsed || !ref) return nullptr;
  edit_ref_init(ref);
  // Here the occurrence is a context, applied when the parsed reference has no subscript, and not
  // a subscript in its own right.
  edit_item_ref *r = fill_from_parse(parsed, ref, occurrence, mode, true);
  if (!r) edit_ref_free(ref, 0);
  return r;
}

edit_item_ref *edit_ref_of_object(edit_item_ref *ref, void *object, int occurrence, int mode,
                                  int follow_link) {
  if (!ref || !object) return nullptr;
  edit_ref_init(ref);
  // The object begins with a header whose kind tells fields from groups. Other kinds give null.
  auto *hdr = static_cast<obj_header *>(object);
  if (hdr->kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(object);
    ref->screen = f->screen;
    return fill_element(ref, &f->elems[0], occurrence ? occurrence : 1, mode, follow_link != 0);
  }
  if (hdr->kind == OBJ_GROUP)
    return fill_group(ref, static_cast<grp_record *>(object), occurrence, mode, follow_link != 0);
  return nullptr;
}

edit_item_ref *edit_ref_of_field(edit_item_ref *ref, fld_record *field, int mode) {
  // Follows no link, so the field's own value is read even while its screen is linked to blocks.
  // The same holds for the occurrence form below.
  return edit_ref_of_object(ref, field, 1, mode, 0);
}

edit_item_ref *edit_ref_of_field_occ(edit_item_ref *ref, fld_record *field, int occurrence, int mode) {
  return edit_ref_of_object(ref, field, occurrence, mode, 0);
}

edit_item_ref *edit_ref_of_element(edit_item_ref *ref, fld_element *element, int occurrence, int mode) {
  if (!ref || !element) return nullptr;
  edit_ref_init(ref);
  ref->screen = element->field->screen;
  // Occurrence 0 stays 0 here and means the one the element shows now, while edit_ref_of_object
  // turns it into 1. Links to blocks are followed.
  return fill_element(ref, element, occurrence, mode);
}

edit_item_ref *edit_ref_occur(edit_item_ref *ref, int n, int mode) {
  if (!ref || n < 1) return nullptr;
  int kind = ref->kind & REF_KIND_MASK;
  // A constant has one occurrence and cannot be written.
  if (kind == REF_CONSTANT) return n == 1 && mode != REF_WRITE ? ref : nullptr;
  // Owned text is released before the refill overwrites the pointer. A detached copy keeps its
  // buffer, because occur_detached uses it again.
  if (ref->flags & REF_OWNS_DATA && !(ref->kind & REF_DETACHED)) {
    sm_ffree(ref->data);
    ref->data = nullptr;
    ref->flags &= ~REF_OWNS_DATA;
  }
  if (ref->kind & REF_DETACHED) return occur_detached(ref, n, mode);
  if (kind <= REF_STORED_OCC) {
    auto *e = static_cast<fld_element *>(ref->object);
    return fill_element(ref, &e->field->elems[0], n, mode);
  }
  if (kind == REF_GROUP) return fill_group(ref, static_cast<grp_record *>(ref->object), n, mode);
  if (kind == REF_PROPERTY) {
    // The ids are gathered into a parse record first, since edit_ref_init wipes the reference
    // before fill_property builds it anew for item n.
    calc_ref p;
    std::memset(&p, 0, sizeof p);
    p.prop_id = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
    p.obj_id = ref->obj_id;
    p.prop_item = n;
    if (ref->obj_sub) {
      p.sub_flags = (ref->flags & REF_ELEMENT_SUB) ? SUB_GIVEN | SUB_ELEMENT : SUB_GIVEN;
      p.occurrence = ref->obj_sub;
    }
    edit_ref_init(ref);
    return fill_property(&p, ref, mode);
  }
  if (kind == REF_VARIABLE) {
    auto *slot = static_cast<edit_var_slot *>(ref->object);
    if (n > slot->max_occurs) return nullptr;
    ref->occurrence = n;
    // Occurrences lie one after another in the slot: with width 8, occurrence 3 starts at byte 16.
    // The reference points into the slot and does not own the text.
    ref->data = slot->data + size_t(slot->width) * size_t(n - 1);
    return ref;
  }
  return nullptr;
}

edit_item_ref *edit_ref_next_screen(edit_item_ref *ref, int mode) {
  if (!ref || !(ref->flags & REF_ALL_SCREENS) || !ref->screen) return nullptr;
  int kind = ref->kind & REF_KIND_MASK;
  const char *name = nullptr;
  int number = 0;
  if (kind <= REF_STORED_OCC) {
    auto *e = static_cast<fld_element *>(ref->object);
    if (ref->flags & REF_ALL_BY_NUMBER) number = e->number;
    else name = obj_name(e->field);
  } else if (kind == REF_GROUP) {
    name = obj_name(ref->object);
  }
  if (!name && !number) return nullptr;
  std::string_view keep_name = name ? name : "";
  std::string copy(keep_name);
  int occ = ref->occurrence;
  // The search flags and the occurrence carry over to the next item, so the call can be repeated
  // until it returns null.
  uint16_t flags = ref->flags & (REF_ALL_SCREENS | REF_ALL_BY_NUMBER);
  // Down the window list to the base form, then through the active blocks.
  bool in_blocks = ref->screen->sflags & SF_LDB;
  for (scr_record *s = ref->screen->next;; s = s->next) {
    // At the end of the window list the walk switches to the blocks once. in_blocks stops it from
    // starting over, and inactive blocks are skipped below.
    if (!s && !in_blocks) {
      in_blocks = true;
      s = ldb_is_active() ? ldb_head() : nullptr;
    }
    if (!s) break;
    if (in_blocks && !(s->sflags & SF_LDB_ACTIVE)) continue;
    edit_item_ref next;
    edit_ref_init(&next);
    if (fill_on_screen(&next, s, number ? nullptr : copy.c_str(), number, 0, occ, mode)) {
      // The old reference is released only when a successor exists. At the end of the walk it is
      // still intact and null is returned.
      edit_ref_free(ref, 0);
      *ref = next;
      ref->flags |= flags;
      return ref;
    }
    edit_ref_free(&next, 0);
  }
  return nullptr;
}

void edit_ref_free(edit_item_ref *ref, int free_record) {
  if (!ref) return;
  // Clearing the flag makes a second call harmless as long as free_record is 0. With free_record
  // set, the record itself must have come from sm_fmalloc.
  if (ref->flags & REF_OWNS_DATA) {
    sm_ffree(ref->data);
    ref->data = nullptr;
    ref->flags &= ~REF_OWNS_DATA;
  }
  if (free_record) sm_ffree(ref);
}

// ---- field numbers and names ----

void edit_name_index_free(scr_record *s) {
  if (!s) return;
  sm_ffree(s->exec_state2);
  s->exec_state2 = nullptr;
  // A count of -1 means there is no index and lookups search the element table, whereas 0 means
  // the screen is known to have no named fields.
  s->name_index_count = -1;
}

void edit_name_index_build(scr_record *s) {
  if (!s) return;
  ldb_note_screen_names(s);
  edit_name_index_free(s);
  size_t count = 0, bytes = 0;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // Skips the further elements of an array, so a field is counted once.
    if (e != &e->field->elems[0]) continue;
    if (const char *n = obj_name(e->field)) {
      ++count;
      bytes += std::strlen(n) + 1;
    }
  }
  if (count == 0) {
    s->name_index_count = 0;
    return;
  }
  // One allocation holds the pairs and then the names, so one sm_ffree releases both. For the
  // names "id" and "qty" that is two pairs plus 3 + 4 bytes.
  auto *entries = static_cast<edit_name_index *>(sm_fmalloc(count * sizeof(edit_name_index) + bytes));
  if (!entries) return;  // stays -1: lookups search linearly
  char *names = reinterpret_cast<char *>(entries + count);
  size_t k = 0;
  // This pass must choose the same fields as the counting pass above, or it would write past the
  // allocation.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e != &e->field->elems[0]) continue;
    const char *n = obj_name(e->field);
    if (!n) continue;
    size_t len = std::strlen(n) + 1;
    std::memcpy(names, n, len);
    entries[k++] = edit_name_index{e->field, names};
    names += len;
  }
  // Stable, so among namesakes the order of the element table is kept.
  std::stable_sort(entries, entries + count,
                   [](const edit_name_index &a, const edit_name_index &b) { return std::strcmp(a.name, b.name) < 0; });
  s->exec_state2 = entries;
  s->name_index_count = static_cast<int32_t>(count);
}

int edit_fldno_on(const char *name, scr_record *s) {
  if (!s || !name || s->name_index_count == 0) return 0;
  // Without an index the element table is searched from its end. Either way the result is the
  // number of the field's first element.
  if (s->name_index_count < 0 || !s->exec_state2) {
    for (int n = static_cast<int>(s->n_elems); n >= 1; --n) {
      fld_element *e = s->elem_table[n - 1];
      const char *fn = obj_name(e->field);
      if (fn && std::strcmp(fn, name) == 0) return e->field->elems[0].number;
    }
    return 0;
  }
  edit_name_index *idx = index_of(s);
  int lo = 0, hi = s->name_index_count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    // Uses strcmp as the sort does, and the search relies on that order. Among namesakes, the one
    // the halving meets first is returned.
    int c = std::strcmp(idx[mid].name, name);
    if (c == 0) return idx[mid].field->elems[0].number;
    if (c < 0) lo = mid + 1; else hi = mid - 1;
  }
  return 0;
}

fld_record *edit_field_by_name(const char *name, scr_record *s) {
  int n = edit_fldno_on(name, s);
  return n > 0 ? s->elem_table[n - 1]->field : nullptr;
}

// Stops at the first non-zero result of fn and returns it. Fields come in name order with an index
// and by falling number without one, so fn cannot count on an order. It must not rebuild the index
// of this screen either, as the loop reads from it.
int edit_named_fields_walk(scr_record *s, edit_named_field_fn fn, void *arg) {
  if (!s || !fn) return 0;
  if (s->name_index_count > 0 && s->exec_state2) {
    edit_name_index *idx = index_of(s);
    for (int i = 0; i < s->name_index_count; ++i)
      if (int r = fn(idx[i].field, idx[i].name, arg)) return r;
    return 0;
  }
  for (int n = static_cast<int>(s->n_elems); n >= 1; --n) {
    fld_element *e = s->elem_table[n - 1];
    if (e != &e->field->elems[0]) continue;
    if (const char *name = obj_name(e->field))
      if (int r = fn(e->field, name, arg)) return r;
  }
  return 0;
}

int sm_n_fldno(const char *name) { return edit_fldno_on(name, exe_current_screen()); }

int sm_e_fldno(const char *name, int element) {
  fld_record *f = edit_field_by_name(name, exe_current_screen());
  if (!f || element < 0 || element > f->n_elems) return 0;
  // Element 0 is accepted and means the first element.
  return f->elems[element ? element - 1 : 0].number;
}

int sm_o_fldno(int n, int occurrence) {
  scr_record *s = exe_current_screen();
  if (!s || n < 1 || n > static_cast<int>(s->n_elems)) return 0;
  fld_record *f = s->elem_table[n - 1]->field;
  if (occurrence == 0) return f->elems[0].number;
  int top = f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
  int idx = occurrence - top;
  // Only an occurrence in view has a field number. With top 4 and three elements, 5 gives the
  // second element, while 3 and 7 give 0.
  if (occurrence < 1 || idx < 0 || idx >= f->n_elems) return 0;
  return f->elems[idx].number;
}

// An unknown name becomes number 0, which sm_o_fldno turns into a result of 0.
int sm_i_fldno(const char *name, int occurrence) { return sm_o_fldno(sm_n_fldno(name), occurrence); }

int sm_base_fldno(int n) {
  scr_record *s = exe_current_screen();
  if (!s || n < 1 || n > static_cast<int>(s->n_elems)) return 0;
  return s->elem_table[n - 1]->field->elems[0].number;
}

int sm_getcurno(void) {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? s->cur_elem->number : 0;
}

int sm_occur_no(void) {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? edit_elem_occurrence(s->cur_elem) : 0;
}

int edit_elem_for_occ(int n, int *occurrence) {
  scr_record *s = exe_current_screen();
  if (!s || !occurrence || n < 1 || n > static_cast<int>(s->n_elems)) return 0;
  // Occurrence 0 asks for nothing beyond the element itself, so the number comes back as given.
  if (*occurrence == 0) return n;
  fld_record *f = s->elem_table[n - 1]->field;
  int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  if (*occurrence > max || *occurrence < 0) return 0;
  int top = f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
  int idx = *occurrence - top;
  // Out of view, the nearest edge element is returned and *occurrence keeps its value, so the
  // caller can tell that scrolling is needed. In view, *occurrence becomes 0. With top 4 and three
  // elements, 2 gives the first element, 9 the last, and 5 the second with *occurrence cleared.
  if (idx < 0) return f->elems[0].number;
  if (idx >= f->n_elems) return f->elems[f->n_elems - 1].number;
  *occurrence = 0;
  return f->elems[idx].number;
}

}  // extern "C"
