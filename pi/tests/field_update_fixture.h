// The field-update tests' fixture: a form window with a spy driver that
// keeps a record for every widget and copies the texts it is sent.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_updates.h"
#include "pi/tests/pi_fixture.h"
#include "screen/create.h"
#include "screen/objects.h"

namespace pitest {

struct TextOp {
  int first, last, occurrence;
  std::string text;
  bool operator==(const TextOp &o) const {
    return first == o.first && last == o.last && occurrence == o.occurrence && text == o.text;
  }
};

class FieldUpdateTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    // A driver keeps a record for every widget.
    spy().actions[PI_OP_FIELD_ATTACH] = [](int, void *data) {
      pi_field_set_driver_data(static_cast<pi_field_rec *>(data), data);
      return 0;
    };
    // Texts are copied as they are sent: the layer's buffers are scratch.
    // (A text reset, arg -1, carries the record alone.)
    spy().actions[PI_OP_WIDGET_SET_TEXT] = [this](int arg, void *data) {
      auto *q = static_cast<pi_text_request *>(data);
      if (q && arg != -1) texts_.push_back({q->first, q->last, q->occurrence, std::string(q->text + q->first, q->text + q->last + 1)});
      return 0;
    };
    fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    pi_sync_flush();
  }
  scr_record *open(void (*build)(scr_record *)) {
    fwtest::library()["w"] = [build]() {
      scr_record *s = fwtest::new_screen(12, 60);
      build(s);
      return s;
    };
    EXPECT_EQ(sm_r_window("w", 0, 0), 0);
    pi_sync_flush();
    spy().calls.clear();
    texts_.clear();
    return pi_current_screen();
  }
  static fld_record *field(scr_record *s, int n) { return s->elem_table[n - 1]->field; }
  static fld_record *named(scr_record *s, const char *name) {
    for (uint32_t i = 0; i < s->n_elems; ++i)
      if (std::strcmp(pi_field_name(s->elem_table[i]->field), name) == 0) return s->elem_table[i]->field;
    return nullptr;
  }
  static pi_field_rec *record(fld_record *f, int element = 1) {
    return static_cast<pi_field_rec *>(pi_field_record(&f->elems[element - 1]));
  }
  void flush() {
    spy().calls.clear();
    texts_.clear();
    pi_sync_flush();
  }
  static pi_field_update *update(int kind, int occurrence, intptr_t data) {
    auto *u = static_cast<pi_field_update *>(sm_fmalloc(sizeof(pi_field_update)));
    *u = pi_field_update{};
    u->kind = static_cast<uint32_t>(kind);
    u->occurrence = occurrence;
    u->data = data;
    return u;
  }
  std::vector<TextOp> texts_;
};

}  // namespace pitest
