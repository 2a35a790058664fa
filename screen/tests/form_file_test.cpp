// Compiled form files: writing a screen, reading it back through the section
// readers, writing it again byte for byte; continuation records, older
// versions, damaged records and saving to disk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "executive/ctrl_strings.h"
#include "executive/executive.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/registers.h"
#include "foundation/streams/record_file.h"
#include "foundation/tests/support/test_support.h"
#include "screen/form_format.h"
#include "screen/form_readers.h"
#include "screen/form_sections.h"
#include "screen/form_writer.h"
#include "screen/object_ids.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_screen.h"
#include "screen/tests/screen_fixture.h"

using namespace fwtest;

namespace {

// Goes back to the start before reading, since the position is at the end after writing. The
// stream is left open and still belongs to the caller.
std::vector<uint8_t> stream_bytes(cfile *m) {
  long n = cf_size(m);
  std::vector<uint8_t> b(static_cast<size_t>(n));
  cf_seek(m, 0, SEEK_SET);
  if (n) cf_read(m, b.data(), static_cast<int>(n));
  return b;
}

// Writing is not free of side effects on the screen: it also flushes marked fonts and tells the
// database interface. A failed write is reported, and whatever bytes exist are still returned.
std::vector<uint8_t> write_form(scr_record *s) {
  cfile *m = cf_open_memory();
  EXPECT_EQ(ffile_write_screen(s, m, CF_MODE_CREATE), 0);
  std::vector<uint8_t> b = stream_bytes(m);
  cf_close(m, 0);
  return b;
}

// Field values are read by the character display's reader; this stands in
// for it so that a round trip keeps them.
int read_values(cfile *s, const cf_record_header &h) {
  // Each item starts with three 16-bit numbers, and its length counts those six bytes, the text
  // and the closing zero. Even an empty text therefore needs 7. A length of 12 leaves 6 bytes:
  // five characters and their zero.
  for (int k = 0; k < h.count; ++k) {
    int len = cf_read_u16(s), field = cf_read_u16(s), occ = cf_read_u16(s);
    if (len < 7) return -1;
    std::string v(static_cast<size_t>(len - 6), '\0');
    cf_read(s, v.data(), len - 6);
    sm_o_putfield(field, occ, v.c_str());
  }
  return 0;
}

// Reads a compiled form the way the screen-file reader does; the result of
// the first reader that fails, else 0. The screen read is current afterwards.
int read_form(const std::vector<uint8_t> &bytes) {
  cfile *s = cf_open_memory_data(bytes.data(), static_cast<int>(bytes.size()));
  cf_file_header fh{};
  int rc = cf_read_file_header(s, &fh);
  // Stops at the first reader that fails. A form that runs out before its end record also fails,
  // because the next header cannot be read.
  while (rc == 0) {
    cf_record_header h{};
    if (cf_read_header(s, &h) != 0) {
      rc = -1;
      break;
    }
    if (h.type == CF_END_RECORD) break;
    // Types without a case are passed over, which lets a form carry records that these tests do
    // not read.
    switch (h.type) {
      case FF_SCREEN: rc = ffile_read_screen(s, &h, fh.file_type, -1, -1); break;
      case FF_FIELD_TABLE: rc = ffile_read_field_count(s, &h); break;
      case FF_FIELDS:
      case FF_FIELDS_MORE: rc = ffile_read_fields(s, &h, fh.product_version); break;
      case FF_TVIEWS: rc = ffile_read_table_views(s, &h); break;
      case FF_TEXTS: rc = ffile_read_texts(s, &h, fh.product_version); break;
      case FF_TEXT_EDITS: rc = ffile_read_text_edits(s, &h); break;
      case FF_BOXES: rc = ffile_read_boxes(s, &h); break;
      case FF_VALUES: rc = read_values(s, h); break;
      case FF_OCC_PROPS:
        // Forms older than FF_V_OCC_PROPS have this record skipped, not refused.
        if (fh.product_version >= FF_V_OCC_PROPS) rc = prop_occ_read_section(s, &h);
        break;
      case FF_SCREEN_EDITS: rc = ffile_read_screen_edits(s, &h, fh.product_version); break;
      case FF_CARD_MEMBERS: rc = ffile_read_card_members(s, &h); break;
    }
    // The next header is found from the start and length of this one, so it does not matter how
    // much of the record its reader consumed.
    cf_seek(s, h.start + h.length, SEEK_SET);
  }
  // Finishing works on the current screen and runs after the last record, when the fields and
  // their values are both there.
  if (rc == 0) rc = ffile_finish_fields();
  cf_close(s, 0);
  return rc;
}

// Holds two screens: s, which the tests build and write, and read_, which comes back from the
// bytes. TearDown closes read_ while it is current and then makes s current again for the base
// class.
class FormFile : public ScreenTest {
 protected:
  void TearDown() override {
    if (read_ && read_ != s) {
      exe_set_current_screen(read_);
      ffile_close_screen(nullptr);
    }
    exe_set_current_screen(s);
    ScreenTest::TearDown();
  }
  // Reads bytes into a new current screen.
  int read(const std::vector<uint8_t> &b) {
    // With no current screen beforehand, a read that fails before making one leaves read_ null
    // instead of pointing at s. An earlier read_ is simply overwritten, so a test that reads
    // several times closes the previous screen itself.
    exe_set_current_screen(nullptr);
    int rc = read_form(b);
    read_ = exe_current_screen();
    return rc;
  }
  // One screen with something for nearly every section: flags, edits, three fields with 1 + 3 + 3
  // elements, values, an occurrence property, a table view, texts and boxes.
  void build_kitchen_sink() {
    s->attr = 0x0700;
    s->sflags = SF_DIALOG | SF_FIXED_SIZE | SF_FORM;
    s->sflags2 = 0x10;
    s->wkind = 2;
    ext_edit_set_str(&s->ext, ED_COMMENT, "kitchen sink");
    fld_record *name = add_field(s, 2, 10, 20, 1, "name");
    fld_record *list = add_field(s, 4, 10, 8, 3, "list", WT_PUSH);
    fld_record *other = add_field(s, 4, 30, 5, 3, "other");
    other->tag_bits |= FLD_HIDDEN;
    ext_edit_set_str(&list->ext, ED_STATUSTEXT, "pick one");
    // sm_o_putfield gets a field number and no screen, so s has to be current for the numbers to
    // mean its fields.
    exe_set_current_screen(s);
    sm_o_putfield(name->elems[0].number, 1, "Alice");
    sm_o_putfield(list->elems[0].number, 3, "third");
    prop_occ_node *n = prop_occ_new(list, PROP_CONTROL_STRING);
    prop_occ_set(n, 2, "^pick");
    obj_table_view *tv = tv_new(s, nullptr);
    ext_edit_set_str(&tv->ext, ED_NAMED, "people");
    // The view gets "other" first and "name" second; the round trip expects "name" at the head of
    // the member list.
    tv_add_member(tv, other);
    tv_add_member(tv, name);
    obj_display_text *t1 = scr_display_text_new(s, 2, 1, 5, 0x07, "Name:");
    scr_display_text_new(s, 4, 1, 5, 0x07, "List:");
    ext_edit_set_str(&t1->ext, ED_NAMED, "name_label");
    scr_box_new(s, 1, 0, 10, 50, 0x07);
    // Same rectangle as the first box, so nothing but the name tells the two apart. That makes the
    // order of the boxes testable after the read.
    obj_box *b2 = scr_box_new(s, 1, 0, 10, 50, 0x07);
    ext_edit_set_str(&b2->ext, ED_NAMED, "frame");
  }
  scr_record *read_ = nullptr;
};

// The single checks say what went wrong when something is lost; the byte comparison at the end
// covers whatever they do not look at.
TEST_F(FormFile, WriteReadWriteGivesTheSameBytes) {
  build_kitchen_sink();
  std::vector<uint8_t> first = write_form(s);
  ASSERT_EQ(read(first), 0);
  ASSERT_NE(read_, nullptr);
  EXPECT_EQ(read_->rows, 24);
  EXPECT_EQ(read_->n_elems, 7u);
  EXPECT_EQ(read_->wkind, 2);
  EXPECT_TRUE(read_->sflags & SF_DIALOG);
  fld_record *list = fld_by_name("list", read_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->widget_type, WT_PUSH);
  EXPECT_EQ(list->n_elems, 3);
  // The array starts on row 4 and its elements lie one below the other, so the third is on row 6.
  EXPECT_EQ(list->elems[2].row, 6);
  EXPECT_EQ(fld_by_name("other", read_)->tag_bits & FLD_HIDDEN_MASK, FLD_HIDDEN);
  char buf[PROP_OCC_VALUE_MAX + 1];
  ASSERT_EQ(prop_occ_get(prop_occ_find(list, PROP_CONTROL_STRING), 2, buf), 0);
  EXPECT_STREQ(buf, "^pick");
  char value[32];
  sm_o_getfield(value, list->elems[0].number, 3);
  EXPECT_STREQ(value, "third");
  ASSERT_NE(scr_tview_first(read_), nullptr);
  EXPECT_EQ(scr_tview_first(read_)->members, fld_by_name("name", read_));
  EXPECT_NE(scr_text_by_name("name_label", read_), nullptr);
  ASSERT_NE(read_->boxes, nullptr);
  ASSERT_NE(read_->boxes->next, nullptr);
  EXPECT_STREQ(obj_name(read_->boxes->next), "frame");  // file order kept
  EXPECT_EQ(write_form(read_), first);
}

// Accepts whatever it is told. The test needs a presentation hook in place but does not look at
// the calls.
int quiet_driver(int, int, void *) { return 0; }

TEST_F(FormFile, SavingHandsMarkedFontsToThePresentation) {
  fld_record *f = add_field(s, 1, 1, 4, 1, "f");
  pi_notify_hook = quiet_driver;
  ASSERT_EQ(obj_font_prop_set(obj_ref{OBJ_SCREEN, s}, PR_FONT_NAME, "Mono"), 0);
  // Builds a font from the field's own edits, reads bit 1 of its extra attribute and frees it
  // again, so asking leaves nothing behind.
  auto marked = [&] {
    int extra = 0, h = obj_font_from_edits(&f->ext);
    obj_font_get_attr(h, FONT_A_EXTRA, &extra, nullptr);
    obj_font_free_any(h);
    return extra & 1;
  };
  EXPECT_EQ(marked(), 1);
  // The bytes are not used; the write is made for its flush of the marked fonts.
  write_form(s);
  EXPECT_EQ(marked(), 0);
  // FormFile's own TearDown does not clear this hook, so the test does it.
  pi_notify_hook = nullptr;
}

std::vector<std::pair<int, int>> g_save_calls;  // op, argument
// Answers 5 to the save call with argument 1, so the later call can be recognised by carrying that
// 5. Other operations are answered but not recorded, which keeps the list down to the two save
// calls.
int save_hook(int op, int arg, void *) {
  if (op == RT_DB_OP_SAVE_SCREEN) g_save_calls.emplace_back(op, arg);
  return op == RT_DB_OP_SAVE_SCREEN && arg == 1 ? 5 : op == RT_DB_OP_FIELD_BOUND ? -2 : 0;
}

TEST_F(FormFile, TheDatabaseInterfaceHearsOfTheSaveBeforeAndAfter) {
  add_field(s, 1, 1, 5, 1, "a");
  cfg_set_db_shutdown_hook(save_hook);
  g_save_calls.clear();
  write_form(s);
  // The answer to the first call is handed back with the second.
  EXPECT_EQ(g_save_calls, (std::vector<std::pair<int, int>>{{RT_DB_OP_SAVE_SCREEN, 1}, {RT_DB_OP_SAVE_SCREEN, 5}}));
}

TEST_F(FormFile, EmptyScreenWritesOnlyItsScreenRecord) {
  std::vector<uint8_t> b = write_form(s);
  // File header, screen record, end record.
  ASSERT_EQ(b.size(), 12u + 6 + 26 + 6);
  EXPECT_EQ(b[8], CF_TYPE_SCREEN);
  EXPECT_EQ(b[12], FF_SCREEN);
  // The file header takes 12 bytes and the screen record 6 + 26, so the end record starts at 12 +
  // 32 = 44 and the form is 50 bytes long.
  EXPECT_EQ(b[44], 0xFF);
}

TEST_F(FormFile, FieldRecordsContinueInTypeFourteen) {
  // A record's length has 16 bits. 300 items with a comment of 240 characters need more than 72000
  // bytes, so the fields cannot fit into one record of at most 65535.
  std::string edit(240, 'e');
  s->attr = 0x0700;  // a background whose low bits the reader keeps at 0
  for (int i = 0; i < 300; ++i) {
    // Twenty rows and a step of five columns keep the fields apart: the last one, i = 299, lands
    // on row 19, column 70.
    fld_record *f = add_field(s, i % 20, (i / 20) * 5, 4, 1);
    ext_edit_set_str(&f->ext, ED_COMMENT, edit.c_str());
  }
  std::vector<uint8_t> b = write_form(s);
  cfile *m = cf_open_memory_data(b.data(), static_cast<int>(b.size()));
  cf_file_header fh{};
  ASSERT_EQ(cf_read_file_header(m, &fh), 0);
  int first_count = -1, table_fields = -1, total = 0, continuations = 0;
  cf_record_header h{};
  while (cf_read_header(m, &h) == 0 && h.type != CF_END_RECORD) {
    EXPECT_LE(h.length, 65535);
    if (h.type == FF_FIELD_TABLE) table_fields = cf_read_u16(m);
    if (h.type == FF_FIELDS) first_count = h.count;
    // The continuation records carry their own counts, so the number of fields is the sum over
    // both types.
    if (h.type == FF_FIELDS || h.type == FF_FIELDS_MORE) total += h.count;
    if (h.type == FF_FIELDS_MORE) ++continuations;
    cf_seek(m, h.start + h.length, SEEK_SET);
  }
  cf_close(m, 0);
  EXPECT_GT(continuations, 0);
  EXPECT_EQ(total, 300);
  // The field table counts the fields of the first record, not those of the whole form, so the
  // reader has to add the continuations to it.
  EXPECT_EQ(table_fields, first_count);
  ASSERT_EQ(read(b), 0);
  EXPECT_EQ(read_->n_elems, 300u);
  EXPECT_EQ(write_form(read_), b);
}

// A form built by hand: screen record, field table, one field record.
std::vector<uint8_t> hand_form(int version, const std::vector<uint8_t> &field_item) {
  // The version goes in high byte first: 1536 becomes 6, 0 and 1876 becomes 7, 84. The readers
  // choose their older behaviour from this number.
  std::vector<uint8_t> b = {'Q', 'V', 0, 12, 0, 0, static_cast<uint8_t>(version >> 8),
                            static_cast<uint8_t>(version), 0, 0, 1, 0};
  std::vector<uint8_t> screen = {1, 0, 0, 32, 0, 0, 24, 80, 0, 7, 0, 0, 0};
  // Padded with zeros to the 32 bytes that the record's own length byte promises, a header of 6
  // and 26 of content.
  screen.resize(6 + 26, 0);
  b.insert(b.end(), screen.begin(), screen.end());
  std::vector<uint8_t> table = {10, 0, 0, 16, 0, 5, 0, 1, 0, 1, 0, 0, 0, 1, 0, 3};
  b.insert(b.end(), table.begin(), table.end());
  // A record's length includes its 6-byte header. Nothing checks the item here, so a damaged one
  // is passed on inside a correct record.
  size_t len = field_item.size() + 6;
  std::vector<uint8_t> rec = {11, 0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 0, 1};
  b.insert(b.end(), rec.begin(), rec.end());
  b.insert(b.end(), field_item.begin(), field_item.end());
  for (uint8_t x : {0xFF, 0, 0, 6, 0, 0}) b.push_back(x);
  return b;
}

// A head of 15 bytes for a field with one element, followed by the edit area. flags0 lands at
// index 10, the element count is at index 2 and the element number ends at index 14; the damaged
// rows below change these places.
std::vector<uint8_t> field_item(std::vector<uint8_t> area, uint8_t flags0 = 0) {
  std::vector<uint8_t> it = {0, 0, 1, 0, 0, 3, 4, 0, 7, 6, flags0, 0x80, 0, 0, 1};
  it.insert(it.end(), area.begin(), area.end());
  // The length can be set only when the area is in place. An area of one zero byte gives 15 + 1 =
  // 16.
  it[1] = static_cast<uint8_t>(it.size());
  return it;
}

TEST_F(FormFile, OlderVersionsAndShortLayoutEdits) {
  // 1536: three bytes that are no edits end the area; bit 0x08 moves.
  ASSERT_EQ(read(hand_form(1536, field_item({4, 1, 'a', 'b', 0, 9, 9, 9}, 0x08))), 0);
  // The length byte of an edit counts itself, so 4, 1, 'a', 'b' is the complete edit and the zero
  // after it ends the area. The three 9s behind that zero must be left unread.
  fld_record *f = read_->elem_table[0]->field;
  EXPECT_STREQ(obj_name(f), "ab");
  EXPECT_EQ(f->elems[0].eflags[0] & 0x08, 0);
  // The older bit 0x08 of the first flag byte is now bit 0x40 of the third, and the old place is
  // cleared.
  EXPECT_EQ(f->elems[0].eflags[2] & 0x40, 0x40);
  // Null closes the current screen, which is the one just read. It must go before the next read
  // replaces read_, and f has to be looked up again afterwards.
  ffile_close_screen(nullptr);
  // A layout edit of length 3 keeps widget type 0 and makes no shift record.
  ASSERT_EQ(read(hand_form(1876, field_item({3, 5, 0x02, 0}))), 0);
  f = read_->elem_table[0]->field;
  EXPECT_EQ(f->widget_type, 0);
  // The 0x02 is the byte that follows the type in the short layout edit.
  EXPECT_EQ(f->elems[0].eflags[3] & 0x0F, 0x02);
  EXPECT_EQ(ext_find(&f->ext, EXT_SHIFT), nullptr);
  // The layout edit is turned into settings and not kept as an edit: there is either no edit area
  // or one that starts with its closing zero.
  EXPECT_EQ(ext_edits_of(&f->ext) == nullptr || *ext_edits_of(&f->ext) == 0, true);
  ffile_close_screen(nullptr);
  // A full layout edit with a shift setting and a widget type.
  ASSERT_EQ(read(hand_form(1876, field_item({10, 5, 0, 40, 2, 1, 0x80, 0, 9, 0, 0}))), 0);
  f = read_->elem_table[0]->field;
  EXPECT_EQ(f->widget_type, 9);
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  ASSERT_NE(sh, nullptr);
  // The length comes from the two bytes 0, 40 of the edit, high byte first.
  EXPECT_EQ(sh->max_length, 40);
  EXPECT_EQ(f->tag_bits & FLD_HIDDEN_MASK, FLD_HIDDEN);
}

// Each row spoils one thing in an item that is otherwise well formed, so that the failure can be
// put down to that thing.
TEST_F(FormFile, DamagedRecordsFailWithoutReadingPastThem) {
  struct row {
    const char *what;
    std::vector<uint8_t> item;
  } rows[] = {
      {"item longer than its record", [] {
         auto it = field_item({0});
         // The item is 16 bytes long but claims 200, which would run far past its record.
         it[1] = 200;
         return it;
       }()},
      {"element number out of range", [] {
         auto it = field_item({0});
         it[14] = 9;
         return it;
       }()},
      {"one number for two elements of the field", [] {
         auto it = field_item({0});
         // Two elements are announced and the second number, 0, 1, repeats the first. The length
         // is brought up to date so that the repeated number is the one thing wrong.
         it[2] = 2;
         it.insert(it.begin() + 15, {0, 1});
         it[1] = static_cast<uint8_t>(it.size());
         return it;
       }()},
      {"edit running past the item", field_item({40, 1, 'x', 0})},
      {"edit area without its zero", field_item({4, 1, 'a', 'b'})},
      {"too short for its head", {0, 5, 1, 0, 0}},
  };
  for (const row &r : rows) {
    EXPECT_EQ(read(hand_form(1876, r.item)), -1) << r.what;
    // A failed read may already have made a screen, which is closed here. read_ is then cleared,
    // or TearDown would close the same screen a second time.
    if (read_) ffile_close_screen(nullptr);
    read_ = nullptr;
  }
}

TEST_F(FormFile, SaveScreenToDiskKeepsTheOldFileOnFailure) {
  build_kitchen_sink();
  fw::test::TempDir tmp("formsave");
  ASSERT_FALSE(tmp.path().empty());
  std::string dir = tmp.path(), file = dir + "/main.scr";
  int id = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);
  // The form is written to a name ending in ".part" and takes the real name once it is complete,
  // so the stored form is replaced in one step. The test blocks that helper name further down.
  ASSERT_EQ(sm_save_screen(id, file.c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  long size = st.st_size;
  EXPECT_EQ(size, static_cast<long>(write_form(s).size()));
  // The new form cannot be written: the stored one stays as it was.
  ASSERT_TRUE(std::filesystem::create_directory(file + ".part"));
  // A directory now has the helper name, so it cannot be opened for writing. The save reports
  // SM_NOFILE before the stored form is touched.
  EXPECT_EQ(sm_save_screen(id, file.c_str()), SM_NOFILE);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  // No object has this id, which gives a different error from the next check, where the id is
  // valid but names a field instead of a screen.
  EXPECT_EQ(sm_save_screen(id + 1000, file.c_str()), SM_PR_OBJID);
  fld_record *f = fld_by_name("name", s);
  EXPECT_EQ(sm_save_screen(obj_id_get(PROP_SPACE_API, OBJ_FIELD, f), file.c_str()), SM_PR_OBJ_TYPE);
  // No library is open in this test, so number 3 is refused.
  EXPECT_EQ(sm_l_save_screen(id, 3, "main"), SM_ERRLIB);
}

}  // namespace

namespace {

// The content of the first record of a type in a compiled form; empty when
// the form has none.
std::vector<uint8_t> record_content(const std::vector<uint8_t> &form, int type) {
  cfile *s = cf_open_memory_data(form.data(), static_cast<int>(form.size()));
  cf_file_header fh{};
  std::vector<uint8_t> out;
  if (cf_read_file_header(s, &fh) == 0) {
    cf_record_header h{};
    while (cf_read_header(s, &h) == 0 && h.type != CF_END_RECORD) {
      if (h.type == type) {
        // The record length includes the header, whose size depends on its form, so the header is
        // taken off to get the content. A record without content gives the same empty result as a
        // missing one.
        out.resize(static_cast<size_t>(h.length - fw::records::header_size(h)));
        if (!out.empty()) cf_read(s, out.data(), static_cast<int>(out.size()));
        break;
      }
      cf_seek(s, h.start + h.length, SEEK_SET);
    }
  }
  cf_close(s, 0);
  return out;
}

// Hands a record of type 23 with that content to the selection reader.
int read_selection_record(const std::vector<uint8_t> &content) {
  // The record is written and its header read back, so the reader gets a header that belongs to
  // the stream and a position right behind it. A header that cannot be read counts as -1, like a
  // failing reader.
  cfile *m = cf_open_memory();
  cf_record_header h{};
  h.short_form = 1;
  h.type = FF_SELECTIONS;
  cf_begin_record(m, &h);
  if (!content.empty()) cf_write(m, content.data(), static_cast<int>(content.size()));
  cf_end_record(m, &h);
  cf_seek(m, 0, SEEK_SET);
  cf_record_header r{};
  int rc = cf_read_header(m, &r) == 0 ? ffile_read_selections(m, &r) : -1;
  cf_close(m, 0);
  return rc;
}

}  // namespace

// The group in the middle is stored as bits and its neighbours as numbers. A reader that took the
// wrong number of bytes for the middle group would therefore misread the last one.
class FormSelections : public FormFile {
 protected:
  // A multi-selection group of nine items (two fields, 5 + 4 occurrences)
  // between two single-selection groups.
  void build() {
    exe_set_current_screen(s);
    fld_record *r = add_field(s, 1, 1, 1, 3, "radio", WT_RADIO);
    fld_record *c1 = add_field(s, 1, 10, 1, 5, "checks", WT_CHECK);
    fld_record *c2 = add_field(s, 1, 20, 1, 4, "more", WT_CHECK);
    fld_record *r2 = add_field(s, 8, 1, 1, 2, "radio2", WT_RADIO);
    first = add_group(s, "first", GF_SINGLE);
    many = add_group(s, "many");
    last = add_group(s, "last", GF_SINGLE);
    join_group(r, first);
    join_group(c1, many);
    join_group(c2, many);
    join_group(r2, last);
    // The item counts are set by hand to the occurrences that joined: 3, 5 + 4 = 9, and 2. Nine is
    // one more than a byte has bits, so the middle group needs a second byte.
    first->n_occurs = 3;
    many->n_occurs = 9;
    last->n_occurs = 2;
  }
  // Items are numbered from 1, and the result lists the selected ones in rising order.
  std::vector<int> selected(grp_record *g) {
    std::vector<int> v;
    for (int i = 1; i <= g->n_occurs; ++i)
      if (edit_group_item_op(g, i, GRP_TEST) == 1) v.push_back(i);
    return v;
  }
  // Run between writing and reading, so that whatever is selected afterwards was put there by the
  // reader and not left from the setup.
  void clear_all() {
    for (grp_record *g : {first, many, last})
      for (int i = 1; i <= g->n_occurs; ++i) edit_group_item_op(g, i, GRP_CLEAR);
  }
  grp_record *first = nullptr, *many = nullptr, *last = nullptr;
};

TEST_F(FormSelections, SelectionsWriteAsNumbersAndBitsAndReadBack) {
  build();
  edit_group_item_op(first, 2, GRP_SET);
  for (int i : {1, 4, 8, 9}) edit_group_item_op(many, i, GRP_SET);
  std::vector<uint8_t> content = record_content(write_form(s), FF_SELECTIONS);
  // 2; items 1, 4 and 8 in the first byte, 9 in the second; 0 for the
  // group with none selected.
  EXPECT_EQ(content, (std::vector<uint8_t>{0, 2, 0x89, 0x01, 0, 0}));
  clear_all();
  ASSERT_EQ(read_selection_record(content), 0);
  EXPECT_EQ(selected(first), std::vector<int>{2});
  EXPECT_EQ(selected(many), (std::vector<int>{1, 4, 8, 9}));
  // The zero of the last group asks for the group rebuild, which gives a
  // radio group its first item: a radio group always keeps one selected.
  EXPECT_EQ(selected(last), std::vector<int>{1});
}

TEST_F(FormSelections, AShortRecordFailsAndNoSelectionsWriteNoRecord) {
  build();
  std::vector<uint8_t> content = record_content(write_form(s), FF_SELECTIONS);
  // Two bytes for each of the three groups: a number, nine bits rounded up to two bytes, and a
  // number.
  ASSERT_EQ(content.size(), 6u);
  content.pop_back();  // the last group's number is cut short
  EXPECT_EQ(read_selection_record(content), -1);
  // A screen without groups writes no selection record at all.
  exe_set_current_screen(s);
  while (s->n_groups > 1) grp_delete(s->group_table[1]);
  // n_groups also counts slot 0, so the loop ends at 1 with the three groups gone.
  EXPECT_TRUE(record_content(write_form(s), FF_SELECTIONS).empty());
}

// The null edit fills an empty value with the repeated character. Finishing stores the values
// again, and that is what makes it show: four stars in each element of a field four wide, while
// the field without the edit keeps its blanks.
TEST_F(FormFile, FinishingStoresValuesAgainSoNullDisplayApplies) {
  fld_record *nulls = add_field(s, 1, 1, 4, 2, "nulls");
  fld_record *plain = add_field(s, 3, 1, 4, 1, "plain");
  const uint8_t null_edit[] = {'y', '*'};  // repeat '*' over an empty value
  ASSERT_GE(ext_edit_set(&nulls->ext, ED_NULLFLD, null_edit, sizeof null_edit), 0);
  exe_set_current_screen(s);
  ASSERT_EQ(ffile_finish_fields(), 0);
  EXPECT_STREQ(nulls->elems[0].text, "****");
  EXPECT_STREQ(nulls->elems[1].text, "****");
  EXPECT_STREQ(plain->elems[0].text, "    ");
  // A value read from the file stays as it was.
  sm_o_putfield(nulls->elems[0].number, 1, "ab");
  ASSERT_EQ(ffile_finish_fields(), 0);
  // Just the stored characters are compared, not what fills the rest of the element.
  EXPECT_EQ(std::string(nulls->elems[0].text).substr(0, 2), "ab");
  exe_set_current_screen(nullptr);
  // Finishing needs a current screen and reports -1 without one.
  EXPECT_EQ(ffile_finish_fields(), -1);
}

TEST_F(FormFile, ControlStringsWriteTheirRecordAndReadBack) {
  exe_set_current_screen(s);
  ASSERT_EQ(exe_set_screen_ctrl(s, 0x6101, "^save"), 0);
  // A label goes into the record behind its string, so one entry with and one without are written.
  ASSERT_EQ(exe_set_screen_ctrl_labelled(s, 0x6102, "Quit", "^jm_exit"), 0);
  std::vector<uint8_t> content = record_content(write_form(s), FF_CONTROLS);
  // Keys first, then each string behind its length byte (label included).
  const std::vector<uint8_t> expected = {0x61, 0x01, 0x61, 0x02, 7,   '^', 's', 'a', 'v', 'e', 0,
                                         15,   '^',  'j',  'm',  '_', 'e', 'x', 'i', 't', 0,   'Q',
                                         'u',  'i',  't',  0};
  // The length byte counts itself and the closing zeros. "^save" gives 1 + 5 + 1 = 7, and
  // "^jm_exit" with the label "Quit" gives 1 + 8 + 1 + 4 + 1 = 15.
  EXPECT_EQ(content, expected);
  // The executive reads the record into a fresh screen's table.
  scr_record *other = new_screen("other");
  // The loader takes no screen and fills the table of the current one. It is given the bare
  // content, without a record header, and the number of strings.
  exe_set_current_screen(other);
  cfile *m = cf_open_memory_data(content.data(), static_cast<int>(content.size()));
  ASSERT_EQ(exe_load_screen_ctrls(m, 2), 0);
  cf_close(m, 0);
  EXPECT_STREQ(exe_screen_ctrl(other, 0x6101), "^save");
  EXPECT_STREQ(exe_screen_ctrl(other, 0x6102), "^jm_exit");
  exe_ctrl_entry *quit = exe_ctrl_lookup(static_cast<exe_ctrl_table *>(other->ctrl_table)->entries, 0x6102);
  ASSERT_NE(quit, nullptr);
  EXPECT_STREQ(quit->label, "Quit");
  exe_free_ctrls(other->ctrl_table);
  // The table was freed by hand, so the pointer is cleared before the screen is freed; otherwise
  // it would still point at released memory.
  other->ctrl_table = nullptr;
  free_screen(other);
  // A screen without control strings writes no such record.
  exe_set_current_screen(s);
  exe_free_ctrls(s->ctrl_table);
  s->ctrl_table = nullptr;
  EXPECT_TRUE(record_content(write_form(s), FF_CONTROLS).empty());
}

// Starts each test with the two library formats registered anew and an empty library on disk.
// path_ names that library, and the temporary directory lives as long as the fixture object.
class FormLibrarySave : public FormFile {
 protected:
  void SetUp() override {
    FormFile::SetUp();
    fw::library::reset();
    lib6_register();
    lib8_register();
    path_ = tmp_.path() + "/forms.lib";
    lib_error_info e{};
    klib *made = lib_open_path(path_.c_str(), CF_MODE_CREATE, &e);
    ASSERT_NE(made, nullptr);
    // Creating the library was the whole purpose; the tests open it again by its path with the
    // access they need.
    lib_release(made);
  }
  void TearDown() override {
    // Open libraries are closed while the library state still knows them; after the reset their
    // numbers would mean nothing.
    sm_l_close_all();
    fw::library::reset();
    FormFile::TearDown();
  }
  // Copies a member into a memory stream and returns its bytes, or nothing when the member cannot
  // be fetched. Comparing with write_form then shows that a member holds exactly a compiled form.
  static std::vector<uint8_t> member(int number, const char *name) {
    cfile *m = cf_open_memory();
    std::vector<uint8_t> out;
    if (lib_get_member(lib_by_number(number), name, m) == 0) out = stream_bytes(m);
    cf_close(m, 0);
    return out;
  }
  fw::test::TempDir tmp_{"formlib"};
  std::string path_;
};

TEST_F(FormLibrarySave, SavesAsAMemberAndReplacesIt) {
  build_kitchen_sink();
  int id = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);
  int lib = sm_l_open_write(path_.c_str());
  ASSERT_GT(lib, 0);
  ASSERT_EQ(sm_l_save_screen(id, lib, "main"), 0);
  EXPECT_EQ(member(lib, "main"), write_form(s));
  // Saving again replaces the member with the screen as it is now.
  ext_edit_set_str(&s->ext, ED_COMMENT, "changed");
  ASSERT_EQ(sm_l_save_screen(id, lib, "main"), 0);
  EXPECT_EQ(member(lib, "main"), write_form(s));
}

