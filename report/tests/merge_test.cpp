// Merging included screens into a report format: placement below the own
// content, the separator copy, renamed fields, page numbers under
// recursion and the row limit.
#include <cstring>
#include <string>
#include <vector>

#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/setup.h"
#include "report/engine/format.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_merge.h"
#include "report/engine/rw_props.h"
#include "report/engine/screen_tree.h"
#include "report/report.h"
#include "report/tests/report_fixture.h"
#include "screen/edits.h"

namespace {

// Merges a part screen into the screen of an open format and checks where rows, fields, boxes,
// separators, scripts and components end up. merge() opens the format, then the part on top of it,
// and leaves both screens in into_ and part_, so a case can inspect the result or merge again. The
// lookups search the merged screen by name, text or kind, which finds copied content under its new
// names. Other cases let rw_format_open() do the merging itself. Rows count from 0, so content
// added below 20 own rows starts at row 20.
class MergeTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screens());
    sm_soption(SO_FEXTENSION, "scr");
  }
  void TearDown() override {
    if (format_) rw_format_close(format_);
    FormatScreensTest::TearDown();
  }
  // Opens the format and the part above it; the merge result.
  int merge(const char *into_name, int recursion = 0, const char *part = "merge_part") {
    format_ = rw_format_open(into_name, 0, 0);
    // 99 and 98 tell a format or a part that did not open apart from a result of the merge itself.
    if (!format_) return 99;
    into_ = rw_format_screen(format_);
    if (rw_window_open(part, RW_FMT_MUTE) != 0) return 98;
    // The part is now the current screen, which is why into_ was taken from the format handle
    // before.
    part_ = exe_current_screen();
    return rw_merge_screen(into_, part_, recursion);
  }
  fld_record *field(const char *name) {
    for (uint32_t i = 0; i < into_->n_elems; ++i) {
      fld_record *f = into_->elem_table[i]->field;
      const char *n = obj_name(f);
      // Fields without a name are passed over; a std::string must not be built from null.
      if (n && std::string(n) == name) return f;
    }
    return nullptr;
  }
  obj_display_text *text(const char *chars) {
    for (obj_display_text *t = into_->texts; t; t = t->next)
      if (t->text && std::string(t->text).rfind(chars, 0) == 0) return t;
    return nullptr;
  }
  static std::string pi(void *object, int attribute) {
    const char *t = reinterpret_cast<const char *>(ext_pi_get(obj_ext_of(object), attribute, nullptr));
    // A missing attribute becomes a visible word, so a comparison fails with a readable message.
    return t ? t : "(none)";
  }
  obj_box *box(uint32_t kind) {
    // Keeps the last match in list order, not the first, which matters once a screen has several
    // boxes of a kind.
    obj_box *last = nullptr;
    for (obj_box *b = into_->boxes; b; b = b->next)
      if (b->bflags & kind) last = b;
    return last;
  }
  // The data of a screen's edit records of a type, in order.
  static std::vector<std::string> records(scr_record *s, int type) {
    std::vector<std::string> out;
    // A record starts with its length, which counts the length byte and the type byte as well, and
    // a zero length ends the list. A record of length 7 thus has at most 5 bytes of data, fewer if
    // a zero byte comes earlier.
    for (const uint8_t *p = ext_edits_of(&s->ext); p && *p; p += *p)
      if (p[1] == type) out.emplace_back(reinterpret_cast<const char *>(p + 2), strnlen(reinterpret_cast<const char *>(p + 2), *p - 2u));
    return out;
  }
  rw_handle format_ = 0;
  scr_record *into_ = nullptr, *part_ = nullptr;
};

TEST_F(MergeTest, ContentGoesBelowTheOwnRowsAndSameNamesAreNumbered) {
  ASSERT_EQ(merge("merge_main"), 0);
  // 20 own rows and the 10 of the part.
  EXPECT_EQ(into_->rows, 30);
  EXPECT_EQ(into_->cols, 40) << "the wider of the two";
  // The format has its own amt, so the copy gets a number; pg meets no such name and keeps its
  // own.
  ASSERT_NE(field("amt.1"), nullptr);
  EXPECT_EQ(field("amt.1")->elems[0].row, 20);
  ASSERT_NE(field("pg"), nullptr);
  EXPECT_EQ(field("pg")->elems[0].row, 21);
  ASSERT_NE(text("Part"), nullptr);
  EXPECT_EQ(text("Part")->row, 20);
  obj_box *b = box(BF_BOX);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->top, 22);
  EXPECT_EQ(pi(b, 16), "22.00");
  EXPECT_EQ(pi(b, 37), "24.00");
  EXPECT_EQ(fw::report::binding_of(field("pg")).value, PV_RW_PAGE_NUMBER) << "no recursion: stays a page number";
  // A second merge finds .1 taken.
  ASSERT_EQ(rw_merge_screen(into_, part_, 0), 0);
  ASSERT_NE(field("amt.2"), nullptr);
  // The second copy starts below the 30 rows that the first merge left.
  EXPECT_EQ(field("amt.2")->elems[0].row, 30);
}

