// The XML export of a screen: the order fixture against its golden document,
// the string forms, screens with nothing to write or no root element, the
// failures, and the display order a graphical driver gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridges/tests/bridges_fixture.h"
#include "bridges/xml/xml_writer.h"
#include "display/object_rect.h"
#include "fw_test_paths.h"
#include "screen/object_ids.h"

namespace {

using fwbridges::ExchangeTest;
using fwbridges::keep_output;
using fwbridges::read_file;

std::string golden() { return read_file(std::string(FW_SOURCE_DIR) + "/bridges/tests/golden/export.xml"); }

class XmlExport : public ExchangeTest {
 protected:
  int screen_id() { return obj_id_get(0, OBJ_SCREEN, exe_current_screen()); }
  fld_record *field(const char *name) { return edit_field_by_name(name, exe_current_screen()); }
};

TEST_F(XmlExport, TheOrderScreenGivesItsGoldenDocument) {
  open("xmlorder");
  const std::string path = dir_ / "export.xml";
  ASSERT_EQ(sm_xml_export_file(path.c_str()), 0);
  keep_output(path, "export.xml");
  // Read as text: line ends are the system's own in the file.
  EXPECT_EQ(read_file(path, false), golden());
  // The text forms give the same document, kept until the next export.
  const char *text = sm_xml_export();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), golden());
  EXPECT_STREQ(sm_n_xml_export("@screen('@current')"), golden().c_str());
  EXPECT_STREQ(sm_obj_xml_export(screen_id()), golden().c_str());
  EXPECT_EQ(sm_obj_xml_export_file((dir_ / "by_id.xml").c_str(), screen_id()), 0);
  EXPECT_EQ(read_file(dir_ / "by_id.xml", false), golden());
}

