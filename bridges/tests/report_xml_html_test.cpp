// The XML and HTML drivers: documents written through the bridges' XML
// writer and HTML helpers, checked as text and with xmllint and identify.
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridges/layer_hooks.h"
#include "display/chart_render.h"
#include "foundation/os/os.h"
#include "platform/chart_engine/chart_engine.h"
#include "bridges/xml/html_helpers.h"
#include "foundation/library/file_search.h"
#include "report/engine/components.h"
#include "report/engine/format.h"
#include "report/engine/invocation.h"
#include "report/output/html_driver.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"
#include "report/output/xml_driver.h"
#include "report/tests/attribute_cases.h"
#include "report/tests/device_support.h"
#include "screen/edits.h"
#include "screen/properties/props_core.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

using fw::test::slurp;

// A program found along PATH, or empty.
std::string tool(const std::string &name) { return fw::test::find_on_path(name); }

// Moves on by one character after a match, so overlapping matches would count too. The texts
// searched for here do not overlap themselves.
size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Opens a driver the way a report command would, through split and parsed options, and collects
// its output in a temporary directory. The XML and HTML cases build on it: they open a device, end
// lines on it, close it and then read the file, which is complete only after the close.
class MarkupDriverTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // Puts the XML writer and the HTML helpers into the report engine's hooks. Without the writer
    // an XML open fails, as a case below checks.
    bridges_fill_layer_hooks();
    rwd_drivers_init();
  }
  void TearDown() override {
    // The hooks are global. Emptying them also drops a single entry that a case has replaced, such
    // as the failing status function.
    rwd_xml_writer_hooks = {};
    rwd_html_helper_hooks = {};
    ReportTest::TearDown();
  }
  // Goes from text to words to invocation to device and releases each stage once the next no
  // longer needs it. The answer is 0 when the device does not open, which several cases expect, so
  // the open itself is not checked here.
  rw_handle open(const std::string &options, rw_handle parent = 0) {
    int count = 0;
    char **words = nullptr;
    EXPECT_EQ(rw_invocation_split(("r " + options).c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(parent, &inv);
    rw_invocation_free(&inv);
    // A failed open has no device, and then there is no page to set up.
    if (rwd_device *dev = fw::report::device_of(d)) {
      rwd_page_setup &paper = dev->context.page_setup;
      // The conversion comes before the fixed sizes, since it would otherwise convert those as
      // well. At 1440 twips an inch, 12240 by 15840 is 8.5 by 11 inches. Without margins, column 0
      // of a text is the left edge of the page.
      rwd_page_setup_to_twips(&paper, 144, 240);
      paper.width = 12240;  // Letter without margins
      paper.height = 15840;
      paper.left = paper.right = paper.top = paper.bottom = 0;
    }
    return d;
  }
  // The pointer leads into the open device, so it must not be kept past the close. The handle has
  // to be a valid one: nothing is checked here.
  static const rwd_page_setup *setup(rw_handle d) { return &fw::report::device_of(d)->context.page_setup; }
  // Every object on the line is prepared before the line is ended. The result is nonzero when the
  // line could not be written, which the failing-disk case uses to stop.
  static int end(rw_handle d, TestLine &l) {
    for (rwd_output_object *o = l.line.first; o; o = o->next) rwd_device_prepare_text(d, o);
    return rwd_device_end_line(d, &l.line, setup(d));
  }
  // Looks through all messages so far, not just the last, so a case that loops has to clear
  // shown() at the start of each round.
  static bool shown_with(const std::string &text) {
    for (const Shown &s : shown())
      if (s.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::string out(const std::string &name) { return dir_ / name; }
  fw::test::TempDir dir_{"rwmarkup"};
};

// ---- XML -------------------------------------------------------------------

rw_xml_node node(const char *tag) {
  // Only the pointer to the tag is kept, so the tag's text must outlive the node. A null tag marks
  // an object that writes no element.
  rw_xml_node n{};
  n.tag = tag;
  return n;
}

// One thing a case draws, in order.
struct XmlStep {
  enum Kind { TEXT, BOX_OPEN, BOX_CLOSE, IMAGE } kind;
  const char *tag;
  // Boxes and images leave the value out.
  const char *value = "";
};

// The expected body leaves out the XML declaration and the root's tags, which the loop adds, as
// they are the same in each case.
struct XmlCase {
  const char *name;
  std::vector<XmlStep> steps;
  const char *body;  // between the root's start and end tags
};

// Adds the report component that the XML driver needs for its root element. It is a member because
// the device still refers to it when it is closed.
class XmlDriverTest : public MarkupDriverTest {
 protected:
  // Draws the steps on one line each, in a report tagged "report".
  std::string run(const std::vector<XmlStep> &steps) {
    // The name is fixed and the option is overwrite, so run can be called repeatedly in one case,
    // and a case can find the file afterwards.
    const std::string file = out("report.xml");
    const rw_handle d = open("driver=xml overwrite output=" + file);
    EXPECT_NE(d, 0) << (shown().empty() ? "" : shown().back().text);
    if (!d) return {};
    send_report_start(d);
    std::vector<rw_xml_node> nodes;
    // The objects point at these nodes. Reserving the full size first keeps push_back from moving
    // them while the device may still use them.
    nodes.reserve(steps.size());
    for (const XmlStep &s : steps) {
      nodes.push_back(node(s.tag));
      TestLine l;
      rwd_output_object *o = nullptr;
      // A box has no object of its own: its top left corner opens the element and its bottom right
      // corner closes it.
      switch (s.kind) {
        case XmlStep::TEXT: o = l.text(0, 10, s.value); break;
        case XmlStep::BOX_OPEN: o = l.piece(0, 10, RWD_CORNER_TOP_LEFT); break;
        case XmlStep::BOX_CLOSE: o = l.piece(0, 10, RWD_CORNER_BOTTOM_RIGHT); break;
        case XmlStep::IMAGE: o = image(l); break;
      }
      o->source = &nodes.back();
      // Straight to the driver: the device draws no empty text.
      EXPECT_EQ(rwd_device_send(d, o, RWD_MSG_DRAW), 0);
    }
    // Closing writes the root's end tag and flushes the file, so it comes before the reading.
    EXPECT_EQ(rwd_device_close(d), 0);
    return slurp(file);
  }
  // Must come before anything is drawn, because the root element is written from this component.
  // The caller releases report_ after the close.
  void send_report_start(rw_handle d) {
    report_ = rw_component_alloc(RWC_REPORT);
    ASSERT_NE(report_, nullptr);
    report_node_ = node("report");
    report_->xml_node = &report_node_;
    rwd_device_send(d, report_, RWD_MSG_REPORT_START);
  }
  static rwd_output_object *image(TestLine &l) {
    rwd_output_object *o = l.text(0, 10, "");
    // Turns a text object into an image: what the text holds is freed first, then the class and
    // the data are replaced. Freeing after the flags had changed would treat text data as image
    // data.
    rwd_object_free(o);
    o->flags = RWD_CLASS_IMAGE;
    o->class_data = rw_malloc(sizeof(rwd_image_data));
    return o;
  }
  void TearDown() override {
    // A case that has already freed the component sets the pointer to null, which avoids a second
    // free here.
    if (report_) rw_free(report_);
    MarkupDriverTest::TearDown();
  }
  rw_component *report_ = nullptr;
  rw_xml_node report_node_{};
};

TEST_F(XmlDriverTest, ElementsOfTheCases) {
  // A box does not indent what it holds: the tags of box and item both stand one blank in.
  // Components do indent, as a later case shows. An empty value gives a closed tag such as
  // <item/>, and an object without a tag leaves no trace of its text.
  const XmlCase cases[] = {
      {"two occurrences", {{XmlStep::TEXT, "item", "a"}, {XmlStep::TEXT, "item", "b"}},
       " <item>a</item>\n <item>b</item>\n"},
      {"empty value", {{XmlStep::TEXT, "item", ""}}, " <item/>\n"},
      {"escaped value", {{XmlStep::TEXT, "item", "a<b&\"c\""}}, " <item>a&lt;b&amp;&quot;c&quot;</item>\n"},
      {"a box encloses", {{XmlStep::BOX_OPEN, "box"}, {XmlStep::TEXT, "item", "x"}, {XmlStep::BOX_CLOSE, "box"},
        {XmlStep::TEXT, "after", "y"}},
       " <box>\n <item>x</item>\n </box>\n <after>y</after>\n"},
      {"an image is empty", {{XmlStep::IMAGE, "picture"}}, " <picture/>\n"},
      {"untagged text", {{XmlStep::TEXT, nullptr, "lost"}, {XmlStep::TEXT, "kept", "k"}}, " <kept>k</kept>\n"},
  };
  for (const XmlCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = run(c.steps);
    EXPECT_EQ(doc, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n") + c.body + "</report>\n");
    // run allocates a new report each time, so the old one is released between rounds and not only
    // at the end.
    if (report_) rw_free(report_);
    report_ = nullptr;
  }
}

TEST_F(XmlDriverTest, TheDocumentPassesXmllint) {
  // The values hold a bare ampersand and angle brackets, which make the document unreadable if
  // they are not escaped.
  const std::string doc = run({{XmlStep::BOX_OPEN, "customers"}, {XmlStep::TEXT, "name", "Smith & Sons"},
                               {XmlStep::TEXT, "name", "<Jones>"}, {XmlStep::BOX_CLOSE, "customers"}});
  ASSERT_FALSE(doc.empty());
  const std::string lint = tool("xmllint");
  // The check for an empty document stands before this skip, so it still counts on a machine
  // without xmllint.
  if (lint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  const auto r = fw::test::run_program(lint, {"--noout", out("report.xml")});
  EXPECT_EQ(r.status, 0) << r.output << doc;
}

// Every combination of bold, italic, underline, colour and link, a line
// piece and two pictures, with and without "nocolor": xmllint reads the
// document, every text is its element's value once, and every picture an
// empty element.
TEST_F(XmlDriverTest, EveryAttributeCombinationPassesXmllint) {
  const std::string lint = tool("xmllint");
  if (lint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "nocolor");
    const std::string file = out(colour ? "cases.xml" : "cases-nocolor.xml");
    const rw_handle d = open(std::string(colour ? "" : "nocolor ") + "driver=xml overwrite output=" + file);
    ASSERT_NE(d, 0);
    send_report_start(d);
    rw_xml_node item = node("item"), picture = node("picture");
    // The callback gets each finished line. Here it points pictures at one node and everything
    // else, the line piece included, at the other, then ends the line; a nonzero answer makes the
    // whole call fail.
    ASSERT_EQ(write_attribute_cases([&](TestLine &l) {
                for (rwd_output_object *o = l.line.first; o; o = o->next)
                  o->source = (o->flags & RWD_CLASS_IMAGE) ? &picture : &item;
                return end(d, l);
              }),
              0);
    EXPECT_EQ(rwd_device_close(d), 0);
    // Freed only after the close, and set to null, since the second round allocates it again.
    rw_free(report_);
    report_ = nullptr;
    const auto r = fw::test::run_program(lint, {"--noout", file});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    const std::string doc = slurp(file);
    for (const AttributeCase &c : attribute_cases())
      EXPECT_EQ(count_of(doc, " <item>" + c.label + "</item>\n"), 1u) << c.label << "\n" << doc;
    EXPECT_EQ(count_of(doc, " <picture/>\n"), 2u) << doc;
  }
}

TEST_F(XmlDriverTest, WithoutFileOrParentTheOpenFailsWithMessage91) {
  EXPECT_EQ(open("driver=xml"), 0);
  EXPECT_TRUE(shown_with("An output file must be specified when using the XML driver.")) << shown().size();
}

TEST_F(XmlDriverTest, ASubreportWritesInsideItsParentsDocument) {
  const std::string file = out("parent.xml");
  const rw_handle parent = open("driver=xml output=" + file);
  ASSERT_NE(parent, 0);
  send_report_start(parent);
  rw_xml_node outer = node("outer"), inner = node("inner");
  {
    TestLine l;
    l.text(0, 5, "one")->source = &outer;
    ASSERT_EQ(end(parent, l), 0);
  }
  const std::string cap = devfile("xmlchild.bin", "page_columns 80\n");
  // The child is opened with a plain capability file and no XML driver of its own. It is the
  // parent handle that places its output in the parent's document.
  const rw_handle child = open("device=" + cap, parent);
  ASSERT_NE(child, 0);
  ASSERT_NE(child, parent);
  {
    TestLine l;
    l.text(0, 5, "two")->source = &inner;
    ASSERT_EQ(end(child, l), 0);
  }
  // Closing a child answers the parent's handle, so the caller can go on drawing there; closing
  // the outermost device answers 0.
  EXPECT_EQ(rwd_device_close(child), parent);
  {
    TestLine l;
    l.text(0, 5, "three")->source = &outer;
    ASSERT_EQ(end(parent, l), 0);
  }
  ASSERT_EQ(rwd_device_close(parent), 0);
  // One declaration and one root enclose all three texts in the order drawn: the child neither
  // starts a document nor ends the parent's.
  EXPECT_EQ(slurp(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n <outer>one</outer>\n <inner>two</inner>\n"
            " <outer>three</outer>\n</report>\n");
}

// Markup lines of components: the report's prefix after its start tag and
// its postfix after its end tag; a component element indents what it holds.
TEST_F(XmlDriverTest, ComponentsWriteTheirMarkupLines) {
  rw_component *report = rw_component_alloc(RWC_REPORT);
  rw_component *detail = rw_component_alloc(RWC_DETAIL);
  ASSERT_NE(report, nullptr);
  ASSERT_NE(detail, nullptr);
  // Stores one markup line in the component's edit chain. The number n gives its place among lines
  // of the same type, from 1.
  auto line = [](rw_component *c, int type, int n, const std::string &text) {
    ASSERT_EQ(ext_edit_put_nokey(&c->ext, type, n, text.data(), static_cast<int>(text.size())), 0);
  };
  line(report, ED_XML_PREFIX, 1, "<!-- one -->");
  line(report, ED_XML_PREFIX, 2, "<!-- two -->");
  line(report, ED_XML_POSTFIX, 1, "<!-- end -->");
  line(detail, ED_XML_POSTFIX, 1, "<!-- detail done -->");
  rw_xml_node report_node = node("report"), detail_node = node("detail"), item = node("item");
  // The owner leads from the element back to the component whose edits hold the markup lines. The
  // other XML cases have no such lines and leave it unset.
  report_node.owner = report;
  detail_node.owner = detail;
  report->xml_node = &report_node;
  detail->xml_node = &detail_node;
  const std::string file = out("components.xml");
  const rw_handle d = open("driver=xml overwrite output=" + file);
  ASSERT_NE(d, 0);
  // The driver has to say that it wants the structure messages, as the element starts and ends
  // below are meaningless to a device that only draws.
  EXPECT_EQ(rwd_device_attr(d, RWD_A_STRUCTURE, nullptr), 1);
  rwd_device_send(d, report, RWD_MSG_REPORT_START);
  rwd_device_send(d, report, RWD_MSG_ELEMENT_START);  // the root's own: nothing
  rwd_device_send(d, detail, RWD_MSG_ELEMENT_START);
  {
    TestLine l;
    l.text(0, 3, "v")->source = &item;
    ASSERT_EQ(end(d, l), 0);
  }
  rwd_device_send(d, detail, RWD_MSG_ELEMENT_END);
  // The root's end message writes nothing yet: </report> appears once, at the close, with the
  // report's postfix behind it.
  rwd_device_send(d, report, RWD_MSG_ELEMENT_END);
  EXPECT_EQ(rwd_device_close(d), 0);
  // The item stands two blanks in, one for the report and one for detail. The postfix of detail is
  // back at one blank because its element has ended by then.
  EXPECT_EQ(slurp(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n <!-- one -->\n <!-- two -->\n <detail>\n"
            "  <item>v</item>\n </detail>\n <!-- detail done -->\n</report>\n<!-- end -->\n");
  // Neither is in a screen's tree, which is all a delete looks in.
  rw_tree_free(&detail);
  rw_tree_free(&report);
}

// A write that failed (the writer's pending error) is reported at close and
// leaves no partly written file behind.
TEST_F(XmlDriverTest, AFailedWriteRemovesTheFile) {
  // Replaces one entry of the writer's hooks after SetUp has filled them and before the open, so
  // every status request reports an error.
  rwd_xml_writer_hooks.status = [](void *) { return -1; };
  const std::string file = out("failed.xml");
  const rw_handle d = open("driver=xml overwrite output=" + file);
  ASSERT_NE(d, 0);
  send_report_start(d);
  // The file is there while the device is open. Its absence after the close therefore comes from a
  // removal and not from a file that was never made.
  EXPECT_TRUE(std::filesystem::exists(file));
  rwd_device_close(d);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(shown_with("Error writing file.")) << shown().size();
}

TEST_F(XmlDriverTest, WithoutTheBridgesTheOpenFails) {
  // Undoes what SetUp filled in. With no writer to call, the open must answer 0.
  rwd_xml_writer_hooks = {};
  EXPECT_EQ(open("driver=xml output=" + out("none.xml")), 0);
}

// ---- HTML ------------------------------------------------------------------

class HtmlDriverTest : public MarkupDriverTest {
 protected:
  // A document of `pages` pages, each drawn by `draw` on its first line.
  std::string run(int pages, const std::function<void(TestLine &, int)> &draw, const std::string &options = "") {
    // The extra options come last, after the file name. Each run replaces the document of the run
    // before.
    const std::string file = out("report.html");
    const rw_handle d = open("driver=html overwrite output=" + file + " " + options);
    EXPECT_NE(d, 0) << (shown().empty() ? "" : shown().back().text);
    if (!d) return {};
    for (int p = 0; p < pages; ++p) {
      // Page breaks stand between pages only: three pages need two of them, and the first page
      // begins with the first line.
      if (p > 0) {
        EXPECT_EQ(rwd_device_new_page(d), 0);
      }
      TestLine l;
      draw(l, p);
      EXPECT_EQ(end(d, l), 0);
    }
    EXPECT_EQ(rwd_device_close(d), 0);
    // The document is written as text: Windows' line ends read as "\n".
    std::string doc = slurp(file);
    // This removes every carriage return, so one from the data would vanish as well. The control
    // byte case still notices, since a "?" would then be missing.
    std::erase(doc, '\r');
    return doc;
  }
  // Builds web data from pairs of a property number and its text. The cases hang the result on an
  // output object and do not free it themselves.
  static rwd_webdata *web(std::vector<std::pair<int, std::string>> pairs) {
    auto *w = new rwd_webdata;
    w->pairs = std::move(pairs);
    return w;
  }
};

TEST_F(HtmlDriverTest, AOnePageReport) {
  const std::string doc = run(1, [](TestLine &l, int) { l.text(0, 5, "Hello"); });
  ASSERT_FALSE(doc.empty());
  // A search from the end limited to position 0 can match only at the start, so this asks whether
  // the document begins with the text.
  EXPECT_EQ(doc.rfind("<html>\n<head>\n", 0), 0u) << doc;
  EXPECT_NE(doc.find("<title>Quorvex Web Report Output</title>"), std::string::npos);
  // Page 1: Previous and Top without links, Next to page 2, the index.
  EXPECT_NE(doc.find("<img alt=\"Previous\" src=\"rwwebpui.gif\" style=\"border:0\">"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<img alt=\"Top\" src=\"rwwebtpi.gif\" style=\"border:0\">"), std::string::npos);
  EXPECT_NE(doc.find("<a href=\"#ROPAGE2\"><img alt=\"Next\" src=\"rwwebpgd.gif\""), std::string::npos);
  // The linked "Previous" image must not appear at all on a first page.
  EXPECT_EQ(doc.find("rwwebpgu.gif"), std::string::npos);
  EXPECT_EQ(count_of(doc, "<table cellspacing=0 cellpadding=0>"), 1u);
  // The index holds one entry per page, so a report of one page has exactly one.
  EXPECT_EQ(count_of(doc, "<td center><a href=\"#ROPAGE"), 1u);
  EXPECT_NE(doc.find(">Hello<"), std::string::npos);
  // The closing text is 15 characters long, the newline included, so nothing may follow it.
  EXPECT_EQ(doc.substr(doc.size() - 15), "</body></html>\n");
}

TEST_F(HtmlDriverTest, EveryPageLinkHasItsAnchorAndXmllintReadsIt) {
  // Pages are numbered from 0 in the callback, so the special characters stand on the middle page.
  const std::string doc = run(3, [](TestLine &l, int p) { l.text(2, 8, p == 1 ? "Smith & <Sons>" : "Jones"); });
  ASSERT_FALSE(doc.empty());
  // Sets, because the same page is linked from its neighbours and from the index; only the
  // distinct names matter.
  std::set<std::string> anchors, links;
  const std::regex anchor("<a name=\"(ROPAGE[0-9]+|ROINDEX)\">"), link("href=\"#(ROPAGE[0-9]+|ROINDEX)\"");
  for (auto i = std::sregex_iterator(doc.begin(), doc.end(), anchor); i != std::sregex_iterator(); ++i)
    anchors.insert((*i)[1]);
  for (auto i = std::sregex_iterator(doc.begin(), doc.end(), link); i != std::sregex_iterator(); ++i)
    links.insert((*i)[1]);
  EXPECT_TRUE(links.count("ROPAGE4"));  // "Next" on the last page
  // The link from the last page leads to ROPAGE4, one past the three pages, so an anchor of that
  // name must exist even though no page is drawn for it.
  for (const std::string &l : links) EXPECT_TRUE(anchors.count(l)) << "no anchor for #" << l;
  // Blanks become &nbsp; as well, so a browser keeps the spacing of the report's columns.
  EXPECT_NE(doc.find("Smith&nbsp;&amp;&nbsp;&lt;Sons&gt;"), std::string::npos) << doc;
  const std::string lint = tool("xmllint");
  if (lint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  // The HTML parser is needed: the document has unquoted attributes such as cellspacing=0, which
  // the XML parser refuses.
  const auto r = fw::test::run_program(lint, {"--html", "--noout", out("report.html")});
  EXPECT_EQ(r.status, 0) << r.output;
}

// Control bytes of the data reach the page as "?": the document is the one
// written with question marks.
TEST_F(HtmlDriverTest, ControlBytesOfTheDataShowAsQuestionMarks) {
  const std::string bad = run(1, [](TestLine &l, int) { l.text(0, 10, "a\033[2J\r\x7f\ab"); });
  const std::string good = run(1, [](TestLine &l, int) { l.text(0, 10, "a?[2J???b"); });
  ASSERT_FALSE(good.empty());
  // Checked by itself so that two equally wrong documents cannot pass the comparison that follows.
  EXPECT_NE(good.find(">a?[2J???b<"), std::string::npos) << good;
  EXPECT_EQ(bad, good);
}

// One line to draw, the options to open with, and the texts that the document must and must not
// hold. The options are where a case chooses a device or switches colour off.
struct CellCase {
  const char *name;
  std::function<void(TestLine &)> draw;
  std::string options;
  std::vector<std::string> present, absent;
};

TEST_F(HtmlDriverTest, CellsOfTheCases) {
  // Columns turn into spans: a text at column 5, three wide, gives a filler of 5 and a cell of 3.
  // Font sizes are in twentieths of a point, so 200 is 10 points and 280 is 14, the size that
  // needs no style.
  const CellCase cases[] = {
      {"a filler before column 5", [](TestLine &l) { l.text(5, 3, "abc"); }, "", {"<tr><td colspan=5>&nbsp;</td><td nowrap colspan=3 valign=baseline>"}, {}},
      {"beyond the page's columns", [](TestLine &l) { l.text(500, 3, "far"); }, "", {}, {">far<"}},
      {"red with colours",
       [](TestLine &l) {
         // The first entry is the red part, so 255 there with the others at 0 comes out as
         // #ff0000. The fourth entry is set along with it, so that the text has a colour at all.
         auto *t = static_cast<rwd_text_data *>(l.text(0, 3, "red")->class_data);
         t->foreground[0] = 255;
         t->foreground[3] = 1;
       },
       "", {"<div style=\"color:#ff0000\">red</div></td>"}, {}},
      {"red without colours",
       [](TestLine &l) {
         // The same text as in the case before. With "nocolor" the whole div goes, not just the
         // colour, as there is no other style to carry.
         auto *t = static_cast<rwd_text_data *>(l.text(0, 3, "red")->class_data);
         t->foreground[0] = 255;
         t->foreground[3] = 1;
       },
       "nocolor", {">red</td>"}, {"color:#"}},
      {"10 points is size index 2",
       [](TestLine &l) { static_cast<rwd_text_data *>(l.text(0, 3, "ten")->class_data)->font_size = 200; }, "",
       {"font-size:80%"}, {}},
      {"14 points is the normal size",
       [](TestLine &l) { static_cast<rwd_text_data *>(l.text(0, 3, "big")->class_data)->font_size = 280; }, "", {},
       {"font-size"}},
      {"a link inside the div inside the cell",
       [](TestLine &l) {
         rwd_output_object *o = l.text(0, 4, "link");
         static_cast<rwd_text_data *>(o->class_data)->attributes = 0x01;  // bold
         // The address is escaped, with & and the quotes turned into entities, while the other two
         // texts are markup and pass through unchanged around the value.
         o->webdata = web({{9217, "page.html?a=1&b=\"2\""}, {9228, "<em>"}, {9230, "</em>"}});
       },
       "", {"<div style=\"font-weight:bold\"><a href=\"page.html?a=1&amp;b=&quot;2&quot;\"><em>link</em></a></div></td>"},
       {}},
      {"a text is never a format",
       [](TestLine &l) {
         // Both the text and the font name hold percent signs. They must come out letter for
         // letter, which fails if either is ever used as a format string.
         rwd_output_object *o = l.text(0, 6, "%s%n%d");
         static_cast<rwd_text_data *>(o->class_data)->font_name = rw_strndup("A%sB", -1);
       },
       "", {">%s%n%d<", "A%sB"}, {}},
      {"a right float ends at its right edge",
       [](TestLine &l) {
         // The cell covers everything up to the right edge, 2 + 10 = 12 columns, and is aligned
         // right. So no filler cell stands in front of it.
         rwd_output_object *o = l.text(2, 10, "right");
         o->placement = PV_RW_RIGHT_FLOAT;
       },
       "", {"<td nowrap colspan=12 align=right valign=baseline>"}, {}},
  };
  // Gives the box pieces strings of their own, so that the output shows they come from the
  // device's file and not from the driver.
  const std::string boxes = "device=" + devfile("htmlbox.bin", "box1_top_left \"+\"\nbox1_top_right \"#\"\n"
                                                             "box1_vertical \"|\"\n");
  const CellCase pieces[] = {
      {"corners are the device's strings",
       [](TestLine &l) {
         // The corners take columns 0 and 4, one wide each, so columns 1 to 3 become a filler of
         // 3. A cell of one column has no colspan.
         l.piece(0, 1, RWD_CORNER_TOP_LEFT);
         l.piece(4, 1, RWD_CORNER_TOP_RIGHT);
       },
       boxes, {"<td nowrap>+</td>", "<td colspan=3>&nbsp;</td><td nowrap>#</td>"}, {}},
      {"a vertical piece", [](TestLine &l) { l.piece(2, 1, RWD_LINE_VERTICAL); }, boxes, {"<td nowrap>|</td>"}, {}},
      {"a rule with its attributes",
       [](TestLine &l) { l.piece(0, 10, RWD_LINE_HORIZONTAL)->webdata = web({{9229, "size=3"}}); }, "",
       {"<td nowrap colspan=10><hr size=3></td>"}, {}},
  };
  // These cases need no absent texts, so only the present ones are looked at.
  for (const CellCase &c : pieces) {
    SCOPED_TRACE(c.name);
    const std::string doc = run(1, [&](TestLine &l, int) { c.draw(l); }, c.options);
    for (const std::string &p : c.present) EXPECT_NE(doc.find(p), std::string::npos) << p << "\n" << doc;
  }
  for (const CellCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new document per case, so a text left over from the case before cannot satisfy or break
    // this one.
    const std::string doc = run(1, [&](TestLine &l, int) { c.draw(l); }, c.options);
    for (const std::string &p : c.present) EXPECT_NE(doc.find(p), std::string::npos) << p << "\n" << doc;
    for (const std::string &a : c.absent) EXPECT_EQ(doc.find(a), std::string::npos) << a;
  }
}

// At 24 bits a pixel takes 3 bytes, and rows have no padding: 8 by 4 pixels give 4 rows of 24, 96
// bytes in all. The values climb in steps of 7 and wrap at 256, so the picture is not one flat
// colour.
rw_pixmap *picture(int width, int height) {
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  p->width = width;
  p->height = height;
  p->bits = 24;
  p->row_bytes = width * 3;
  p->pixels = static_cast<unsigned char *>(rw_malloc(static_cast<size_t>(p->row_bytes * height)));
  for (int i = 0; i < p->row_bytes * height; ++i) p->pixels[i] = static_cast<unsigned char>(i * 7);
  return p;
}

TEST_F(HtmlDriverTest, ImagesAreNewJpegFilesBesideTheDocument) {
  // The name the helpers give next is taken already: the driver must not
  // write over it.
  char name[260];
  // Takes one name from the counter to learn its present value. The name ends in a dash, a number
  // and the extension.
  html_temp_file_name(name, sizeof name, "jpg");
  std::string taken = name;
  const size_t dash = taken.rfind('-'), dot = taken.rfind('.');
  // Raises the number by one to get the next name, so a name ending in -7.jpg leads to -8.jpg. No
  // other name may be drawn from the helper between here and the run.
  taken = taken.substr(0, dash + 1) + std::to_string(std::stoi(taken.substr(dash + 1, dot - dash - 1)) + 1) + ".jpg";
  std::ofstream(out(taken)) << "keep";
  // Swaps the text's data for an image, freeing the old data first. The picture and its name are
  // allocated with the engine's own functions, like the data block that holds them.
  const std::string doc = run(1, [](TestLine &l, int) {
    rwd_output_object *o = l.text(0, 4, "");
    rwd_object_free(o);
    o->flags = RWD_CLASS_IMAGE;
    o->count = 4;
    auto *data = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
    data->name = rw_strndup("logo", -1);
    data->image = picture(8, 4);
    o->class_data = data;
  });
  EXPECT_EQ(slurp(out(taken)), "keep");
  // The size in the tag is the picture's own, 8 by 4 pixels, and not the four columns of the text
  // it replaced.
  const std::regex img("<img src=\"([^\"]+\\.jpg)\" height=4 width=8 border=0 alt=\"pixmap\">");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(doc, m, img)) << doc;
  // The driver skipped the occupied name and used another, and the "keep" above shows that the old
  // file was not touched.
  EXPECT_NE(m[1].str(), taken);
  const std::string side = out(m[1].str());
  ASSERT_TRUE(std::filesystem::exists(side));
  const std::string identify = tool("identify");
  if (identify.empty()) GTEST_SKIP() << "identify is not installed (scripts/install-deps.sh)";
  const auto r = fw::test::run_program(identify, {side});
  EXPECT_EQ(r.status, 0) << r.output;
  // Reads the file's real format and size, so a file that only carries the right extension does
  // not pass.
  EXPECT_NE(r.output.find("JPEG 8x4"), std::string::npos) << r.output;
}

TEST_F(HtmlDriverTest, AChartIsAGifBesideTheDocument) {
  // Chart state, the engine and the IPT variable belong to the whole process. They are set up here
  // and put back after the run.
  fw::display::chart_reset();
  fw::chart::real_engine_reset();
  chart_engine_install(nullptr);
  rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
  // A stored chart of three bars, as a chart widget's export leaves it.
  const std::string chart = out("bars.v");
  std::ofstream(chart) << "fwchart 1\n12 1 \"10 20 30\"\n";
  // Refers to the stored chart by its path only; the driver draws it while the line is written.
  const std::string doc = run(1, [&](TestLine &l, int) {
    rwd_output_object *o = l.text(0, 20, "x");
    rwd_object_free(o);
    o->flags = RWD_CLASS_FILE;
    o->height = 500;
    auto *data = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
    data->path = rw_strndup(chart.c_str(), -1);
    o->class_data = data;
  });
  // The clean-up stands before the checks, so a failed ASSERT cannot leave the engine or the
  // environment changed for later cases.
  chart_engine_control(0);
  fw::display::chart_reset();
  chart_engine_install(nullptr);
  rt_putenv("IPT=");
  // The stored chart is an intermediate file: the driver removes it once the picture has been
  // drawn.
  EXPECT_FALSE(std::filesystem::exists(chart));
  // 20 cells at 10 pixels and five lines at 15.
  const std::regex img("<img src=\"([^\"/]+\\.gif)\" height=75 width=200 border=0 alt=\"pixmap\">");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(doc, m, img)) << doc;
  const std::string gif = out(m[1].str());
  ASSERT_TRUE(std::filesystem::exists(gif));
  const std::string identify = tool("identify");
  if (identify.empty()) GTEST_SKIP() << "identify is not installed (scripts/install-deps.sh)";
  const auto r = fw::test::run_program(identify, {gif});
  EXPECT_EQ(r.status, 0) << r.output;
  // Confirms that the picture itself has the size that the tag promises, and is not scaled by the
  // browser.
  EXPECT_NE(r.output.find("GIF 200x75"), std::string::npos) << r.output;
}

TEST_F(HtmlDriverTest, UsedNavigationImagesAreCopiedBesideTheDocument) {
  // The engine's files: a directory on the search path with the six images.
  fw::test::TempDir engine("rwnav");
  // Each file's content names the file, so a copy under the wrong name would show.
  for (const char *name : rwd_html_nav_files) std::ofstream(engine / name, std::ios::binary) << "GIF89a " << name;
  cf_set_start_path(engine.path().c_str());
  std::ofstream(out("rwwebind.gif"), std::ios::binary) << "mine";  // there already: kept
  run(1, [](TestLine &l, int) { l.text(0, 2, "x"); });
  // The search path is put back, and the remembered lookups dropped, before anything is checked;
  // otherwise later cases would search a directory that is about to go.
  cf_set_start_path("");
  fw::filesearch::reset();
  // Page 1 uses every image but "Previous" and "Top" with links.
  for (const char *name : {"rwwebpui.gif", "rwwebpgd.gif", "rwwebtpi.gif"})
    EXPECT_EQ(slurp(out(name)), std::string("GIF89a ") + name) << name;
  // Images the document does not use are not copied. A single page has no way back, so the linked
  // forms of "Previous" and "Top" stay away.
  for (const char *name : {"rwwebpgu.gif", "rwwebtop.gif"}) EXPECT_FALSE(std::filesystem::exists(out(name))) << name;
  EXPECT_EQ(slurp(out("rwwebind.gif")), "mine");
}

// The customer list over three pages as a user's browser shows it: every
// navigation image loads (drawn by the build, copied beside the document)
// and every page link finds its anchor.
TEST_F(HtmlDriverTest, ChromiumShowsThePagesWithTheirNavigation) {
  const std::string chromium = tool("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
  if (!std::filesystem::exists(std::string(FW_SHARE_DIR) + "/rwwebind.gif"))
    GTEST_SKIP() << "this build draws no navigation images";
  // Points the search at the build's real images, unlike the case before, which makes do with
  // invented files.
  cf_set_start_path(FW_SHARE_DIR);
  // The page carries a script that reports from inside the browser. Once loaded, it counts the
  // images that are complete and 24 pixels wide, counts the links without an anchor, and appends
  // both numbers in a pre element.
  auto *page = new rwd_webdata;
  page->texts = {
      "window.addEventListener('load', function () {",
      "  var out = [], shown = 0, missing = 0;",
      "  for (var i = 0; i < document.images.length; ++i)",
      "    if (document.images[i].complete && document.images[i].naturalWidth == 24) ++shown;",
      "  out.push('images|' + document.images.length + '|' + shown);",
      "  document.querySelectorAll('a[href^=\"#\"]').forEach(function (a) {",
      "    if (!document.querySelector('a[name=\"' + a.getAttribute('href').substring(1) + '\"]')) ++missing;",
      "  });",
      "  out.push('missing|' + missing);",
      "  var pre = document.createElement('pre');",
      "  pre.id = 'report';",
      "  pre.textContent = out.join('|');",
      "  document.body.appendChild(pre);",
      "});"};
  const std::string file = out("customers.html");
  // Opened by hand and not through run, because the web data has to be placed in the device's page
  // after the open and before the first line.
  const rw_handle d = open("driver=html overwrite output=" + file);
  ASSERT_NE(d, 0);
  fw::report::device_of(d)->context.page_setup.webdata = page;
  const char *const names[] = {"Smith & Sons", "Jones <Ltd>", "O'Brien \"Bros\""};
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      EXPECT_EQ(rwd_device_new_page(d), 0);
    }
    TestLine l;
    l.text(2, 20, names[p]);
    EXPECT_EQ(end(d, l), 0);
  }
  EXPECT_EQ(rwd_device_close(d), 0);
  // The device's page points at this data until the close, so it is freed here and not earlier.
  rwd_webdata_free(page);
  cf_set_start_path("");
  fw::filesearch::reset();
  fw::test::RunOptions opts;
  // The browser writes notices to its error stream, which would otherwise be mixed into the
  // document it prints.
  opts.with_stderr = false;
  // The option --dump-dom prints the document as it stands after its scripts have run, so the
  // appended report is part of the output. A profile in the temporary directory keeps the run
  // apart from any other browser session.
  const auto r = fw::test::run_program(
      chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                 "--user-data-dir=" + out("profile"), "--virtual-time-budget=10000", "--dump-dom", "file://" + file},
      opts);
  ASSERT_EQ(r.status, 0) << r.output;
  // Page 1: four images; pages 2 and 3: four each, all loaded.
  EXPECT_NE(r.output.find("<pre id=\"report\">images|12|12|missing|0</pre>"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("O'Brien"), std::string::npos);
}

TEST_F(HtmlDriverTest, ANestedReportContinuesItsParentsDocument) {
  const std::string file = out("nested.html");
  const rw_handle parent = open("driver=html overwrite output=" + file);
  ASSERT_NE(parent, 0);
  {
    TestLine l;
    l.text(0, 5, "Outer");
    ASSERT_EQ(end(parent, l), 0);
  }
  const std::string cap = devfile("htmlchild.bin", "page_columns 80\n");
  // As with XML, the child names only a capability file and gets its driver and its document
  // through the parent handle.
  const rw_handle child = open("device=" + cap, parent);
  ASSERT_NE(child, 0);
  ASSERT_NE(child, parent);
  {
    TestLine l;
    l.text(0, 5, "Inner");
    ASSERT_EQ(end(child, l), 0);
  }
  // The parent's handle comes back, and the lines drawn on it next continue the same file.
  EXPECT_EQ(rwd_device_close(child), parent);
  {
    TestLine l;
    l.text(0, 5, "After");
    ASSERT_EQ(end(parent, l), 0);
  }
  EXPECT_EQ(rwd_device_close(parent), 0);
  const std::string doc = slurp(file);
  // A child that started a document of its own would write a second head, and one that ended it
  // would cut off the parent's last line.
  EXPECT_EQ(count_of(doc, "<html>"), 1u);
  EXPECT_EQ(count_of(doc, "</body></html>"), 1u);
  const size_t outer = doc.find(">Outer<"), inner = doc.find(">Inner<"), after = doc.find(">After<");
  ASSERT_NE(outer, std::string::npos) << doc;
  ASSERT_NE(inner, std::string::npos) << doc;
  ASSERT_NE(after, std::string::npos) << doc;
  // The positions prove that the child's line went in at the point where it was drawn, between the
  // two of its parent.
  EXPECT_LT(outer, inner);
  EXPECT_LT(inner, after);
}

// Every combination of bold, italic, underline, colour and link, a line
// piece and two pictures (one linked), with and without "nocolor":
// xmllint reads the document, and each text's cell carries exactly the
// style and the link of its case, the colour only with colour on.
TEST_F(HtmlDriverTest, EveryAttributeCombinationPassesXmllint) {
  const std::string lint = tool("xmllint");
  if (lint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  // The address is given in its escaped form, since this is searched for in the finished document.
  const std::string href = "<a href=\"https://example.com/report?a=1&amp;b=2\"";
  size_t linked = 1;  // the linked picture
  // Adds 1 for each linked case on top of the linked picture, which gives the number of links the
  // whole document should have.
  for (const AttributeCase &c : attribute_cases()) linked += c.linked;
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "nocolor");
    const std::string file = out(colour ? "cases.html" : "cases-nocolor.html");
    const rw_handle d = open(std::string(colour ? "" : "nocolor ") + "driver=html overwrite output=" + file);
    ASSERT_NE(d, 0);
    ASSERT_EQ(write_attribute_cases([&](TestLine &l) { return end(d, l); }), 0);
    EXPECT_EQ(rwd_device_close(d), 0);
    const auto r = fw::test::run_program(lint, {"--html", "--noout", file});
    EXPECT_EQ(r.status, 0) << r.output;
    std::string doc = slurp(file);
    std::erase(doc, '\r');
    for (const AttributeCase &c : attribute_cases()) {
      SCOPED_TRACE(c.label);
      const size_t at = doc.find(c.label);
      ASSERT_NE(at, std::string::npos) << doc;
      // The label must occur only once; otherwise the cell found below might belong to another
      // case.
      EXPECT_EQ(doc.find(c.label, at + 1), std::string::npos);
      // Goes back to the last cell start before the label. The piece between the two holds the
      // styles and the link of this text and of no other.
      const size_t cell = doc.rfind("<td", at);
      ASSERT_NE(cell, std::string::npos);
      const std::string before = doc.substr(cell, at - cell);
      auto has = [&before](const std::string &what) { return before.find(what) != std::string::npos; };
      // Each comparison works in both directions: a style must be there when the case asks for it
      // and missing when it does not.
      EXPECT_EQ(has("font-weight:bold"), (c.attributes & kCaseBold) != 0) << before;
      EXPECT_EQ(has("font-style:italic"), (c.attributes & kCaseItalic) != 0) << before;
      EXPECT_EQ(has("text-decoration:underline"), (c.attributes & kCaseUnderline) != 0) << before;
      EXPECT_EQ(has("color:#dc1414"), colour && c.coloured) << before;
      EXPECT_EQ(has(href), c.linked) << before;
    }
    // Counted over the whole document, so a link written outside the cells examined above is
    // noticed too.
    EXPECT_EQ(count_of(doc, href), linked) << doc;
    const std::regex img("<img src=\"([^\"]+\\.jpg)\"");
    size_t images = 0;
    for (auto i = std::sregex_iterator(doc.begin(), doc.end(), img); i != std::sregex_iterator(); ++i, ++images)
      EXPECT_TRUE(std::filesystem::exists(out((*i)[1].str()))) << (*i)[1].str();
    // The pattern finds only .jpg sources, which leaves out the .gif navigation images and counts
    // just the two pictures.
    EXPECT_EQ(images, 2u) << doc;
  }
}

TEST_F(HtmlDriverTest, WithoutAnOutputFileTheOpenFails) {
  // The open is refused for want of a file name, before there is any document to write.
  EXPECT_EQ(open("driver=html"), 0);
  EXPECT_TRUE(shown_with("An output file must be specified when using the HTML driver.")) << shown().size();
}

// An output file that cannot be created fails the open of either driver
// with "Cannot create file for output." and leaves no file behind.
TEST_F(MarkupDriverTest, AnOutputFileThatCannotBeCreatedFailsTheOpen) {
  for (const char *driver : {"xml", "html"}) {
    SCOPED_TRACE(driver);
    // Messages gather over the rounds, so without this the HTML round could pass on the message of
    // the XML round.
    shown().clear();
    // The directory is never created, so creating a file in it must fail even with overwrite
    // given.
    const std::string file = out("missing") + "/report." + driver;
    EXPECT_EQ(open(std::string("driver=") + driver + " overwrite output=" + file), 0);
    EXPECT_TRUE(shown_with("Cannot create file for output.")) << shown().size();
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

#ifndef _WIN32
// A file whose descriptor stops taking bytes under the driver (as a full
// disk would) fails either document at its close, the HTML one while its
// lines are drawn too once it is long: "Error writing file." once with the
// file's name, the run's error level set, and the document removed.
TEST_F(MarkupDriverTest, AStreamThatStopsTakingBytesFailsEitherDocumentWithErrorWritingFile) {
  for (const char *driver : {"xml", "html"})
    for (const int lines : {1, 400}) {
      SCOPED_TRACE(std::string(driver) + ", " + std::to_string(lines) + " lines");
      shown().clear();
      // The error level also outlasts a round. Without the reset, the check for RW_SEV_ERROR could
      // be met by the failure of the round before.
      rw_error_reset();
      const std::string file = out(std::string("failing-") + std::to_string(lines) + "." + driver);
      const rw_handle d = open(std::string("driver=") + driver + " overwrite output=" + file);
      ASSERT_NE(d, 0);
      rw_component *report = rw_component_alloc(RWC_REPORT);
      rw_xml_node root{};
      root.tag = "report";
      report->xml_node = &root;
      rwd_device_send(d, report, RWD_MSG_REPORT_START);
      // The long document loses its file before the first line, so that the failure can come up
      // while drawing. The short one loses it only after its line, which leaves the close as the
      // one place to notice.
      if (lines > 1) {
        ASSERT_EQ(fw::test::fail_writes_to(file), 1);
      }
      // Created at full size, since the objects drawn in the loop point at the elements and they
      // must not move.
      std::vector<rw_xml_node> nodes(static_cast<size_t>(lines));
      bool drawing_failed = false;
      // Stops at the first line that fails. At 40 columns a line, 400 lines make about 16,000
      // characters, enough to force writes before the close.
      for (int i = 0; i < lines && !drawing_failed; ++i) {
        nodes[static_cast<size_t>(i)].tag = "item";
        TestLine l;
        rwd_output_object *o = l.text(0, 40, "a line of the report that fills the stream's buffer");
        o->source = &nodes[static_cast<size_t>(i)];
        drawing_failed = end(d, l) != 0;
      }
      if (lines == 1) {
        EXPECT_FALSE(drawing_failed);
        ASSERT_EQ(fw::test::fail_writes_to(file), 1);
      }
      rwd_device_close(d);
      rw_free(report);
      // Only for HTML is a failure during drawing demanded; for XML either moment is accepted, as
      // long as the close reports it.
      if (lines > 1 && std::string(driver) == "html") {
        EXPECT_TRUE(drawing_failed);
      }
      EXPECT_EQ(rw_error_level(), RW_SEV_ERROR);
      size_t n = 0, named = 0;
      for (const Shown &s : shown()) {
        // Adds 1 for each message that matches. The text and the file name are counted apart, so
        // that a report without the name cannot pass.
        n += s.text.find("Error writing file.") != std::string::npos;
        named += s.text.find(file) != std::string::npos;
      }
      // Exactly one message, even when a line and then the close both meet the same failure.
      EXPECT_EQ(n, 1u);
      EXPECT_EQ(named, 1u);
      EXPECT_FALSE(std::filesystem::exists(file));
    }
}

// A symbolic link as the output file is refused, dangling or not, and the
// file it names is neither created nor changed.
TEST_F(MarkupDriverTest, NeitherDocumentIsWrittenThroughASymbolicLink) {
  // The files of earlier rounds stay in the directory, so each of the twelve rounds gets a target
  // and a link with fresh names.
  int n = 0;
  for (const char *driver : {"xml", "html"})
    for (const bool dangling : {true, false})
      for (const char *option : {"", "overwrite", "append"}) {
        SCOPED_TRACE(std::string(driver) + (dangling ? ", dangling " : ", to a file ") + option);
        shown().clear();
        const std::string target = out("target" + std::to_string(n)), link = out("link" + std::to_string(n));
        ++n;
        if (!dangling) std::ofstream(target) << "precious";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        const rw_handle d = open(std::string("driver=") + driver + " " + option + " output=" + link);
        EXPECT_EQ(d, 0);
        // Only reached when the expectation above has failed. It keeps a wrongly opened device
        // from staying open into the next round.
        if (d) rwd_device_close(d);
        EXPECT_TRUE(shown_with("Cannot create file for output."));
        if (dangling) {
          // Opening for writing through a dangling link would create the file it names, so the
          // missing target shows that the link was not followed.
          EXPECT_FALSE(std::filesystem::exists(target));
        } else {
          // The text must be whole for each of the three options, so the file was neither emptied
          // by an overwrite nor extended by an append.
          EXPECT_EQ(slurp(target), "precious");
        }
        // The drivers on their own (as the viewer's devices open them).
        const rw_handle created = rwd_device_create(driver, link.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
        // This call bypasses the option parsing and its checks, so the refusal has to come from
        // the driver itself.
        EXPECT_EQ(created, 0);
        if (created) rwd_device_close(created);
        if (dangling) {
          EXPECT_FALSE(std::filesystem::exists(target));
        } else {
          EXPECT_EQ(slurp(target), "precious");
        }
      }
}
#endif

}  // namespace
}  // namespace fwreport