TEST_F(FormLibrarySave, RefusalsAndAFailedSaveKeepTheOldMember) {
  build_kitchen_sink();
  int id = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);
  int lib = sm_l_open_write(path_.c_str());
  ASSERT_GT(lib, 0);
  ASSERT_EQ(sm_l_save_screen(id, lib, "main"), 0);
  // Taken before the comment changes, so a save that let the new form through would show as a
  // difference.
  const std::vector<uint8_t> saved = member(lib, "main");
  // The form cannot be built in memory: nothing reaches the library.
  ext_edit_set_str(&s->ext, ED_COMMENT, "changed");
  // The allocations fail for the length of the one save. The result is kept in rc and the failures
  // are switched off before any check runs, because the checks and member() need memory
  // themselves.
  fw::mem::fail_next_allocations(1000);
  int rc = sm_l_save_screen(id, lib, "main");
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(rc, SM_FILEIO);
  EXPECT_EQ(member(lib, "main"), saved);
  EXPECT_EQ(sm_l_save_screen(id, lib + 50, "main"), SM_ERRLIB);
  EXPECT_EQ(sm_l_save_screen(id + 1000, lib, "main"), SM_PR_OBJID);
  // Closed first so that the same library can be opened again for reading below.
  ASSERT_EQ(sm_l_close(lib), 0);
  // A library open only for reading is refused and left alone.
  int ro = sm_l_open(path_.c_str());
  ASSERT_GT(ro, 0);
  EXPECT_EQ(sm_l_save_screen(id, ro, "main"), SM_LIB_LERR_READONLY);
  EXPECT_EQ(member(ro, "main"), saved);
}