TEST_F(MergeTest, ASeparatorIsCopiedAboveTheMergedContent) {
  ASSERT_EQ(merge("merge_sep"), 0);
  // 20 own rows, one for the copied separator and 10 of the part.
  EXPECT_EQ(into_->rows, 31);
  int separators = 0;
  obj_box *copy = nullptr;
  for (obj_box *b = into_->boxes; b; b = b->next)
    if (b->bflags & BF_LAYOUT) {
      ++separators;
      if (b->top == 20) copy = b;
    }
  EXPECT_EQ(separators, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(pi(copy, 16), "20.00");
  EXPECT_EQ(pi(copy, 37), "20.00");
  ASSERT_NE(field("amt.1"), nullptr);
  // One row lower than in a format without a separator, since the copy takes row 20.
  EXPECT_EQ(field("amt.1")->elems[0].row, 21);
}

TEST_F(MergeTest, TheOlderPlacementEndsBoxesOneRowLower) {
  // Has to be set before merge(), as it changes how the boxes are placed: the end below is 25.00,
  // where the default placement gives 24.00.
  fw::report::state().props.merge_is_broken = 1;
  ASSERT_EQ(merge("merge_main"), 0);
  obj_box *b = box(BF_BOX);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pi(b, 16), "22.00");
  EXPECT_EQ(pi(b, 37), "25.00");
}

TEST_F(MergeTest, UnderRecursionPageNumbersCopyTheAncestors) {
  ASSERT_EQ(merge("merge_main", 1), 0);
  rw_binding b = fw::report::binding_of(field("pg"));
  EXPECT_EQ(b.value, PV_RW_COPY);
  // The copied value names its source as screen and field joined by an exclamation mark, with the
  // part's own screen name in front.
  EXPECT_EQ(b.source, std::string(part_->name) + "!pg");
}

TEST_F(MergeTest, PastTheRowLimitNothingIsMerged) {
  EXPECT_EQ(merge("merge_big"), RW_MERGE_TOO_LONG);
  // 250 + 10 rows would pass 255. The merge is refused before anything changes: the row count
  // stays and no field is copied.
  EXPECT_EQ(into_->rows, 250);
  EXPECT_EQ(field("amt.1"), nullptr);
  ASSERT_FALSE(fwreport::shown().empty());
  EXPECT_NE(fwreport::shown().back().text.find("more than 255 lines"), std::string::npos);
}

TEST_F(MergeTest, ScriptsAreAppendedAndHashLinesBecomeComponentRecords) {
  enum { kScript = 40 };
  // Opened step by step rather than through merge(), because the records of both screens are
  // needed as they were before the first merge.
  format_ = rw_format_open("merge_main", 0, 0);
  ASSERT_NE(format_, 0);
  into_ = rw_format_screen(format_);
  ASSERT_EQ(rw_window_open("merge_script", RW_FMT_MUTE), 0);
  part_ = exe_current_screen();
  const std::vector<std::string> script = records(part_, kScript);
  // An empty script would let the comparisons below pass without testing anything.
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(records(into_, kScript).empty());
  const std::vector<std::string> components = records(into_, ED_RW_STREAM);
  // Once into a screen without a script, once more into one that has it.
  for (int round = 1; round <= 2; ++round) {
    ASSERT_EQ(rw_merge_screen(into_, part_, 0), 0) << round;
    // Built anew each round: after round 2 the script is expected twice, and the format's own
    // components are followed by "first", "second" twice.
    std::vector<std::string> want_script, want_components = components;
    for (int i = 0; i < round; ++i) {
      want_script.insert(want_script.end(), script.begin(), script.end());
      want_components.insert(want_components.end(), {"first", "second"});
    }
    EXPECT_EQ(records(into_, kScript), want_script) << round;
    EXPECT_EQ(records(into_, ED_RW_STREAM), want_components) << round;
  }
}

TEST_F(MergeTest, OpeningAFormatMergesItsIncludedScreens) {
  // No merge is called here; opening the format brings in the screens it includes.
  format_ = rw_format_open("merge_incl", 0, 0);
  ASSERT_NE(format_, 0);
  into_ = rw_format_screen(format_);
  EXPECT_EQ(into_->rows, 30);
  ASSERT_NE(field("amt.1"), nullptr) << "the included amt renamed";
  EXPECT_EQ(field("amt.1")->elems[0].row, 20);
  ASSERT_NE(field("pg"), nullptr);
  rw_component *tree = rw_format_tree(format_);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->next, nullptr) << "the included screen's tree is appended";
  EXPECT_STREQ(tree->next->name, "part");
  EXPECT_EQ(exe_current_screen(), into_) << "the included window is closed again";
}

TEST_F(MergeTest, AnIncludedScreenPastTheRowLimitLeavesNoFormat) {
  // The open returns 0 and format_ stays 0, so TearDown() has nothing to close.
  EXPECT_EQ(rw_format_open("merge_incl_big", 0, 0), 0);
  ASSERT_FALSE(fwreport::shown().empty());
  EXPECT_NE(fwreport::shown().back().text.find("more than 255 lines"), std::string::npos);
}

}  // namespace
