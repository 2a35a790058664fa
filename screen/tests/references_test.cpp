// Object references given as text, the mail system's id and item-reference
// edit lookups.
#include <string>

#include "executive/field_ref.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

class ReferenceTest : public ScreenTest {};

TEST_F(ReferenceTest, PropIdFromReferenceTexts) {
  fld_record *f = add_field(s, 1, 1, 4, 1, "amount");
  grp_record *g = add_group(s, "choice");
  int fid = sm_prop_id("amount");
  ASSERT_GT(fid, 0);
  // An id leads back to its object only through the space that issued it, so each lookup names its
  // space.
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, fid), f);
  EXPECT_EQ(sm_prop_id("  amount  "), fid);  // blanks around the name are no leftover
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, sm_prop_id("choice")), g);
  // The script space gets its own ids for the same objects.
  int sid = prop_parse_obj_id(PROP_SPACE_SCRIPT, "amount");
  ASSERT_GT(sid, 0);
  EXPECT_EQ(obj_by_id(PROP_SPACE_SCRIPT, sid), f);
  // Only a whole, known name is accepted: empty text, an unknown name, trailing words or signs, a
  // leading digit and null all give the same error.
  for (const char *bad : {"", "nothing", "amount rest", "9x", "amount!", static_cast<const char *>(nullptr)})
    EXPECT_EQ(sm_prop_id(bad), PR_E_OBJECT) << (bad ? bad : "(null)");
  EXPECT_EQ(prop_id_ldb(PROP_SPACE_API, "block"), PR_E_OBJECT);
  // The application's fixed id comes through from the script space.
  EXPECT_EQ(sm_prop_id("@app()"), PR_APPLICATION);
  EXPECT_EQ(sm_prop_id("@app('@kov')"), PR_APPLICATION);
  // A fixed id keeps its number when translated between spaces, unlike the ids handed out for
  // fields and groups.
  EXPECT_EQ(obj_id_translate(PROP_SPACE_API, PROP_SPACE_SCRIPT, PR_APPLICATION), PR_APPLICATION);
}

TEST_F(ReferenceTest, CopyAndDeleteByText) {
  add_field(s, 1, 1, 4, 1, "src");
  // The source field at row 1, column 1 lies outside this box, so its copy has to move to the
  // box's corner at 10, 10.
  obj_box *frame = scr_box_new(s, 10, 10, 14, 40, 0);
  ext_edit_set_str(&frame->ext, ED_NAMED, "frame");
  int id = sm_obj_copy("frame", "src");
  ASSERT_GT(id, 0);
  auto *copy = static_cast<fld_record *>(obj_by_id(PROP_SPACE_API, id));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->elems[0].row, 10);  // pulled inside the box
  EXPECT_EQ(copy->elems[0].col, 10);
  EXPECT_EQ(s->n_elems, 2u);
  EXPECT_EQ(sm_obj_copy("nowhere", "src"), PR_E_OBJECT);
  EXPECT_EQ(sm_obj_copy("frame", "nothing"), PR_E_OBJECT);
  EXPECT_EQ(sm_obj_delete("frame"), 0);
  EXPECT_EQ(scr_box_by_name("frame", s), nullptr);
  EXPECT_EQ(sm_obj_delete("src"), 0);
  EXPECT_EQ(s->n_elems, 1u);
  // The copy is still on the screen but does not answer to the name of its source.
  EXPECT_EQ(sm_obj_delete("src"), PR_E_OBJECT);
  // The screen is called "main", yet the leftover word makes the reference fail as a whole.
  EXPECT_EQ(sm_obj_delete("main rest"), PR_E_OBJECT);
}

TEST_F(ReferenceTest, MailSystemId) {
  EXPECT_EQ(obj_id_lookup(PROP_SPACE_API, PR_MAIL_SYSTEM), nullptr);
  obj_header mail{OBJ_MAIL, nullptr, nullptr};
  // The registration points at an object on this test's stack, so it has to be withdrawn with null
  // before the test returns.
  obj_id_mail_system(&mail);
  for (int space : {PROP_SPACE_API, PROP_SPACE_SCRIPT, PROP_SPACE_ENGINE}) {
    obj_id_record *r = obj_id_lookup(space, PR_MAIL_SYSTEM);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->object, &mail);
    EXPECT_EQ(r->kind, OBJ_MAIL);
    EXPECT_EQ(obj_id_of(space, &mail), PR_MAIL_SYSTEM);
  }
  EXPECT_EQ(obj_id_translate(PROP_SPACE_API, PROP_SPACE_SCRIPT, PR_MAIL_SYSTEM), PR_MAIL_SYSTEM);
  EXPECT_EQ(mail.ext, nullptr);  // no id records hung on the mail system's object
  // Another mail message gets an ordinary id.
  obj_header other{OBJ_MAIL, nullptr, nullptr};
  int id = obj_id_of(PROP_SPACE_API, &other);
  EXPECT_GT(id, 0);
  EXPECT_LE(id, PR_MAX_OBJID);
  // The ordinary id left records on the object's extension chain. The object lives on the stack,
  // so the test tears it down and frees the chain itself, in the order free_screen uses.
  obj_teardown(&other);
  ext_free_chain(other.ext);
  obj_id_mail_system(nullptr);
  EXPECT_EQ(obj_id_lookup(PROP_SPACE_API, PR_MAIL_SYSTEM), nullptr);
}

TEST_F(ReferenceTest, EditOfAnItemReference) {
  fld_record *f = add_field(s, 1, 1, 4, 3, "arr");
  ext_edit_set_str(&f->ext, ED_STATUSTEXT, "field status");
  grp_record *g = add_group(s, "grp");
  ext_edit_set_str(&g->ext, ED_STATUSTEXT, "group status");
  // Kinds 0, 1 and 2 hold an element and reach the edits of its field; kind 4 holds a group. Kinds
  // 5 and 32 give null even with a valid object. For 2 | 0x10 = 0x12, dropping the flag leaves
  // kind 2.
  struct {
    unsigned char kind;
    void *object;
    const char *expect;
  } cases[] = {
      {0, &f->elems[1], "field status"},
      {1, &f->elems[2], "field status"},
      {2 | 0x10, &f->elems[0], "field status"},  // the block flag is not part of the kind
      {4, g, "group status"},
      {5, f, nullptr},
      {32, f, nullptr},
      {0, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    edit_item_ref ref;
    // Initialised first, so that the members not set here hold their defaults.
    edit_ref_init(&ref);
    ref.kind = c.kind;
    ref.object = c.object;
    const ext_edit_record *r = fld_ref_edit(&ref, ED_STATUSTEXT);
    if (!c.expect) {
      EXPECT_EQ(r, nullptr) << int(c.kind);
    } else {
      ASSERT_NE(r, nullptr) << int(c.kind);
      EXPECT_STREQ(reinterpret_cast<const char *>(r->data), c.expect);
    }
  }
  EXPECT_EQ(fld_ref_edit(nullptr, ED_STATUSTEXT), nullptr);
}

}  // namespace