TEST_F(FormFile, AScrollingArrayWritesEveryOccurrenceInUse) {
  fld_record *f = add_field(s, 1, 1, 6, 2, "rows");
  // The field shows two elements but takes more occurrences, so three of the five values stored
  // below lie outside the visible part. The writer must take them from the occurrences and not
  // from the elements.
  ASSERT_NE(fld_make_scrolling(f, 10, 0, 1), nullptr);
  exe_set_current_screen(s);
  const char *values[] = {"one", "two", "three", "four", "five"};
  for (int occ = 1; occ <= 5; ++occ) ASSERT_EQ(sm_o_putfield(f->elems[0].number, occ, values[occ - 1]), 0);
  std::vector<uint8_t> content = record_content(write_form(s), FF_VALUES);
  // Items: length, field, occurrence, the text and its terminator.
  std::vector<std::pair<int, std::string>> items;
  for (size_t at = 0; at + 6 <= content.size();) {
    int len = (content[at] << 8) | content[at + 1], occ = (content[at + 4] << 8) | content[at + 5];
    // A length below 7 could not hold the item's head and zero. The check also makes sure the loop
    // moves forward, and the next one keeps the text inside the content.
    ASSERT_GE(len, 7);
    ASSERT_LE(at + len, content.size());
    items.emplace_back(occ, std::string(reinterpret_cast<const char *>(&content[at + 6])));
    at += len;
  }
  ASSERT_EQ(items.size(), 5u);
  for (int occ = 1; occ <= 5; ++occ) {
    EXPECT_EQ(items[occ - 1].first, occ);
    // The stored text may be filled up behind the value, so only its beginning is compared.
    EXPECT_EQ(items[occ - 1].second.substr(0, std::strlen(values[occ - 1])), values[occ - 1]);
  }
}

