// Core property module: registration and the generic handlers shared by the
// tables of many object kinds (edits, C types, ids, widget types, names).
#include "screen/properties/props_core.h"

#include <cctype>
#include <cstring>

#include "display/object_rect.h"
#include "display/tab_cards.h"
#include "executive/bundle_limits.h"
#include "executive/local_data_blocks.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_tables.h"
#include "screen/texts_boxes.h"

namespace {

// Serves property reads and writes whose value lies in an object's edit list or its tab-card
// membership, or follows from the object's kind, and registers the tables that lead to these
// handlers. A handler finds the object, item and flags in the prop_access record; getters leave
// the result there and setters take ival or sval from it, with negative returns for errors. Edit
// handlers are shared by many properties, because the matched row's parameter names the edit type.
// Setters store first and then tell the optional hooks, except for renaming, where the report
// writer hears beforehand. Registration must create module 0 before the family tables are merged.
bool keyed_edit(int type) { return type == ED_COMMENT || type == ED_XML_PREFIX || type == ED_XML_POSTFIX; }

// The edit list of the access's object.
ext_node **edit_list(prop_access *a) { return obj_ext_of(a->object); }

// Maps an element item to the occurrence it shows; -5 outside the field.
int tooltip_occurrence(prop_access *a, int *occ) {
  // The cast comes before the kind test, but f is not read unless the kind is OBJ_FIELD, since the
  // conditions below stop at the first match.
  auto *f = static_cast<fld_record *>(a->object);
  if (a->kind != OBJ_FIELD || !f->n_elems || (f->elems[0].eflags[1] & 0x40)) return PR_E_OBJ_TYPE;
  *occ = a->item;
  // Under element addressing the item counts elements on the screen, so the scroll offset is
  // added: item 2 with top_occ 5 is occurrence 6. Without the flag the item already is the
  // occurrence.
  if (a->flags & PROP_F_ELEMENT) {
    if (a->item < 1 || a->item > f->n_elems) return PR_E_ITEM;
    *occ = a->item + (f->scroll ? f->scroll->top_occ - 1 : 0);
    // A top_occ of 0 or less can push the sum below 1; the plain item number then serves.
    if (*occ < 1) *occ = a->item;
  }
  return 0;
}

// Payload for PI_N_PROP_CHANGED. It lives on the caller's stack, so it is valid just for the
// duration of the hook call.
struct KindObject {
  int kind;
  void *object;
};

}  // namespace

