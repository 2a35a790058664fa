// The HTML name under which a web layer posts a field (or a group of
// toggles) back: a prefix by the kind of input, then the field's name or
// number and, for fields with one input per occurrence, the occurrence.
#include <cstdlib>
#include <string>

#include "bridges/objects/web_props.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/texts_boxes.h"

// Builds the name as a prefix, a marker letter, an occurrence where there is one, and the object's
// name or number, and returns it as a string property result. A group goes straight to group_name.
// Other objects go to field_name, which picks an element, lets input_kind decide how that element
// is presented and takes prefix and occurrence from the answer. input_kind depends on properties
// read through field_int and on the grid the field may belong to. Both paths end in result, which
// copies the text into the scratch buffer.
int web_html_name(prop_access *a);

namespace {

// Input kinds of an element.
enum { IN_NONE = 0, IN_LABEL = 1, IN_TEXT = 2, IN_MULTILINE = 3, IN_BUTTON = 4, IN_TOGGLE = 5, IN_RADIO = 6,
       IN_CHECK = 7, IN_OPTION = 8, IN_LIST = 9, IN_ACTIVEX = 20 };

int field_id(fld_record *f, int flags = 0) { return obj_id_get(flags, OBJ_FIELD, f); }

// A property of the field read through the property layer; `missing` when
// the field has none.
int field_int(fld_record *f, int item, int property, int missing, int flags = 0) {
  // A field without an id and a negative fetch both give `missing`, so callers choose the harmless
  // default: PR_ACTIVE is read with 1, and an unreadable field counts as active.
  const int id = field_id(f, flags);
  if (id <= 0) return missing;
  const int v = prop_fetch_int(flags, id, item, property, 0);
  return v < 0 ? missing : v;
}

bool exported(fld_record *f) {
  int len = 0;
  const uint8_t *d = ext_edit_data_keyed(&f->ext, ED_WEB, 55, &len);
  return d && len > 0 && std::atoi(std::string(reinterpret_cast<const char *>(d), size_t(len)).c_str()) != 0;
}

grp_record *group_of(fld_record *f) {
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

// A single-line text's occurrence or element protected from the cursor or
// from input.
bool protected_text(fld_record *f, int e) {
  // Protection can be kept by occurrence or by element, so both are asked; elements count from 1
  // there, which makes e = 0 element 1.
  const int occ = edit_elem_occurrence(&f->elems[e]);
  for (int property : {PR_FOCUS_PROTECTION, PR_INPUT_PROTECTION})
    if (field_int(f, occ, property, 0) == 1 || field_int(f, e + 1, property, 0, PROP_F_ELEMENT) == 1) return true;
  return false;
}

int input_kind(fld_record *f, int e) {
  const int t = f->widget_type;
  // Widget types 1 to 9 are taken over as the input kind of the same number, and 10 to 12 count as
  // single-line text.
  int k = (t >= 1 && t <= 9) || t == WT_ACTIVEX ? t : t >= 10 && t <= 12 ? IN_TEXT : IN_NONE;
  if (k == IN_NONE) return k;
  if (field_int(f, 0, PR_ACTIVE, 1) == 0) return IN_LABEL;
  obj_box *grid = grid_of_member(f);
  if (grid && grid_member_focus_protected(f) && (k == IN_TEXT || k == IN_MULTILINE || k == IN_LIST)) k = IN_LABEL;
  if (k == IN_TEXT && protected_text(f, e)) k = IN_LABEL;
  if (grid) {
    if (k == IN_MULTILINE) k = IN_TEXT;
    else if (k == IN_LIST) k = group_of(f) || field_int(f, 0, PR_LISTBOX_TYPE, 0) == 3 ? IN_TOGGLE : IN_BUTTON;
    else if (k != IN_TEXT) k = IN_LABEL;
  } else if ((k == IN_MULTILINE || k == IN_LIST) && e > 0) {
    // Outside a grid one input covers the whole field and belongs to element 0; field_name falls
    // back to that element when it meets IN_NONE.
    return IN_NONE;
  }
  return k;
}

std::string default_group_name(bool single) {
  return std::string("sgn__default_") + (single ? "radio" : "checkbox") + "__";
}

std::string group_name(grp_record *g) {
  const char *name = obj_name(g);
  if (name && *name) return std::string("sgn_") + name;
  const int id = obj_id_get(0, OBJ_GROUP, g);
  return default_group_name(id > 0 && prop_fetch_int(0, id, 0, PR_NUM_OF_SELECTIONS, 0) == 1);
}

int result(prop_access *a, const std::string &name) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  const size_t n = name.size() < fw::mem::kScratchSize - 1 ? name.size() : fw::mem::kScratchSize - 1;
  name.copy(out, n);
  out[n] = '\0';
  return prop_result_str(a, out);
}

int field_name(prop_access *a) {
  auto *f = static_cast<fld_record *>(a->object);
  if (!f->n_elems) return PR_E_OBJECT;
  int e = 0;
  if (a->item) {
    // Without the element flag the item is an occurrence, counted from the one in the first
    // element: if that holds occurrence 5, item 7 is element 2. Occurrences outside the elements
    // give PR_E_ITEM.
    e = (a->flags & PROP_F_ELEMENT) ? a->item - 1 : a->item - edit_elem_occurrence(&f->elems[0]);
    if (e < 0 || e >= f->n_elems) return PR_E_ITEM;
    if (input_kind(f, e) == IN_NONE) e = 0;
  }
  int occ = edit_elem_occurrence(&f->elems[e]);
  const int num = f->elems[0].number;
  std::string prefix;
  obj_box *grid = grid_of_member(f);
  const bool hidden = (f->tag_bits & FLD_HIDDEN_MASK) || (grid && edit_box_hidden(grid, -1) > 0);
  if (hidden) {
    if (!exported(f)) return PR_E_OBJ_TYPE;
  } else {
    switch (input_kind(f, e)) {
      case IN_TEXT: case IN_ACTIVEX: break;
      // An occurrence of -1 leaves the number out of the name, so a multiline field called notes
      // becomes mn_notes.
      case IN_MULTILINE: prefix = "m", occ = -1; break;
      case IN_BUTTON: prefix = "sp"; break;
      case IN_TOGGLE: case IN_RADIO: case IN_CHECK:
        if (grp_record *g = group_of(f)) return result(a, group_name(g));
        return result(a, default_group_name(edit_select_mode(f) == 1));
      case IN_OPTION: prefix = "so", occ = -1; break;
      case IN_LIST: prefix = "sl", occ = -1; break;
      default:
        if (!exported(f)) return PR_E_OBJ_TYPE;
        break;
    }
  }
  // A button called ok in occurrence 3 gives spi_3_ok; an unnamed text with number 12 gives
  // o_3_12, or f_12 when its occurrence is not above 0.
  const char *name = obj_name(f);
  if (name && *name)
    return result(a, occ > 0 ? prefix + "i_" + std::to_string(occ) + "_" + name : prefix + "n_" + name);
  return result(a, occ > 0 ? prefix + "o_" + std::to_string(occ) + "_" + std::to_string(num)
                           : prefix + "f_" + std::to_string(num));
}

}  // namespace

int web_html_name(prop_access *a) {
  if (a->kind == OBJ_GROUP) return result(a, group_name(static_cast<grp_record *>(a->object)));
  return field_name(a);
}
