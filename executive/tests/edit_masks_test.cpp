// Edit masks: compiling, the display and data forms through the field API,
// the check, the filled test and the position arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "executive/edit_masks.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/tests/exe_fixture.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/properties/property_registry.h"

using namespace fwtest;

namespace {

std::string compiled(const char *text) {
  char out[600];
  int n = edit_mask_compile(out, text);
  EXPECT_GE(n, 0) << text;
  return std::string(out, size_t(n > 0 ? n : 0));
}

// Gives field f character edit EDMASK with the mask text.
void set_mask(fld_record *f, const char *text, bool right = false) {
  std::string c = compiled(text);
  for (int i = 0; i < f->n_elems; ++i) {
    f->elems[i].eflags[0] = static_cast<uint8_t>((f->elems[i].eflags[0] & ~EF0_FILTER) | PV_EDIT_MASK);
    if (right) f->elems[i].eflags[2] |= EF2_RIGHT;
  }
  ASSERT_EQ(ext_edit_set(&f->ext, ED_EDITMASK, c.c_str(), static_cast<int>(c.size()) + 1), 0);
}

std::string shown(const fld_element *e) { return std::string(e->text, e->field->length); }

TEST(EditMaskText, CompileAndDecompile) {
  std::string phone = compiled("(\\9\\9\\9) \\9\\9\\9-\\9\\9\\9\\9");
  EXPECT_EQ(edit_mask_length(phone.c_str()), 14);
  int inputs = 0;
  for (size_t i = 0; i < phone.size(); i += 2) inputs += phone[i] & 1;
  EXPECT_EQ(inputs, 10);
  char out[64];
  edit_mask_build("5551234567", out, 14, phone.c_str(), nullptr);
  EXPECT_EQ(std::string(out, 14), "(555) 123-4567");
  char text[64];
  edit_mask_decompile(text, compiled("a\\\\\\A\\X\\*").c_str());
  EXPECT_STREQ(text, "a\\\\\\A\\X\\*");
  char bad[16];
  EXPECT_EQ(edit_mask_compile(bad, "\\9\\"), -1);
  EXPECT_EQ(edit_mask_compile(bad, "\\B"), -1);
  // A literal that stands where another character is kept in the data form.
  std::string m = compiled("\\9-\\9\\9");
  char data[8];
  edit_mask_strip_text("1x23  ", data, 6, m.c_str(), nullptr);
  EXPECT_EQ(std::string(data, 6), "1x23  ");
}

class EditMasks : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    library()["m"] = [] {
      scr_record *s = new_screen(10, 40);
      add_field(s, 1, 1, 6, 1, "left");
      add_field(s, 2, 1, 8, 1, "right");
      add_field(s, 3, 1, 8, 1, "alpha");
      return s;
    };
    ASSERT_EQ(sm_r_window("m", 0, 0), 0);
  }
  fld_element *element(int n) { return exe_current_screen()->elem_table[n - 1]; }
};

TEST_F(EditMasks, FieldReadsDataFormAndShowsDisplayForm) {
  set_mask(element(1)->field, "\\9-\\9\\9");
  ASSERT_EQ(sm_putfield(1, "123"), 0);
  EXPECT_EQ(shown(element(1)), "1-23  ");
  EXPECT_STREQ(sm_fptr(1), "123");
  // Right-justified: the mask ends at the field's end, the data likewise.
  set_mask(element(2)->field, "\\9\\9-\\9\\9", true);
  ASSERT_EQ(sm_putfield(2, "1234"), 0);
  EXPECT_EQ(shown(element(2)), "   12-34");
  EXPECT_STREQ(sm_fptr(2), "1234");
}

TEST_F(EditMasks, CheckAndFilled) {
  set_mask(element(1)->field, "\\9-\\X\\A");
  struct Case {
    const char *data;
    int check, filled;
  } cases[] = {
      {"1ab", 0, 1}, {"1a", 0, 0}, {"a1b", -1, 1}, {"11b", -1, 1}, {"1a-", -1, 1},
      {"1 b", 0, 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(sm_putfield(1, c.data), 0);
    edit_item_ref ref;
    ASSERT_TRUE(edit_ref_of_element(&ref, element(1), 0, REF_READ));
    EXPECT_EQ(edit_mask_check(&ref), c.check) << c.data;
    EXPECT_EQ(edit_text_is_filled(&ref), c.filled) << c.data;
    edit_ref_free(&ref, 0);
  }
  // Positions beyond the mask take no input: data there fails the check.
  edit_item_ref ref;
  ASSERT_TRUE(edit_ref_of_element(&ref, element(1), 0, REF_READ));
  std::memcpy(ref.data, "1ab x ", 6);
  EXPECT_EQ(edit_mask_check(&ref), -1);
  edit_ref_free(&ref, 0);
}

TEST_F(EditMasks, FixedPositionsAndPositionMaps) {
  // Right-justified field of 8 with mask 99-99: the mask covers 3 to 7.
  set_mask(element(2)->field, "\\9\\9-\\9\\9", true);
  struct Fixed {
    int pos, fixed;
  } right[] = {{2, -1}, {3, 0}, {4, 0}, {5, -1}, {6, 0}, {7, 0}, {8, -1}};
  for (const Fixed &f : right) EXPECT_EQ(edit_pos_is_fixed(element(2), f.pos), f.fixed) << f.pos;
  EXPECT_EQ(edit_mask_display_pos(element(2), 7), 7);
  EXPECT_EQ(edit_mask_display_pos(element(2), 4), 3);
  EXPECT_EQ(edit_mask_data_pos(element(2), 3), 4);
  EXPECT_EQ(edit_mask_literal_count(element(2), 3), 1);

  // Left-justified 6 with mask 9-99: just past the mask is free only with
  // insert mode and the past-last option.
  set_mask(element(1)->field, "\\9-\\9\\9");
  EXPECT_EQ(edit_pos_is_fixed(element(1), 1), -1);
  EXPECT_EQ(edit_mask_data_pos(element(1), 2), 1);
  EXPECT_EQ(edit_mask_display_pos(element(1), 1), 2);
  EXPECT_EQ(edit_mask_display_pos(element(1), 5), 3);  // past the inputs: the last one
  EXPECT_EQ(edit_mask_literal_count(element(1), 2), 1);
  const int app = PR_APPLICATION;
  ASSERT_EQ(sm_prop_set_int(app, PR_EDIT_MASK_PAST_LAST, 1), 0);
  for (int insert : {0, 1}) {
    if (key_insert_mode() != insert) key_toggle_insert();
    EXPECT_EQ(edit_pos_is_fixed(element(1), 4), insert ? 0 : -1) << insert;
    EXPECT_EQ(edit_pos_is_fixed(element(1), 5), -1);
  }
  sm_prop_set_int(app, PR_EDIT_MASK_PAST_LAST, 0);

  // Letter fields: punctuation in the text is fixed, a blank is not.
  fld_element *a = element(3);
  a->eflags[0] |= PV_ALPHABETIC;
  ASSERT_EQ(sm_putfield(3, "abc-d"), 0);
  EXPECT_EQ(edit_pos_is_fixed(a, 3), -1);
  EXPECT_EQ(edit_pos_is_fixed(a, 6), 0);
}

}  // namespace