extern "C" {

// Returns -1 if either step fails. The second step merges into the module the first one creates.
int register_core_props(void) {
  if (prop_register_module(0, prop_core_names(), prop_core_descs()) < 0) return -1;
  return fw::props::register_family_tables();
}

int prop_core_add_tables(const prop_kind_desc *descs) { return prop_merge_tables(0, descs); }

// An absent edit reads as an empty string rather than an error.
int prop_get_edit(prop_access *a) {
  int type = prop_row_parameter(a);
  // Item 0 means the tooltip of the whole object and takes the ordinary edit path below; another
  // item has its own text in an occurrence node.
  if (type == ED_TOOLTIP && a->item) {
    int occ = 0;
    int rc = tooltip_occurrence(a, &occ);
    if (rc < 0) return rc;
    char buf[PROP_OCC_VALUE_MAX + 1];
    prop_occ_node *node = prop_occ_find(static_cast<fld_record *>(a->object), PR_TOOLTIP);
    if (!node || prop_occ_get(node, occ, buf) < 0) return prop_result_str(a, "");
    char *out = rt_scratch_buffer();
    if (!out) return PR_E_MALLOC;
    std::strncpy(out, buf, fw::mem::kScratchSize - 1);
    // strncpy leaves out the terminator when the source fills the space, so the last byte is set
    // explicitly.
    out[fw::mem::kScratchSize - 1] = '\0';
    return prop_result_str(a, out);
  }
  int len = 0;
  // Comments and the XML prefix and postfix can occur several times in one list, so a->index
  // selects among them; other types are looked up by type alone.
  const uint8_t *d = keyed_edit(type) ? ext_edit_find_nth(edit_list(a), type, -1, a->index, &len)
                                      : ext_edit_data(edit_list(a), type, &len);
  if (!d || len < 1) return prop_result_str(a, "");
  // Records hold their text with its NUL; copy it so that later edits of the
  // object cannot move it under the caller.
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  // Data that would fill the whole buffer is cut to leave one byte for the terminator.
  int n = len < static_cast<int>(fw::mem::kScratchSize) ? len : fw::mem::kScratchSize - 1;
  std::memcpy(out, d, n);
  out[n] = '\0';
  return prop_result_str(a, out);
}

int prop_set_edit(prop_access *a) {
  int type = prop_row_parameter(a);
  const char *text = a->sval && *a->sval ? a->sval : nullptr;  // empty removes
  int rc;
  if (type == ED_TOOLTIP && a->item) {
    int occ = 0;
    rc = tooltip_occurrence(a, &occ);
    if (rc < 0) return rc;
    auto *f = static_cast<fld_record *>(a->object);
    prop_occ_node *node = prop_occ_find(f, PR_TOOLTIP);
    // The node is created on the first write to an occurrence, even when the text is empty; an
    // empty text is stored as "" instead of removing the node.
    if (!node) node = prop_occ_new(f, PR_TOOLTIP);
    if (!node || prop_occ_set(node, occ, text ? text : "") < 0) return PR_E_MALLOC;
  } else {
    // n is the record's position for types written by index, and 0 selects the plain single-record
    // path. Index 0 and index 1 both address the first record.
    int n = keyed_edit(type) || type == ED_TOOLTIP ? (a->index > 0 ? a->index : 1) : 0;
    if (n > 0)
      rc = ext_edit_put_nokey(edit_list(a), type, n, text, 0);
    else
      rc = ext_edit_set_str(edit_list(a), type, text);
    if (rc == -2) return PR_E_RANGE;  // too long for one edit record
    if (rc < 0) return PR_E_MALLOC;
  }
  if (type == ED_TOOLTIP) {
    KindObject ko{a->kind, a->object};
    if (pi_notify_hook) pi_notify_hook(PI_N_PROP_CHANGED, 3138, &ko);
  } else if (type >= ED_XML_TAG && type <= ED_XML_POSTFIX && rw_hook) {
    // Types 122 to 125 are the tag, attributes, prefix and postfix, so one range test covers them.
    rw_hook(RW_OP_XML_CHANGED, 0, a->object);
  }
  return 0;
}

// Edit 16: byte 1 holds the C type (low 4 bits) and the precision (high 4
// bits), byte 2 holds 2 minus the sign flag.
int prop_get_ctype(prop_access *a) {
  // Three properties share this getter and a->property picks the part. A first byte of 0x27 means
  // C type 7 with precision 2.
  int len = 0;
  const uint8_t *d = ext_edit_data(edit_list(a), ED_CTYPE, &len);
  int ctype = d && len >= 1 ? d[0] & 0x0F : PV_NO_CTYPE;
  switch (a->property) {
    case PR_C_TYPE:
      return prop_result_int(a, ctype);
    case PR_PRECISION:
      // PV_NO_CTYPE is tested first because 9999 would pass the comparison with PV_FLOAT, and d
      // may then be null.
      if (ctype == PV_NO_CTYPE || ctype < PV_FLOAT || ctype == PV_HEX_DEC) return PR_E_PROP;
      return prop_result_int(a, d[0] >> 4);
    case PR_SIGN:
      if (ctype == PV_NO_CTYPE || ctype < PV_ZONED_DEC || ctype == PV_HEX_DEC) return PR_E_PROP;
      // The stored byte is inverted: 1 gives true and 2 gives false. A one-byte record counts as
      // unsigned.
      return prop_result_bool(a, 2 - (len >= 2 ? d[1] : 2));
    default:
      return PR_E_PROP;
  }
}

int prop_set_ctype(prop_access *a) {
  int len = 0;
  // The present record is loaded first so that changing precision or sign keeps the other parts.
  const uint8_t *d = ext_edit_data(edit_list(a), ED_CTYPE, &len);
  uint8_t rec[2] = {0, 0};
  if (d && len >= 1) rec[0] = d[0];
  if (d && len >= 2) rec[1] = d[1];
  switch (a->property) {
    case PR_C_TYPE:
      // PV_NO_CTYPE is not stored; it removes the edit, which the getter then reports as
      // PV_NO_CTYPE again.
      if (a->ival == PV_NO_CTYPE) return ext_edit_set(edit_list(a), ED_CTYPE, nullptr, 0) < 0 ? PR_E_MALLOC : 0;
      if (a->ival < 0 || a->ival > 15) return PR_E_PROP_VAL;
      // Choosing a type also resets precision and sign. Types below 9 and type 13 get zero for
      // both; the rest start with precision 2 and the sign on, so type 9 is stored as 0x29 and 1.
      if (a->ival < PV_ZONED_DEC || a->ival == PV_HEX_DEC) {
        rec[0] = static_cast<uint8_t>(a->ival);
        rec[1] = 0;
      } else {
        rec[0] = static_cast<uint8_t>(a->ival | (2 << 4));
        rec[1] = 1;
      }
      break;
    case PR_PRECISION: {
      // Precision has four bits, hence 15 at most, and in a field it must stay below the data
      // length. A length of 8 allows 0 to 7, a length of 20 still allows 15, and a length of 0
      // allows just 0. A shifting field counts its max_length, not its visible length.
      int limit = 15;
      if (a->kind == OBJ_FIELD) {
        auto *f = static_cast<fld_record *>(a->object);
        auto *shift = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
        int data_len = shift ? shift->max_length : f->length;
        if (data_len - 1 < limit) limit = data_len - 1;
        if (limit < 0) limit = 0;
      }
      int rc = prop_check_range(a, 0, limit);
      if (rc < 0) return rc;
      rec[0] = static_cast<uint8_t>((rec[0] & 0x0F) | (a->ival << 4));
      break;
    }
    case PR_SIGN:
      rec[1] = static_cast<uint8_t>(2 - (a->ival ? 1 : 0));
      break;
    default:
      return PR_E_PROP;
  }
  return ext_edit_set(edit_list(a), ED_CTYPE, rec, 2) < 0 ? PR_E_MALLOC : 0;
}

int prop_get_id(prop_access *a) {
  int id = obj_id_translate(PROP_SPACE_API, a->flags, a->obj_id);
  if (id < 0) return id;
  return prop_result_int(a, id);
}

// Kinds other than fields and boxes have one fixed code. A field reports its own widget code,
// except that blobs and tab cards are given PV_BLOB_DATA and PV_CARD.
int prop_get_widget_type(prop_access *a) {
  switch (a->kind) {
    case OBJ_SCREEN: return prop_result_int(a, PV_SCREEN);
    case OBJ_GROUP: return prop_result_int(a, PV_GROUP);
    case OBJ_TVIEW: return prop_result_int(a, PV_TABLE_VIEW);
    case OBJ_SYNC: return prop_result_int(a, PV_SYNC_GROUP);
    case OBJ_APPLICATION: return prop_result_int(a, PV_APPLICATION);
    case OBJ_TEXT: return prop_result_int(a, PV_STATIC_LABEL);
    case OBJ_FIELD: {
      int code = static_cast<fld_record *>(a->object)->widget_type;
      if (code == WT_BLOB) code = PV_BLOB_DATA;
      else if (code == WT_TAB_CARD) code = PV_CARD;
      return prop_result_int(a, code);
    }
    case OBJ_BOX: {
      uint32_t f = static_cast<obj_box *>(a->object)->bflags;
      // The flags are tested in this order and the first one set wins; a box with none of them is
      // a horizontal line.
      int v = f & BF_BOX     ? PV_BOX
              : f & BF_GRAPH ? PV_GRAPH
              : f & BF_GRID  ? PV_GRID_FRAME
              : f & BF_LAYOUT ? PV_REPORT_AREA
              : f & BF_DECK  ? PV_DECK
              : f & BF_VLINE ? PV_VERTICAL_LINE
                             : PV_HORIZONTAL_LINE;
      return prop_result_int(a, v);
    }
    default:
      return PR_E_PROP;
  }
}

int prop_get_max_bundles(prop_access *a) { return prop_result_int(a, bnd_limit(0)); }

int prop_set_max_bundles(prop_access *a) {
  // Zero has to be refused here because bnd_limit(0) is the call that reads the limit.
  if (a->ival <= 0) return PR_E_RANGE;
  bnd_limit(a->ival);
  return 0;
}

// The splitter component receives the whole access record and fills in the result itself. Without
// it the property does not exist.
int prop_split_get(prop_access *a) { return splitter_hook ? splitter_hook(SPLIT_OP_PROP_GET, 0, a) : PR_E_PROP; }

int prop_split_set(prop_access *a) { return splitter_hook ? splitter_hook(SPLIT_OP_PROP_SET, 0, a) : PR_E_PROP; }

// Tab-card membership of fields, display texts and boxes.
int prop_get_card(prop_access *a) {
  tab_card *on = tab_card_of_widget(a->object);
  fld_record *card = on ? on->card : nullptr;
  if (!card) {
    // No card is a successful result with id 0, the same value that prop_set_card takes as a
    // request to detach.
    a->type = PROP_T_OBJID;
    a->ival = 0;
    return 0;
  }
  return prop_result_obj(a, OBJ_FIELD, card);
}

// An ival of 0 takes the object off its card; another value is the object id of the card to join.
// All tests come before the attach, so a refused request changes nothing.
int prop_set_card(prop_access *a) {
  if (a->kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(a->object);
    if (f->widget_type == WT_TAB_CARD || f->widget_type == WT_LINK || (f->tag_bits & 0x0080))
      return PR_E_NO_SET;
  }
  obj_ref self{a->kind, a->object};
  if (a->ival == 0) {
    // The card must be fetched before detaching, since the notification below needs it and the
    // lookup goes by current membership.
    tab_card *was = tab_card_of_widget(a->object);
    tab_detach_from_card(a->object);
    obj_redraw(a->object);
    if (pi_notify_hook) {
      // The card that lost the object is reported first, if there was one, and then the object
      // itself.
      if (was) pi_notify_hook(PI_N_TABDECK, 6, was);
      pi_notify_hook(PI_N_TABDECK, 7, &self);
    }
    return 0;
  }
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || r->kind != OBJ_FIELD) return PR_E_OBJ_TYPE;
  auto *card = static_cast<fld_record *>(r->object);
  if (card->widget_type != WT_TAB_CARD) return PR_E_OBJ_TYPE;
  // A card can take in objects of its own screen alone.
  if (card->screen != static_cast<obj_header *>(a->object)->screen) return PR_E_BEYOND_SCREEN;
  tab_card *node = tab_card_node(card);
  if (!node || !node->deck) return PR_E_OBJ_TYPE;
  // Only an object inside the card's area (within its deck's frame) joins.
  if (!disp_object_inside(a->object, node->deck->deck)) return PR_E_TOO_BIG;
  if (tab_attach_to_card(nullptr, card, node, a->object) != 0) return PR_E_MALLOC;
  obj_redraw(a->object);
  if (pi_notify_hook) pi_notify_hook(PI_N_TABDECK, 6, node);
  return 0;
}