namespace {

// Types of the records of a compiled form in file order, end record last.
std::vector<int> record_types(const std::vector<uint8_t> &form) {
  cfile *s = cf_open_memory_data(form.data(), static_cast<int>(form.size()));
  cf_file_header fh{};
  std::vector<int> out;
  if (cf_read_file_header(s, &fh) == 0) {
    cf_record_header h{};
    while (cf_read_header(s, &h) == 0) {
      out.push_back(h.type);
      // The end record is listed too, so a list that does not finish with it shows a form that was
      // cut off.
      if (h.type == CF_END_RECORD) break;
      cf_seek(s, h.start + h.length, SEEK_SET);
    }
  }
  cf_close(s, 0);
  return out;
}

// Hands one record, built from its content, to a section reader.
int read_record(int (*reader)(cfile *, const cf_record_header *), int type, int subtype, int count,
                const std::vector<uint8_t> &content) {
  // Unlike read_selection_record, the stream holds the content alone and starts right at it. The
  // header is made up by hand, and its length still counts the 6 header bytes that are not in the
  // stream.
  cfile *m = cf_open_memory_data(content.data(), static_cast<int>(content.size()));
  cf_record_header h{};
  h.short_form = 1;
  h.type = type;
  h.subtype = subtype;
  h.count = static_cast<uint16_t>(count);
  h.length = static_cast<long>(content.size()) + 6;
  int rc = reader(m, &h);
  cf_close(m, 0);
  return rc;
}

// One list for the four hooks below, so the order of calls between different hooks can be checked
// as well. It outlives a test and is cleared in FormHooks::SetUp.
std::vector<std::string> &hook_calls() {
  static std::vector<std::string> v;
  return v;
}
std::string call(const char *who, int op, int arg) {
  return std::string(who) + " " + std::to_string(op) + "/" + std::to_string(arg);
}

// The service hook and the splitter component write a record of their own.
void write_marker(void *data, int type) {
  // During a write the hook's data leads to the form's stream, and the hook adds a complete record
  // to it, here with one byte of content.
  auto *w = static_cast<ffile_hook_write *>(data);
  cf_record_header h{};
  h.short_form = 1;
  h.type = type;
  cf_begin_record(w->stream, &h);
  cf_write(w->stream, "x", 1);
  cf_end_record(w->stream, &h);
}
// What data points to depends on the operation. For a read and a freed screen the logged argument
// is replaced by something the test can check: the type of the record, or 1 when a screen was
// passed along.
int service_hook(int op, int arg, void *data) {
  if (op == SCREEN_SERVICE_WRITE) write_marker(data, FF_SERVICE);
  if (op == SCREEN_SERVICE_READ) arg = static_cast<ffile_hook_record *>(data)->header->type;
  if (op == SCREEN_SERVICE_FREED) arg = data != nullptr;
  hook_calls().push_back(call("service", op, arg));
  return 0;
}
int splitter(int op, int arg, void *data) {
  if (op == SPLIT_OP_WRITE) write_marker(data, FF_SPLITTERS);
  if (op == SPLIT_OP_READ) arg = static_cast<ffile_hook_record *>(data)->header->type;
  if (op == SPLIT_OP_SCREEN_FREED) arg = data != nullptr;
  hook_calls().push_back(call("splitter", op, arg));
  return 0;
}
int report_writer(int op, int arg, void *data) {
  // The report writer is told about other kinds of object as well. Those calls are left out, so
  // that the fields of a freed screen add no lines to the list.
  if (op == RW_OP_FREEING && static_cast<obj_header *>(data)->kind == OBJ_SCREEN)
    hook_calls().push_back(call("rw", op, arg));
  return 0;
}
// Frees the control strings on the executive's behalf and clears the pointer, which lets the test
// see that the table was given up through this hook.
int executive_hook(int op, void *data) {
  if (op == EXE_OP_FREE_CTRLS) {
    auto *screen = static_cast<scr_record *>(data);
    exe_free_ctrls(screen->ctrl_table);
    screen->ctrl_table = nullptr;
    hook_calls().push_back(call("executive", op, 0));
  }
  return 0;
}

// Puts the hooks back before FormFile's TearDown closes the screens, so closing them does not run
// the test's hooks.
class FormHooks : public FormFile {
 protected:
  void SetUp() override {
    FormFile::SetUp();
    hook_calls().clear();
  }
  void TearDown() override {
    screen_service_hook = nullptr;
    splitter_hook = nullptr;
    rw_hook = nullptr;
    exe_set_open_hook(saved_, EXE_HOOK_EXECUTIVE);
    FormFile::TearDown();
  }
  // Fetched when the fixture is built, before a test can install its own hook.
  exe_open_hook_fn saved_ = exe_open_hook(EXE_HOOK_EXECUTIVE);
};

// Keeps a record on a screen as the writer finds it (extension tag 19).
void keep_record(scr_record *s, int type, int count, const std::string &content) {
  // The description and the content share one allocation, with the content directly behind the
  // structure; k + 1 is its first byte. After ext_add the node belongs to the screen's extension
  // list.
  auto *k = reinterpret_cast<ffile_kept_record *>(
      ext_new(FF_EXT_KEPT, sizeof(ffile_kept_record) + content.size()));
  ASSERT_NE(k, nullptr);
  k->type = static_cast<uint8_t>(type);
  k->subtype = 2;
  k->count = static_cast<uint16_t>(count);
  k->length = static_cast<uint32_t>(content.size());
  std::memcpy(k + 1, content.data(), content.size());
  ASSERT_NE(ext_add(&s->ext, &k->node), nullptr);
}

}  // namespace

