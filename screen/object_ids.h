// Object ids: integer names of objects for the property and object APIs.
//
// Ids live in three separate spaces, each with its own list (most recently
// found first) and counter. An id is made on first demand, remembered in the
// object's tag-265 node and freed with the object by a destroy watcher, so a
// stale id fails as an unknown object.
#pragma once

#include <cstdint>

#include "screen/objects.h"

enum {
  PROP_SPACE_API = 0,
  PROP_SPACE_SCRIPT = 1,
  PROP_SPACE_ENGINE = 2,
  PROP_F_ELEMENT = 0x40
};

// Special ids above the range handed out.
enum : int32_t {
  PR_MAX_OBJID = 2147483642,
  PR_SCREEN_OR_LDB = 2147483643,
  PR_MAIL_SYSTEM = 2147483644,
  PR_CURSCREEN_OR_LDB = 2147483645,
  PR_CURSCREEN = 2147483646,
  PR_APPLICATION = 2147483647
};

// Property error codes the object model answers.
#include "screen/properties/property_errors.h"

extern "C" {

struct obj_watcher;

struct obj_id_record {
  obj_id_record *next, *prev;  // the space's list
  int flags;                   // space in bits 0-1, PROP_F_ELEMENT
  int id;
  int16_t kind;
  void *object;
  obj_watcher *watcher;  // null for the static records
};

// Payload of the tag-265 node: index space * 2 + (1 for the element form).
struct obj_id_ext {
  ext_node node;
  obj_id_record *rec[6];
};

int obj_id_get(int flags, int kind, void *object);
int obj_id_of(int flags, void *object);
// The id (space 0) of the screen that holds the object with this id: the
// current screen for ids of 0 or below and the current-screen ids;
// PR_E_OBJECT when there is none.
int obj_screen_id_of(int id);
void *obj_by_id(int flags, int id);
obj_id_record *obj_id_lookup(int space, int id);
int obj_id_translate(int target_flags, int source_flags, int id);
int obj_id_screen_id(int id);
void obj_ids_release(void *object);
void obj_id_free(int space, obj_id_record *record);
typedef int (*obj_id_walk_fn)(int kind, obj_id_record *record, void *data);
int obj_id_space_walk(int space, obj_id_walk_fn fn, void *data);

// Screens and widgets by name and number (flags = space, plus PROP_F_ELEMENT).
int prop_id_of_app(void);
int prop_parse_obj_id(int flags, const char *text);
int prop_id_ldb(int flags, const char *name);
// Registers the mail system's object (kind 5), which then answers to
// PR_MAIL_SYSTEM in every space; null forgets it.
void obj_id_mail_system(void *object);
int prop_id_screen_name(int flags, const char *name, int instance);
int prop_id_screen_num(int flags, int n);
int prop_id_widget_name(int flags, int screen_id, const char *name);
int prop_id_widget_num(int flags, int screen_id, int n);
// The screen a screen-id argument names: a screen id, the special current
// screen ids or 0, or -n for the screen n places below the top.
scr_record *prop_screen_of_id(int flags, int screen_id);

// Exported lookups: ids of PROP_SPACE_API, or PR_E_OBJECT.
int sm_prop_id(const char *text);
int sm_prop_id_app(void);
int sm_prop_id_screen(const char *name, int instance);
int sm_prop_id_screen_num(int n);
int sm_prop_id_widget(int screen_id, const char *name);
int sm_prop_id_widget_num(int screen_id, int n);
int sm_prop_id_element(int screen_id, const char *name);
int sm_prop_id_element_num(int screen_id, int n);

}  // extern "C"

namespace fw::screen {
// Forgets every id record of every space, the mail system's registration
// and resets the counters (tests).
void ids_reset();
// Sets a space's counter, the last id handed out (tests).
void ids_set_counter(int space, int value);
}  // namespace fw::screen