TEST_F(XmlExport, ScreensWithNothingTaggedOrNoRootElement) {
  open("xmlorder");
  scr_record *s = exe_current_screen();
  // Without the screen's tag, the prefix and postfix lines frame the tree.
  ASSERT_EQ(ext_edit_set_str(&s->ext, ED_XML_TAG, nullptr), 0);
  const char *text = sm_xml_export();
  ASSERT_NE(text, nullptr);
  std::string t = text;
  EXPECT_EQ(t.find("<order"), std::string::npos);
  EXPECT_EQ(t.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- an order -->\n <customer>Caf\xC3\xA9</customer>\n", 0), 0u)
      << t;
  EXPECT_NE(t.find(" </cards>\n <!-- cards end -->\n<!-- end of order -->\n"), std::string::npos) << t;
  // Without a postfix either, the screen cannot be exported.
  ASSERT_EQ(ext_edit_set_str(&s->ext, ED_XML_POSTFIX, nullptr), 0);
  EXPECT_EQ(sm_xml_export(), nullptr);
  EXPECT_EQ(sm_xml_export_file((dir_ / "none.xml").c_str()), -4);
}

TEST_F(XmlExport, ATaggedScreenWithNothingToWriteGivesNoFile) {
  // A tagged push button is no value; an untagged field gives no node.
  open("xmlplain");
  const std::string path = dir_ / "plain.xml";
  EXPECT_EQ(sm_xml_export_file(path.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(sm_xml_export(), nullptr);
  // Tagging the field gives it a node, and the document its element.
  ASSERT_EQ(ext_edit_set_str(&field("name")->ext, ED_XML_TAG, "name"), 0);
  ASSERT_EQ(sm_n_putfield("name", "Ada"), 0);
  ASSERT_NE(sm_xml_export(), nullptr);
  EXPECT_STREQ(sm_xml_export(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plain>\n <name>Ada</name>\n</plain>\n");
}

TEST_F(XmlExport, FailuresLeaveNoFile) {
  open("xmlorder");
  // A name that names nothing gives the lookup's error; a widget is no screen.
  const int unknown = sm_prop_id("@screen('nosuch')");
  ASSERT_LT(unknown, 0);
  struct Case {
    const char *name;
    int status;
  } cases[] = {{"@screen('nosuch')", unknown}, {"customer", -4}};
  for (const Case &c : cases) {
    const std::string path = dir_ / "failed.xml";
    EXPECT_EQ(sm_n_xml_export_file(path.c_str(), c.name), c.status) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    EXPECT_EQ(sm_n_xml_export(c.name), nullptr) << c.name;
  }
  // A file that cannot be created.
  EXPECT_EQ(sm_xml_export_file((dir_ / "no/such/dir.xml").c_str()), -1);
  EXPECT_EQ(sm_xml_export_file(""), -1);
}

// A driver that places every element and box: rows run from the bottom of
// the screen upwards, so the display order is the reverse of the walk's.
int upside_down(int code, int arg, void *data) {
  auto *r = static_cast<disp_rect_request *>(data);
  if (code == PI_N_OBJECT_RECT) {
    r->gui_left = r->left * 10;
    r->gui_top = (40 - r->top) * 20;
    r->gui_valid = 1;
    return 0;
  }
  if (code == PI_N_ELEMENT_RECT) {
    auto *f = static_cast<fld_record *>(r->object);
    r->gui_left = f->elems[arg - 1].col * 10;
    r->gui_top = (40 - f->elems[arg - 1].row) * 20;
    return 0;
  }
  return 0;
}

TEST_F(XmlExport, UnderADriverSiblingsFollowTheDisplayOrder) {
  open("xmlorder");
  pi_notify_hook = upside_down;
  const char *text = sm_xml_export();
  pi_notify_hook = nullptr;
  ASSERT_NE(text, nullptr);
  const std::string t = text;
  // The deck comes first now, the customer last; the array's elements in
  // reverse, so its first element writes the occurrences before it too.
  const size_t cards = t.find("<cards>"), lines = t.find("<lines>"), customer = t.find("<customer>");
  ASSERT_NE(cards, std::string::npos);
  EXPECT_LT(cards, lines);
  EXPECT_LT(lines, customer);
  EXPECT_NE(t.find(" <item>i3</item>\n <item>i4</item>"), std::string::npos) << t;
  EXPECT_NE(t.find("<item>i10</item>\n <item n=\"2\" kind=\"say &quot;hi&quot;\">i2</item>\n <item>i1</item>"),
            std::string::npos)
      << t;
  // Members of the grid still go row by row.
  EXPECT_NE(t.find("<a>A1</a>\n  <b>B1</b>\n  <a>A2</a>"), std::string::npos) << t;
}

// Rows lower on the screen lie further left: the display order is by row
// first, so the walk's order stays.
int lower_rows_left(int code, int arg, void *data) {
  auto *r = static_cast<disp_rect_request *>(data);
  if (code == PI_N_OBJECT_RECT) {
    r->gui_left = (40 - r->top) * 10;
    r->gui_top = r->top * 20;
    r->gui_valid = 1;
    return 0;
  }
  if (code == PI_N_ELEMENT_RECT) {
    auto *f = static_cast<fld_record *>(r->object);
    r->gui_left = (40 - f->elems[arg - 1].row) * 10;
    r->gui_top = f->elems[arg - 1].row * 20;
    return 0;
  }
  return 0;
}

TEST_F(XmlExport, UnderADriverTheRowComesBeforeTheColumn) {
  open("xmlorder");
  pi_notify_hook = lower_rows_left;
  const char *text = sm_xml_export();
  pi_notify_hook = nullptr;
  ASSERT_NE(text, nullptr);
  const std::string t = text;
  const size_t customer = t.find("<customer>"), code = t.find("<code"), lines = t.find("<lines>"),
               cards = t.find("<cards>");
  EXPECT_LT(customer, code) << t;
  EXPECT_LT(code, lines) << t;
  EXPECT_LT(lines, cards) << t;
  EXPECT_NE(t.find("<item>i1</item>\n <item n=\"2\" kind=\"say &quot;hi&quot;\">i2</item>\n <item>i3</item>"),
            std::string::npos)
      << t;
}

}  // namespace