TEST_F(FormFile, AFieldItemWithoutElementsIsBadData) {
  add_field(s, 1, 1, 6, 1, "f");
  std::vector<uint8_t> b = write_form(s);
  // The field record follows the screen record and the field table.
  const size_t item = 12 + (6 + 26) + (6 + 10) + 6;
  ASSERT_EQ(b[item - 6], FF_FIELDS);
  b[item + 2] = 0;  // no elements
  EXPECT_EQ(read(b), -1);
}

// Members are named by position and not by number, and what is counted depends on the subtype.
// Field elements 0 and 1 exist, so member 2 fails, as does card 5. The box marked BF_NO_WALK is
// passed over, which leaves one box, position 0.
TEST_F(FormFile, CardMembersAreFoundByTheirPositions) {
  add_field(s, 1, 1, 6, 1, "card", WT_TAB_CARD);
  add_field(s, 2, 1, 6, 1, "member");
  scr_display_text_new(s, 3, 1, 4, 0x07, "text");
  obj_box *hidden = scr_box_new(s, 5, 0, 6, 10, 0x07);
  hidden->bflags |= BF_NO_WALK;  // not counted
  scr_box_new(s, 7, 0, 8, 10, 0x07);
  struct Case {
    int subtype, card, member, result;
  } cases[] = {
      {1, 0, 1, 0}, {1, 0, 2, -1}, {1, 5, 1, -1},  // fields by element index
      {2, 0, 0, 0}, {2, 0, 1, -1},                 // shown display texts
      {3, 0, 0, 0}, {3, 0, 1, -1},                 // boxes that take part in walks
  };
  for (const Case &c : cases) {
    // Card and member are 16-bit numbers, high byte first.
    std::vector<uint8_t> item = {0, static_cast<uint8_t>(c.card), 0, static_cast<uint8_t>(c.member)};
    EXPECT_EQ(read_record(ffile_read_card_members, FF_CARD_MEMBERS, c.subtype, 1, item), c.result)
        << c.subtype << " " << c.member;
  }
}

