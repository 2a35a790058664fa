// Inquiry codes answered from the form stack and the current screen.
#include "executive/inquire_screen.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/inquire.h"
#include "screen/object_ids.h"

using namespace fwtest;

namespace {

// Builds one screen whose geometry, attributes, fields and group are known numbers, pushes it as
// the current window, and lets the tests ask for those numbers back by field number, name,
// element, occurrence and object id. Field numbers count elements, not calls to add_field: 1 + 3 +
// 2 + 1 gives 7. The expected values are derived from SetUp, so moving or resizing something there
// means changing them too.
class InquireTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    // Inquiry state outlives a single test, so it is cleared here and again in TearDown; otherwise
    // a running field set by one test could still answer SC_AFLDNO in the next.
    fw::inquire::reset();
    fw::inquire::reset_active();
    s = new_screen(12, 50);
    one = add_field(s, 2, 5, 8, 1, "one");          // field 1
    arr = add_field(s, 4, 3, 6, 3, "arr");          // fields 2-4, rows 4-6
    roll = add_field(s, 8, 10, 5, 2, "roll");       // fields 5-6
    // Nine occurrences over two elements leave occurrence 7 out of view at the start, which the
    // field code test relies on.
    ASSERT_NE(fld_make_scrolling(roll, 9, SC_CIRCULAR, 2), nullptr);
    chk = add_field(s, 10, 0, 9, 1, "chk", WT_CHECK);  // field 7
    s->name = static_cast<char *>(sm_fmalloc(6));
    std::memcpy(s->name, "inqsc", 6);
    s->attr = 0x17;
    s->border_attr = 0x21;
    s->sflags2 = 0x03;
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    ext_edit_set_str(&g->ext, ED_NAMED, "grp");
    g->gflags = GF_SINGLE;
    g->n_occurs = 4;
    ASSERT_EQ(scr_append_group(s, g), 0);
    ASSERT_EQ(exe_window_push(s, s, 3, 7, 1), 0);
    // Comes after the fields and the group are added and named, because the tests look both up by
    // name.
    edit_name_index_build(s);
    // Position 3,7, size 5 by 20 and offset 2,4. The last visible line is therefore 2 + 5 - 1 = 6
    // and the last column 4 + 20 - 1 = 23, the answers to SC_ELINE and SC_ECOLM.
    exe_viewport_set(s, 3, 7, 5, 20, 2, 4);
  }
  void TearDown() override {
    fw::inquire::reset();
    fw::inquire::reset_active();
    ExecTest::TearDown();
  }
  scr_record *s = nullptr;
  fld_record *one = nullptr, *arr = nullptr, *roll = nullptr, *chk = nullptr;
};

TEST(InquireNoScreen, ScreenCodesWithoutAScreen) {
  fw::exe::reset_all();
  for (int code : std::initializer_list<int>{I_NUMFLDS, I_FLDNO, SC_VFLINE, SC_NLINE, SC_ECOLM, SC_AFLDNO, SC_AGRPMDT})
    EXPECT_EQ(sm_inquire(code), -1) << code;
  EXPECT_EQ(sm_pinquire(512), nullptr);
  EXPECT_EQ(sm_pinquire(513), nullptr);
  EXPECT_STREQ(sm_name(1), "");
  EXPECT_EQ(sm_finquire(1, FD_LINE), -1);
}

TEST_F(InquireTest, ScreenGeometryAndState) {
  struct Case { int code, want; };
  const Case cases[] = {
      {I_NUMFLDS, 7}, {I_FLDNO, -1}, {SC_VFLINE, 3}, {SC_VFCOLM, 7}, {SC_VNLINE, 5},
      {SC_VNCOLM, 20}, {SC_VOLINE, 2}, {SC_VOCOLM, 4}, {SC_NLINE, 12}, {SC_NCOLM, 50},
      {SC_NFLDS, 7}, {SC_NGRPS, 1}, {SC_BKATTR, 0x17}, {SC_BDCHAR, 3}, {SC_BDATTR, 0x21},
      {SC_ELINE, 6}, {SC_ECOLM, 23}, {SC_AFLDNO, -1}, {SC_AGRPMDT, -1}, {16392, -1}};
  for (const Case &c : cases) EXPECT_EQ(sm_inquire(c.code), c.want) << c.code;
  // The second element of arr, whose numbers start at 2, hence field 3.
  s->cur_elem = &arr->elems[1];
  EXPECT_EQ(sm_inquire(I_FLDNO), 3);
  s->sflags2 = 0;
  EXPECT_EQ(sm_inquire(SC_BDCHAR), -1);
}

TEST_F(InquireTest, RunningFieldAndGroupFunctionsAnswerEvenWithoutAScreen) {
  inq_active_field_set(4, 2, 1);
  // Zero is a real answer for a running group, distinct from the -1 that means none is running.
  inq_active_group_set(0);
  fw::exe::reset_all();
  EXPECT_EQ(sm_inquire(SC_AFLDNO), 4);
  EXPECT_EQ(sm_inquire(SC_AFLDOCC), 2);
  EXPECT_EQ(sm_inquire(SC_AFLDMDT), 1);
  EXPECT_EQ(sm_inquire(SC_AGRPMDT), 0);
  // Field number 0 means no field function is running, so the occurrence reads -1 and not the
  // stored 0.
  inq_active_field_set(0, 0, 0);
  EXPECT_EQ(sm_inquire(SC_AFLDOCC), -1);
}

