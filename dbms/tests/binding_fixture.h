// Fixture of the binding, literal and outer-join tests: a test engine with
// a connection and its default cursor, and a screen of fields.
#pragma once

#include <string>
#include <vector>

#include "dbms/bind_var.h"
#include "dbms/binding.h"
#include "dbms/fetch.h"
#include "dbms/tests/dbms_fixture.h"
#include "executive/amounts.h"
#include "executive/exe_internal.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "screen/edits.h"
#include "screen/tests/screen_fixture.h"

namespace fw::dbms::test {

class BindingTest : public DbmsTest {
 protected:
  void SetUp() override {
    fw::exe::reset_all();
    DbmsTest::SetUp();
    screen_ = fwtest::new_screen("main", 24, 80);
    screen_->n_groups = 1;
    screen_->group_table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * 2));
    screen_->name_index_count = -1;
    // An engine that binds by name with a bind-name limit, as the built-in
    // engine does.
    eng.on(DBM_OP_INIT, [](dbm_engine &e) {
      e.max_cursors = 0x7fff;
      e.bind_name_max = 31;
      return 0;
    });
    ASSERT_EQ(eng.install(), 0);
    conn = eng.connect("c1");
    ASSERT_NE(conn, nullptr);
    cursor = conn->default_cursor;
    ASSERT_NE(cursor, nullptr);
  }
  void TearDown() override {
    DbmsTest::TearDown();
    fw::exe::reset_all();
    if (!opened_) fwtest::free_screen(screen_);
    screen_ = nullptr;
  }
  // Adds a field (elements = occurrences) before the screen opens.
  fld_record *field(const char *name, int length, int occurrences = 1) {
    fld_record *f = fwtest::add_field(screen_, row_, 0, length, occurrences, name);
    row_ += occurrences;
    return f;
  }
  // Opens the screen once its fields are added.
  void open() {
    ASSERT_EQ(exe_window_push(screen_, screen_, 0, 0, 1), 0);
    edit_name_index_build(screen_);
    exe_screen_start(1);
    opened_ = true;
  }
  static void put(const char *name, const char *text, int occurrence = 1) {
    ASSERT_EQ(sm_i_putfield(name, occurrence, text), 0);
  }
  static void null_edit(fld_record *f, const char *text = "NULL") {
    std::string data = std::string("n") + text;
    ASSERT_EQ(ext_edit_set(&f->ext, ED_NULLFLD, data.c_str(), int(data.size())), 0);
  }
  static void ctype(fld_record *f, int type, int decimals = 0) {
    const uint8_t t = static_cast<uint8_t>(type | (decimals << 4));
    ASSERT_EQ(ext_edit_set(&f->ext, 16, &t, 1), 0);
  }
  static void money(fld_record *f) {
    edit_amount_format a{};
    a.fill = ' ';
    a.rounding = '.';
    a.decimal_mark = '.';
    a.min_decimals = a.max_decimals = 2;
    a.separator = ',';
    a.placement = 'l';
    std::strcpy(a.currency_text, "$");
    ASSERT_EQ(ext_edit_set(&f->ext, ED_AMOUNT, &a, EDIT_AMOUNT_SIZE), 0);
  }
  static void date_format(fld_record *f, const char *format) {
    ASSERT_EQ(ext_edit_set_str(&f->ext, ED_UDATETIME, format), 0);
  }
  dbm_engine *engine() { return eng.record(); }

  TestEngine eng{"trn"};
  dbm_connection *conn = nullptr;
  dbm_cursor *cursor = nullptr;
  scr_record *screen_ = nullptr;
  int row_ = 0;
  bool opened_ = false;
};

}  // namespace fw::dbms::test
