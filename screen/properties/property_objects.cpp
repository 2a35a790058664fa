// Property registry: dispatch by object id, object names and references, and
// the counts of multi-valued properties.
#include "display/chart_props.h"
#include "screen/properties/property_objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/grids.h"
#include "display/tab_decks.h"
#include "executive/ctrl_strings.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/sync_tview.h"
#include "screen/xml_utf8_data.h"

namespace {

// Links object ids to objects, texts and value counts. An access by id looks up the id's record
// and hands its kind and object to the registry's dispatcher. Names go both ways: references are
// parsed into ids, and ids are written as names or as "@id(n)". For counts, the database and web
// hooks are asked first, then fixed rules per property apply, and what remains is found by reading
// values until the list ends.
constexpr int kUnlimited = 2147483647;

int count_member(fld_record *, int, void *data) {
  ++*static_cast<int *>(data);
  return 0;
}

// The highest key of a control-string table; 0 for none.
int max_ctrl_key(const exe_ctrl_entry *e) {
  // The table need not be in key order and ends at key 0. The result is a key and not a count:
  // keys 3, 9 and 5 give 9.
  int key = 0;
  for (; e && e->key; ++e)
    if (e->key > key) key = e->key;
  return key;
}

int count_walk(int, void *, void *data) {
  ++*static_cast<int *>(data);
  return 0;
}

}  // namespace

namespace fw::props {

// An object named by a reference text ("name", "#n", "screen!name", the "@"
// forms such as "@id(n)" with an id of the API's space); the id in the
// caller's space, or a property error code.
int parse_reference(int flags, const char *text) {
  if (!text || !*text) return PR_E_OBJECT;
  // Only the id space and element bits matter to the parser; other access flags are dropped.
  return prop_parse_obj_id(flags & (int{PROP_F_SPACE_BITS} | int{PROP_F_ELEMENT}), text);
}

int objid_from_text(int flags, const char *text, int *id) {
  // Empty text stands for id 0, the reverse of what objid_to_text writes.
  if (!*text) {
    *id = 0;
    return 0;
  }
  int rc = parse_reference(flags, text);
  if (rc >= 0) {
    *id = rc;
    return 0;
  }
  // Tried only after the reference fails, so an object whose name is made of digits wins over the
  // number. The number is taken as an id without checking that an object has it.
  if (number_kind(text) == 16) {
    *id = std::atoi(text);
    return 0;
  }
  // The caller's id is left unchanged on this path.
  return rc;
}

const char *objid_to_text(int flags, int id) {
  if (id == 0) return "";
  // An object without a name is written by its id; that is no failure of
  // the access, so the name lookup's error does not stay behind.
  int last = sm_prop_error();
  const char *name = prop_obj_name(flags, id);
  if (name) return name;
  prop_set_last_error(last);
  int space = flags & PROP_F_SPACE_BITS;
  // The "@id(n)" form is read back as an id of the API's space, so an id from another space is
  // translated first.
  int api = space == PROP_SPACE_API ? id : obj_id_translate(PROP_SPACE_API, flags, id);
  char *buf = rt_scratch_buffer();
  if (!buf) return nullptr;
  std::snprintf(buf, fw::mem::kScratchSize, "@id(%d)", api < 0 ? id : api);
  return buf;
}

}  // namespace fw::props