TEST_F(FormHooks, ServiceSplitterAndKeptRecordsAreWrittenLast) {
  add_field(s, 1, 1, 6, 1, "f");
  keep_record(s, 60, 3, "abc");
  keep_record(s, 61, 0, "");
  splitter_hook = splitter;
  screen_service_hook = service_hook;
  // Without its service record the screen's service hook writes nothing.
  std::vector<int> types = record_types(write_form(s));
  // The records in front depend on what is on the screen; the order under test is that of the last
  // four.
  std::vector<int> tail(types.end() - 4, types.end());
  EXPECT_EQ(tail, (std::vector<int>{FF_SPLITTERS, 60, 61, CF_END_RECORD}));
  // Tag 28 marks a screen as having a service record. With it the service hook is asked to write,
  // its record goes ahead of the splitter's, and the form gets another file type.
  ext_node *service = ext_new(28, sizeof(ext_node));
  ASSERT_NE(ext_add(&s->ext, service), nullptr);
  std::vector<uint8_t> form = write_form(s);
  types = record_types(form);
  tail.assign(types.end() - 5, types.end());
  EXPECT_EQ(tail, (std::vector<int>{FF_SERVICE, FF_SPLITTERS, 60, 61, CF_END_RECORD}));
  EXPECT_EQ(form[8], CF_TYPE_SERVICE) << "a screen with a service record";
  // The kept record comes back as it was: header values and content.
  std::vector<uint8_t> kept = record_content(form, 60);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "abc");
  // Counted from the end: the end record takes 6 bytes, the empty record 61 takes 6, and record 60
  // takes 6 + 3. Its header must show the kept subtype 2, the length 9 and the count 3.
  const size_t at = form.size() - 6 - 6 - (6 + 3);  // before record 61 and the end
  EXPECT_EQ((std::vector<uint8_t>(form.begin() + at, form.begin() + at + 6)),
            (std::vector<uint8_t>{60, 2, 0, 9, 0, 3}));
}

