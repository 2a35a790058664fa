// Deferred work: what notifications ask of a form's window is recorded per
// form in a registry of ten kinds and carried out in one pass, the flush,
// before every key read, driver event step and spawned program.
#pragma once

#include <cstdint>

struct pi_form_rec;
struct pi_list_cell;

extern "C" {

// Kinds, in the order the flush handles them.
enum {
  PI_REG_HIDE = 0,
  PI_REG_REFRESH = 1,
  PI_REG_CREATE = 2,
  PI_REG_MENUS = 3,
  PI_REG_STATUS = 4,
  PI_REG_NONE = 5,
  PI_REG_GEOMETRY = 6,
  PI_REG_SHRINK = 7,
  PI_REG_SHOW = 8,
  PI_REG_DESTROY = 9,
  PI_REG_KINDS = 10
};

struct pi_registry_entry {
  pi_form_rec *form;
  int32_t window_id;  // of the form's screen at registration
  void *data;
  pi_registry_entry *previous;
  pi_registry_entry *next;
};

struct pi_registry_list {
  pi_registry_entry *head;
  pi_registry_entry *tail;
};

// What the caret code collected since the last flush (caret-sync flags below).
enum {
  PI_CS_VIS_CHANGED = 0x01, PI_CS_VISIBLE = 0x02, PI_CS_INS_CHANGED = 0x04, PI_CS_INSERT = 0x08,
  PI_CS_PLACE = 0x10, PI_CS_MOVED = 0x20, PI_CS_FORMS = 0x40
};
struct pi_caret_sync {
  int32_t row, column;
  int32_t field;         // -1 none
  int32_t cursor_column; // in the field's text; -1 none
  uint32_t flags;
};

// The presentation state block of pi_globals.
struct pi_pres_state {
  pi_registry_list lists[PI_REG_KINDS];      // work waiting for the next flush
  pi_registry_list postponed[PI_REG_KINDS];  // put aside during a flush, first in the next
  int32_t active_window;                     // window id of the form last enabled; 0 none
  int32_t flushing;                          // flush depth
  uint32_t batch_bits;                       // PI_BATCH_ bits (field updates)
  pi_caret_sync caret_sync;
};

int pi_update_registry(pi_form_rec *form, int kind);
pi_registry_entry *pi_registry_find(pi_form_rec *form, int kind);
void pi_registry_unlink(pi_registry_entry *entry, int kind);
void pi_registry_free(pi_registry_entry *entry, int kind);
void pi_registry_drop_form(pi_form_rec *form);
int pi_sync_flush(void);
int pi_status_flush(void);
int pi_object_prop_changed(int property, int kind, void *object);

int pi_list_push(pi_list_cell **list, void *object);
pi_list_cell *pi_list_find(pi_list_cell *list, void *object);
int pi_list_pop(pi_list_cell **list, void **object);
void pi_list_remove(pi_list_cell **list, void *object);
}

namespace fw::pi {
// Frees every registry entry; used by the layer's reset.
void registry_reset();
}