// Null and kinds without a case are ignored, so callers need not test the kind.
void obj_redraw(void *object) {
  if (!object) return;
  switch (static_cast<obj_header *>(object)->kind) {
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID: {
      auto *f = static_cast<fld_record *>(object);
      f->state_flags |= FS_REDISPLAY;
      // Setting the field's flag is accompanied by marking each element for redisplay.
      for (int i = 0; i < f->n_elems; ++i) scr_mark_element(&f->elems[i]);
      break;
    }
    case OBJ_BOX:
      scr_box_redraw(static_cast<obj_box *>(object));
      break;
    case OBJ_TEXT:
      scr_display_text_redraw(static_cast<obj_display_text *>(object));
      break;
    default:
      break;
  }
}

// Accepts ASCII names that start with a letter, underscore or colon; digits, hyphens and dots may
// follow. "item-1" passes and "1item" fails. An empty string skips the test and removes the tag in
// prop_set_edit.
int prop_set_xml_tag(prop_access *a) {
  const char *s = a->sval ? a->sval : "";
  auto ascii_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (*s) {
    if (!ascii_alpha(*s) && *s != '_' && *s != ':') return PR_E_PROP_VAL;
    // strchr would also match the terminating NUL, but the loop ends before *p is zero.
    for (const char *p = s + 1; *p; ++p)
      if (!ascii_alpha(*p) && !(*p >= '0' && *p <= '9') && !std::strchr("-._:", *p))
        return PR_E_PROP_VAL;
  }
  return prop_set_edit(a);
}