TEST_F(FormHooks, RecordsForTheHooksAndTheOlderControlStrings) {
  fld_record *f = add_field(s, 1, 1, 6, 3, "f");
  screen_service_hook = service_hook;
  splitter_hook = splitter;
  const cf_record_header service{0, 1, FF_SERVICE, 0, 7, 0}, split{0, 1, FF_SPLITTERS, 2, 9, 0};
  // The context is reused for three records; just the stream and the header are exchanged between
  // the calls.
  ffile_read_context c{nullptr, &service, 1, CF_TYPE_SCREEN, FF_VERSION_WRITTEN, -1, -1};
  std::vector<uint8_t> none(4, 0);
  c.stream = cf_open_memory_data(none.data(), 4);
  EXPECT_EQ(ffile_read_section(&c), 0);
  c.header = &split;
  EXPECT_EQ(ffile_read_section(&c), 0);
  cf_close(c.stream, 0);
  // The hooks log the type from the header they were given, so 40 and 41 show that each record
  // went to the right one.
  EXPECT_EQ(hook_calls(), (std::vector<std::string>{"service 12/40", "splitter 1/41"}));
  // Record 26: control strings per occurrence, the older form of record 28.
  std::vector<uint8_t> item = {0, 10, 0, static_cast<uint8_t>(f->elems[0].number), 0, 2, '^', 'g', 'o', 0};
  c.stream = cf_open_memory_data(item.data(), static_cast<int>(item.size()));
  const cf_record_header older{0, 1, FF_OCC_CONTROLS, 0, static_cast<long>(item.size() + 6), 1};
  c.header = &older;
  ASSERT_EQ(ffile_read_section(&c), 0);
  cf_close(c.stream, 0);
  prop_occ_node *n = prop_occ_find(f, PROP_CONTROL_STRING);
  ASSERT_NE(n, nullptr);
  char value[PROP_OCC_VALUE_MAX + 1];
  ASSERT_EQ(prop_occ_get(n, 2, value), 0);
  EXPECT_STREQ(value, "^go");
}