extern "C" {

int prop_dispatch(int flags, int obj_id, int item, int property, int index, prop_access *a) {
  obj_id_record *r = obj_id_lookup(flags & PROP_F_SPACE_BITS, obj_id);
  if (!r) {
    *a = prop_access{};
    // The access is filled in even on failure, so a caller that reads the text finds "" and not
    // null.
    a->sval = "";
    prop_set_last_error(PR_E_OBJID);
    return PR_E_OBJID;
  }
  // The flags kept with the id record are added to the caller's flags for the handlers.
  return prop_dispatch_object(flags | r->flags, r->kind, r->object, obj_id, item, property, index,
                              a);
}

const char *prop_obj_name(int flags, int obj_id) {
  obj_id_record *r = obj_id_lookup(flags & PROP_F_SPACE_BITS, obj_id);
  if (!r) {
    prop_set_last_error(PR_E_OBJECT);
    return nullptr;
  }
  if (r->kind == OBJ_APPLICATION) return "*";
  const char *name = obj_name(r->object);
  char *buf = rt_scratch_buffer();
  if (!buf) return nullptr;
  if (!name || !*name) {
    // Only a field can be written without a name, by the number of its first element; other kinds
    // fail here.
    if (r->kind != OBJ_FIELD) {
      prop_set_last_error(PR_E_OBJECT);
      return nullptr;
    }
    auto *f = static_cast<fld_record *>(r->object);
    std::snprintf(buf, fw::mem::kScratchSize, "#%d", f->n_elems ? f->elems[0].number : 0);
    return buf;
  }
  auto *h = static_cast<obj_header *>(r->object);
  // Only these kinds take a screen prefix. A field "total" on a screen "orders" that is not
  // current becomes "orders!total"; if that screen has no name, the bare name is written.
  bool on_screen = r->kind == OBJ_GROUP || r->kind == OBJ_FIELD || r->kind == OBJ_TEXT ||
                   r->kind == OBJ_BOX || r->kind == OBJ_TVIEW;
  if (on_screen && h->screen && h->screen != exe_current_screen() && h->screen->name &&
      *h->screen->name)
    std::snprintf(buf, fw::mem::kScratchSize, "%s!%s", h->screen->name, name);
  else
    std::snprintf(buf, fw::mem::kScratchSize, "%s", name);
  return buf;
}

int prop_count_members(int kind, void *object) {
  switch (kind) {
    case OBJ_SCREEN: {
      int n = 0;
      scr_walk(static_cast<scr_record *>(object), count_walk, &n);
      return n > 0 ? n - 1 : 0;  // the walk visits the screen itself too
    }
    case OBJ_GROUP:
      return static_cast<grp_record *>(object)->n_members;
    case OBJ_TVIEW: {
      int n = 0;
      // The members form a chain through each field's EXT_TVIEW node; a field without that node
      // ends it.
      for (fld_record *f = static_cast<obj_table_view *>(object)->members; f;) {
        ++n;
        auto *link = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
        f = link ? link->next_member : nullptr;
      }
      return n;
    }
    case OBJ_SYNC:
      return grp_sync_members(static_cast<grp_sync *>(object), nullptr, 0);
    case OBJ_FIELD:
      if (static_cast<fld_record *>(object)->widget_type != WT_TAB_CARD) return -1;
      if (tab_card *c = tab_card_node(static_cast<fld_record *>(object))) return c->members.count;
      return 0;
    case OBJ_BOX: {
      auto *b = static_cast<obj_box *>(object);
      // The grid flag is tested first, so a box with both flags is counted as a grid.
      if (b->bflags & BF_GRID) {
        int n = 0;
        grid_for_each_member(b, count_member, &n);
        return n;
      }
      if (b->bflags & BF_DECK) {
        // A deck whose record was never made holds no cards yet.
        ext_node *d = ext_find(&b->ext, TAB_DECK_TAG);
        return d ? reinterpret_cast<tab_deck *>(d)->cards.count : 0;
      }
      return -1;
    }
    case OBJ_FRAMESET: {
      // The splitter component keeps a frameset's rows and columns.
      prop_access a;
      if (prop_dispatch_object(0, OBJ_FRAMESET, object, 0, 0, PR_SPLITTER_ROWS, 0, &a) < 0 ||
          prop_convert(PROP_T_INT, &a) < 0)
        return -1;
      // Saved because the next access reuses the same structure. Two rows and three columns give 6
      // members; a failed read or a count of zero gives -1.
      int rows = a.ival;
      if (prop_dispatch_object(0, OBJ_FRAMESET, object, 0, 0, PR_SPLITTER_COLS, 0, &a) < 0 ||
          prop_convert(PROP_T_INT, &a) < 0)
        return -1;
      return rows > 0 && a.ival > 0 ? rows * a.ival : -1;
    }
    default:
      return -1;
  }
}

int prop_max_items(int flags, int obj_id, int property) {
  // An ActiveX property holds one value when its name is known.
  if (property >= PR_AX_FIRST)
    return prop_ax_valid_hook && prop_ax_valid_hook(property) == 1 ? 1 : PR_E_PROP;
  prop_count_request req{obj_id, 0, property, flags};
  // The database hook is asked before the web hook. An answer of zero or more is final, and a
  // negative one passes the question on.
  for (prop_count_fn hook : {prop_db_count_hook, prop_web_count_hook})
    if (hook) {
      int n = hook(PROP_COUNT_POSSIBLE, &req);
      if (n >= 0) return n;
    }
  switch (property) {
    case PR_COMMENTS: case PR_UTF8_DATA: case PR_ARGV: case 3145:
    case 5120: case 5121: case 5122: case 5123: case 5124:
    case 5125: case 5126: case 5131: case PR_DROP_DOWN_DATA: case PR_MESSAGE:
      return kUnlimited;
    case PR_CONTROL_STRING: {
      obj_id_record *r = obj_id_lookup(flags & PROP_F_SPACE_BITS, obj_id);
      if (!r) return PR_E_OBJID;
      return r->kind == OBJ_FIELD ? 1 : 32767;
    }
    case PR_MEMBER: {
      obj_id_record *r = obj_id_lookup(flags & PROP_F_SPACE_BITS, obj_id);
      if (!r) return PR_E_OBJID;
      // A frameset has a fixed number of panes, rows times columns, while other kinds have an
      // open-ended member list.
      return r->kind == OBJ_FRAMESET ? prop_count_members(r->kind, r->object) : kUnlimited;
    }
    case 452:  // splitter row heights: one per splitter row
      return prop_fetch_int(flags, obj_id, 0, 450, 0);
    case 453:
      return prop_fetch_int(flags, obj_id, 0, 451, 0);
    case 171: case 172: case 182: case 183: case 184: case 185: case 186: case 187:
    case 188: case 224: case 229:
      return chart_max_items();
    default:
      return 1;
  }
}

int prop_num_items(int flags, int obj_id, int item, int property) {
  prop_count_request req{obj_id, item, property, flags};
  if (prop_db_count_hook) {
    int n = prop_db_count_hook(PROP_COUNT_DB_IN_USE, &req);
    if (n >= 0) return n;
  }
  if (prop_web_count_hook) {
    int n = prop_web_count_hook(PROP_COUNT_WEB_IN_USE, &req);
    if (n >= 0) return n;
  }
  // The record may be null here, so the cases that use it test it first.
  obj_id_record *r = obj_id_lookup(flags & PROP_F_SPACE_BITS, obj_id);
  switch (property) {
    case PR_COMMENTS:
      if (!r) return -1;
      return ext_edit_last_nonblank(obj_ext_of(r->object), 58, -1);
    case PR_UTF8_DATA:
      // Trailing empty slots go on the way.
      return r ? xml_utf8_data_trim(r->object) : -1;
    // Screens and the application report their highest key in use; other kinds leave the switch
    // and are counted by the scan below.
    case PR_CONTROL_STRING:
      if (r && r->kind == OBJ_SCREEN) {
        auto *t = static_cast<exe_ctrl_table *>(static_cast<scr_record *>(r->object)->ctrl_table);
        return t ? max_ctrl_key(t->entries) : 0;
      }
      if (r && r->kind == OBJ_APPLICATION) return max_ctrl_key(exe_app_ctrls());
      break;
    case PR_ARGV:
      return prop_fetch_int(flags, PR_APPLICATION, 0, PR_ARGC, 0);
    case PR_MEMBER:
      if (!r) return PR_E_OBJID;
      return prop_count_members(r->kind, r->object);
    case PR_MESSAGE:
      return kUnlimited;
    default:
      break;
  }
  int max = prop_max_items(flags, obj_id, property);
  int last = 0;
  for (int i = 1; i <= max && i > 0; ++i) {
    const char *v = prop_fetch_str(flags, obj_id, item, property, i);
    if (!v) break;
    // Blanks between values count: "a", "", "c" gives 3, because only the last non-blank position
    // matters.
    if (*v) last = i;
    // With the last value at 3, the scan of an open-ended list stops at position 260, after 257
    // blanks in a row.
    if (max == kUnlimited && i - last > 256) break;  // an open-ended list ends in blanks
  }
  return last;
}

}  // extern "C"