// The id is made in the space and addressing mode the caller used. On failure the access keeps its
// former type and value.
int prop_result_obj(prop_access *a, int kind, void *object) {
  int id = obj_id_get(a->flags & (static_cast<int>(PROP_F_SPACE_BITS) | static_cast<int>(PROP_F_ELEMENT)), kind, object);
  if (id < 0) return id;
  a->type = PROP_T_OBJID;
  a->ival = id;
  return 0;
}

// An empty name removes the name. A null screen skips both the duplicate test and the index
// rebuild.
int prop_set_obj_name(prop_access *a, void *screen, void *list) {
  const char *name = a->sval ? a->sval : "";
  auto *s = static_cast<scr_record *>(screen);
  if (*name) {
    if (obj_name_check(name, nullptr) != 0) return PR_E_PROP_VAL;
    const char *old = obj_name(a->object);
    // Setting the name the object already has must pass, so the duplicate test runs just for a
    // real change; otherwise the object would clash with itself.
    if ((!old || std::strcmp(old, name) != 0) && s && obj_name_exists(name, s)) return PR_E_PROP_VAL;
  }
  // The hook runs before the edit is stored, while the object still carries its old name.
  if (rw_hook) {
    struct {
      void *object;
      const char *name;
    } req{a->object, name};
    rw_hook(RW_OP_RENAMING, 0, &req);
  }
  if (ext_edit_set_str(static_cast<ext_node **>(list), ED_NAMED, *name ? name : nullptr) < 0)
    return PR_E_ERROR;
  // A renamed field has another namesake among the local data blocks.
  if (static_cast<obj_header *>(a->object)->kind == OBJ_FIELD) ldb_note_change(static_cast<fld_record *>(a->object));
  // Rebuilding has to follow the store so that the index is built with the new name in place.
  if (s) edit_name_index_build(s);
  return 0;
}

// A null screen counts as unmarked.
int scr_has_type18_mark(void *screen) {
  auto *s = static_cast<scr_record *>(screen);
  return s && ext_find(&s->ext, 28) ? 1 : 0;
}

int split_screen_has_splitters(void *screen) {
  auto *s = static_cast<scr_record *>(screen);
  return s && ext_find(&s->ext, 30) ? 1 : 0;
}

}  // extern "C"