TEST_F(InquireTest, ScreenStringsAndTheirSetters) {
  EXPECT_STREQ(sm_pinquire(513), "inqsc");
  EXPECT_STREQ(sm_pset(513, "renamed"), "inqsc");
  EXPECT_STREQ(s->name, "renamed");
  sm_pset(513, "");
  EXPECT_EQ(s->name, nullptr);
  static char value[] = "mine";
  EXPECT_EQ(sm_pset(512, value), nullptr);
  // Compares addresses, not text: this code keeps the caller's pointer, so the buffer must outlive
  // the setting, hence the static array.
  EXPECT_EQ(sm_pinquire(512), value);
  EXPECT_EQ(sm_pinquire(768 + 8), nullptr);
  sm_pset(768 + 8, "resizer");
  EXPECT_STREQ(sm_pinquire(768 + 8), "resizer");
}

TEST_F(InquireTest, FieldCodesInEveryAddressingVariant) {
  EXPECT_EQ(sm_finquire(1, FD_LINE), 2);
  EXPECT_EQ(sm_n_finquire("one", FD_COLM), 5);
  EXPECT_EQ(sm_n_finquire("one", FD_HOFF), 0);  // one element
  EXPECT_EQ(sm_n_finquire("arr", FD_VOFF), 1);
  EXPECT_EQ(sm_e_finquire("arr", 3, FD_LINE), 6);
  EXPECT_EQ(sm_e_finquire("arr", 3, FD_ELT), 3);
  // Field 2 is the first element of arr on row 4, so its occurrence 2 is on row 5.
  EXPECT_EQ(sm_o_finquire(2, 2, FD_LINE), 5);
  EXPECT_EQ(sm_finquire(3, FD_ASIZE), 3);
  EXPECT_EQ(sm_n_finquire("chk", FD_LENG), 5);
  EXPECT_EQ(sm_n_finquire("chk", FD_TLENG), 5);
  EXPECT_EQ(sm_n_finquire("chk", FD_WIDGET), WT_CHECK);
  EXPECT_EQ(sm_n_finquire("arr", FD_SHLENG), 6);
  EXPECT_EQ(sm_n_finquire("arr", FD_SHINCR), 0);
  EXPECT_EQ(sm_n_finquire("roll", FD_SCINCR), 2);
  EXPECT_EQ(sm_i_finquire("roll", 7, FD_SCFLAG), 1);
  EXPECT_EQ(sm_i_finquire("roll", 7, FD_LINE), -1);  // scrolled out of view
  EXPECT_EQ(sm_n_finquire("roll", FD_FELT), 1);
  EXPECT_EQ(sm_n_finquire("one", FD_FELT), 1);
  // The last two codes lie just outside the range of field codes and check its bounds.
  for (int code : std::initializer_list<int>{FD_ELINE, FD_ECOLM, FD_SCOCC, FD_LINE - 1, FD_TASIZE + 1})
    EXPECT_EQ(sm_finquire(1, code), -1) << code;
  EXPECT_EQ(sm_n_finquire("nosuch", FD_LINE), -1);
  // A group answers the codes that make sense for any item.
  EXPECT_EQ(sm_n_finquire("grp", FD_SHLENG), 0);
  EXPECT_EQ(sm_n_finquire("grp", FD_FELT), 1);
  EXPECT_EQ(sm_n_finquire("grp", FD_LINE), -1);
  // By object id.
  int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, arr);
  EXPECT_EQ(cfg_finquire_by_id(PROP_SPACE_API, id, 2, FD_LINE), 5);
  EXPECT_EQ(cfg_finquire_by_id(PROP_SPACE_API, 999999, 1, FD_LINE), -1);
}

TEST_F(InquireTest, GroupsAndNames) {
  EXPECT_EQ(sm_gp_inquire("grp", GP_FLAGS), GF_SINGLE);
  EXPECT_EQ(sm_gp_inquire("grp", GP_NOCCS), 4);
  EXPECT_EQ(sm_gp_inquire("grp", 3), -1);
  EXPECT_EQ(sm_gp_inquire("one", GP_FLAGS), -1);
  EXPECT_EQ(sm_gp_inquire("none", GP_FLAGS), -1);
  // Field 3 is an inner element of arr and carries the array's name; 0 and 8 fall just outside the
  // seven fields.
  EXPECT_STREQ(sm_name(3), "arr");
  EXPECT_STREQ(sm_name(0), "");
  EXPECT_STREQ(sm_name(8), "");
}

TEST_F(InquireTest, MouseIsQuietUntilAMouseEventHappens) {
  for (int code : std::initializer_list<int>{MOUSE_INFO, MOUSE_FIELD, MOUSE_FORM_LINE, MOUSE_FORM_COLM})
    EXPECT_EQ(sm_ms_inquire(code), -1) << code;
  EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0);
  EXPECT_STREQ(sm_mus_form(), "");
}

}  // namespace
