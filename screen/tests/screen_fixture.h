// Small screens built in memory for the object-model tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "executive/ctrl_strings.h"
#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace fwtest {

// A field built the way the form reader does: elements down a column.
inline fld_record *add_field(scr_record *s, int row, int col, int length, int n_elems,
                             const char *name = nullptr, int widget_type = WT_DATA) {
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s));
  f->length = static_cast<uint8_t>(length);
  f->n_elems = static_cast<uint8_t>(n_elems);
  f->widget_type = static_cast<uint8_t>(widget_type);
  f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element) * n_elems));
  for (int i = 0; i < n_elems; ++i) {
    fld_element &e = f->elems[i];
    e.row = static_cast<uint8_t>(row + i);
    e.col = static_cast<uint8_t>(col);
    // One byte more than the length: the blanks fill `length` bytes and the zeroed last byte ends
    // the text.
    e.text = static_cast<char *>(mem_zalloc(length + 1));
    std::memset(e.text, ' ', length);
    // free_screen finds the field to delete through this back pointer.
    e.field = f;
  }
  if (name) ext_edit_set_str(&f->ext, ED_NAMED, name);
  // Appending gives the elements their numbers, counted from 1 across the screen. EXPECT is used
  // because ASSERT cannot return from a function that has a result.
  EXPECT_EQ(scr_append_elements(s, f), 0);
  return f;
}

inline grp_record *add_group(scr_record *s, const char *name, uint8_t gflags = 0) {
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  g->gflags = gflags;
  if (name) ext_edit_set_str(&g->ext, ED_NAMED, name);
  EXPECT_EQ(scr_append_group(s, g), 0);
  return g;
}

// Makes a field a group member the way the group rebuild leaves it.
inline void join_group(fld_record *f, grp_record *g) {
  ASSERT_EQ(fld_group_attach(f, g), 0);
  // `first_elem` counts from 0 and element numbers from 1, so a field starting at number 5 gives
  // 4. The lowest member wins, whatever the order of joining.
  if (g->n_members == 0 || f->elems[0].number - 1 < g->first_elem) g->first_elem = f->elems[0].number - 1;
  ++g->n_members;
}

// Frees a screen and every object on it.
inline void free_screen(scr_record *s) {
  while (s->n_elems) fld_delete(s->elem_table[0]->field);
  while (s->n_groups > 1) grp_delete(s->group_table[1]);
  while (s->texts) scr_display_text_free(s->texts);
  while (s->boxes) scr_box_free(s->boxes);
  while (grp_sync *y = scr_sync_first(s)) grp_sync_free(y);
  while (obj_table_view *t = scr_tview_first(s)) tv_free(t);
  // By now the objects are gone through their own delete routines. What hangs on the screen
  // follows, and the record itself goes last because the steps before it still read it.
  edit_name_index_free(s);  // what the executive hung on the screen
  exe_free_ctrls(s->ctrl_table);
  s->ctrl_table = nullptr;
  obj_teardown(s);
  ext_free_chain(s->ext);
  sm_ffree(s->elem_table);
  sm_ffree(s->group_table);
  sm_ffree(s->name);
  if (exe_current_screen() == s) exe_set_current_screen(nullptr);
  sm_ffree(s);
}

// The name is duplicated because free_screen releases it. Rows and columns are stored in one byte
// each, so neither may exceed 255.
inline scr_record *new_screen(const char *name, int rows = 24, int cols = 80) {
  auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
  s->name = sm_strdup(name);
  s->rows = static_cast<uint8_t>(rows);
  s->cols = static_cast<uint8_t>(cols);
  return s;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids, fonts, the colour map and the notify hook outlive a test, so they are reset before the
    // new screen is built.
    fw::screen::ids_reset();
    fw::screen::fonts_reset();
    colmap_release();
    pi_notify_hook = nullptr;
    s = new_screen("main");
    exe_set_current_screen(s);
  }
  void TearDown() override {
    // A test that frees the screen itself must set `s` to null.
    if (s) free_screen(s);
    exe_set_current_screen(nullptr);
    fw::screen::ids_reset();
    // Clears a simulated allocation failure that a test left pending, so it cannot hit the next
    // one.
    fw::mem::fail_next_allocations(0);
  }
  scr_record *s = nullptr;
};

// Bytes of an object's packed edit list, terminator left out.
inline std::vector<uint8_t> edit_bytes(ext_node *const *list) {
  const uint8_t *p = ext_edits_of(list);
  // The size counts the terminator, hence the - 1; a list holding nothing else gives an empty
  // vector.
  return std::vector<uint8_t>(p, p + ext_edits_size(p) - 1);
}

}  // namespace fwtest