// Closing releases what the screen holds but not the screen record itself. ctrl_table can
// therefore still be read afterwards, and the record is freed separately at the end.
TEST_F(FormHooks, AFreedScreenTellsItsNeighbours) {
  scr_record *other = new_screen("other");
  add_field(other, 1, 1, 6, 1, "f");
  ASSERT_EQ(exe_set_screen_ctrl(other, 0x6101, "^go"), 0);
  rw_hook = report_writer;
  screen_service_hook = service_hook;
  splitter_hook = splitter;
  exe_set_open_hook(executive_hook, EXE_HOOK_EXECUTIVE);
  ffile_close_screen(other);
  EXPECT_EQ(other->ctrl_table, nullptr);
  // The executive comes first, then the report writer, the service hook and the splitter. The 1 in
  // the last two entries says that the hook was given the screen.
  EXPECT_EQ(hook_calls(), (std::vector<std::string>{"executive 5/0", "rw 11/0", "service 13/1", "splitter 2/1"}));
  sm_ffree(other);
}

TEST_F(FormFile, AFreedScreenTakesTheIdsOfItsFieldsAlong) {
  scr_record *other = new_screen("other");
  fld_record *f = add_field(other, 1, 1, 6, 1, "f");
  int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, f);
  ASSERT_GT(id, 0);
  // The id must lead to the field first; otherwise the null after closing would prove nothing.
  ASSERT_EQ(obj_by_id(PROP_SPACE_API, id), f);
  ffile_close_screen(other);
  // The id names nothing now; a stale record would hand out the freed field.
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, id), nullptr);
  sm_ffree(other);
}

TEST_F(FormFile, TheFieldAttributeIsWrittenAsShown) {
  s->attr = 0x0400;
  fld_record *f = add_field(s, 1, 1, 6, 1, "f");
  // The stored attribute has 0x4000 set and no background bits of its own, so the 0x0400 expected
  // in the form can come from nowhere but the screen.
  f->elems[0].attr = 0x4007;  // its background taken from the screen
  std::vector<uint8_t> content = record_content(write_form(s), FF_FIELDS);
  ASSERT_GE(content.size(), 9u);
  // Bytes 7 and 8 of the first item, high byte first. The content starts directly with that item
  // because record_content has removed the header.
  const uint32_t written = (content[7] << 8) | content[8];
  EXPECT_EQ(written, fld_elem_attr(&f->elems[0]) & 0xFFFF);
  EXPECT_EQ(written & 0x0700, 0x0400u) << "the screen's background, not the stored one";
}

// The same record is read at two versions on either side of the change. At 1536 the texts stay
// whole. At 1535 what lies over a field is cut out: a data field takes it as its value, a push
// button gets it as a hidden text, and the rest stays as visible text.
TEST_F(FormFile, TextsOfOlderFormsGoIntoTheFieldsTheyCover) {
  fld_record *data = add_field(s, 1, 2, 8, 1, "data");
  add_field(s, 3, 5, 4, 1, "button", WT_PUSH);
  // The 8 added to the text size stands for the seven bytes in front of the text and the zero
  // behind it.
  auto item = [](int row, int col, const std::string &text) {
    std::vector<uint8_t> b = {0, static_cast<uint8_t>(text.size() + 8), static_cast<uint8_t>(row),
                              static_cast<uint8_t>(col), 0, 7, static_cast<uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
  };
  std::vector<uint8_t> content = item(1, 0, "ab12345678yz"), second = item(3, 3, "  GO  ");
  content.insert(content.end(), second.begin(), second.end());
  auto read_texts = [&](int version) {
    cfile *m = cf_open_memory_data(content.data(), static_cast<int>(content.size()));
    const cf_record_header h{0, 1, FF_TEXTS, 0, static_cast<long>(content.size() + 6), 2};
    int rc = ffile_read_texts(m, &h, version);
    cf_close(m, 0);
    return rc;
  };
  // Puts position, hidden state and text into one string each, so that a single comparison also
  // checks the order and the number of texts.
  auto texts = [&] {
    std::vector<std::string> out;
    for (obj_display_text *t = s->texts; t; t = t->next)
      out.push_back(std::to_string(t->row) + "," + std::to_string(t->col) + (t->hidden ? " hidden " : " ") +
                    std::string(t->text, t->length));
    return out;
  };
  ASSERT_EQ(read_texts(1536), 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"1,0 ab12345678yz", "3,3   GO  "}));
  while (s->texts) scr_display_text_free(s->texts);
  ASSERT_EQ(read_texts(1535), 0);
  // The field covers columns 2 to 9, so of the twelve characters from column 0 the middle eight
  // belong to it. "ab" stays at column 0 and "yz" becomes a text of its own at column 10.
  EXPECT_EQ(std::string(data->elems[0].text, 8), "12345678");
  // The button covers columns 5 to 8 and the second text starts at column 3. Its two leading
  // blanks leave no text behind, and "GO" with its trailing blanks becomes the hidden text at
  // column 5.
  EXPECT_EQ(texts(), (std::vector<std::string>{"1,0 ab", "1,10 yz", "3,5 hidden GO  "}));
}
