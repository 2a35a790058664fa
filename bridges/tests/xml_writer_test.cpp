// The XML writer: escaping, conversion to UTF-8, attribute texts, tags that
// close themselves, and the copies between code sets and UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bridges/tests/bridges_fixture.h"
#include "bridges/xml/xml_writer.h"
#include "foundation/memory.h"
#include "foundation/streams/streams.h"
#include "foundation/tests/support/test_support.h"

namespace {

using fwbridges::ExchangeTest;

class XmlWriter : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    ASSERT_EQ(xml_writer_init(&w_), 0);
    w_.stream = cf_open_memory();
    ASSERT_NE(w_.stream, nullptr);
  }
  void TearDown() override {
    cf_close(w_.stream, 0);
    xml_writer_free(&w_);
    ExchangeTest::TearDown();
  }
  // What was written so far.
  std::string text() {
    xml_flush(&w_);
    const long n = cf_size(w_.stream);
    std::string s(size_t(n), '\0');
    cf_seek(w_.stream, 0, 0);
    cf_read(w_.stream, s.data(), static_cast<int>(n));
    return s;
  }
  xml_writer w_;
};

TEST_F(XmlWriter, ValuesAreEscapedAndConverted) {
  struct Case {
    int codeset;
    std::string in, out;
  } cases[] = {
      {2252, "a<b & \"c\" 'd' >", "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;"},
      {2252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      // UTF-8 has no table: well-formed characters pass, any other byte is
      // the replacement character.
      {106, "caf\xE9", "caf\xEF\xBF\xBD"},
      {106, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {106, "<\xC0\xAF>", "&lt;\xEF\xBF\xBD\xEF\xBF\xBD&gt;"},            // overlong "/"
      {106, "\xE0\x80\xAF|\xF0\x80\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {106, "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {106, "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {106, "\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFE
      {106, "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},                 // cut at the end
      {106, "\x80\xBF\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {5, "\xB1\xE8", "\xC4\x85\xC4\x8D"},  // ISO 8859-2
      // Control characters have no form in XML 1.0: U+FFFD stands for them;
      // tab, line feed and carriage return stay, 127 is a character reference.
      {2252, std::string("\x01" "a\tb\nc\rd\x1F\x7F", 10), "\xEF\xBF\xBD" "a\tb\nc\rd\xEF\xBF\xBD&#x7F;"},
      {2252, std::string("x\0y", 3), "x\xEF\xBF\xBDy"},
  };
  for (const Case &c : cases) {
    use_codeset(c.codeset);
    xml_writer w;
    ASSERT_EQ(xml_writer_init(&w), 0);
    w.stream = cf_open_memory();
    xml_write_escaped(&w, c.in.data(), static_cast<int>(c.in.size()));
    xml_flush(&w);
    std::string got(size_t(cf_size(w.stream)), '\0');
    cf_seek(w.stream, 0, 0);
    cf_read(w.stream, got.data(), static_cast<int>(got.size()));
    EXPECT_EQ(got, c.out) << c.codeset << " " << c.in;
    cf_close(w.stream, 0);
    xml_writer_free(&w);
  }
}

// Under the UTF-8 code set whatever bytes a value holds, the document is
// one xmllint reads as UTF-8.
TEST_F(XmlWriter, UnderUtf8AnyBytesGiveADocumentXmllintReads) {
  const std::string lint = fw::test::find_on_path("xmllint");
  if (lint.empty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
  use_codeset(106);
  fw::test::TempDir dir("xmlutf8");
  unsigned seed = 12345;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string value;
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245u + 12345u;
      value += static_cast<char>(seed >> 16);
    }
    xml_writer w;
    ASSERT_EQ(xml_writer_init(&w), 0);
    w.stream = cf_open_memory();
    xml_write_declaration(&w);
    xml_write_converted(&w, "<v>", 3);
    xml_write_escaped(&w, value.data(), static_cast<int>(value.size()));
    xml_write_converted(&w, "</v>", 4);
    xml_flush(&w);
    std::string doc(size_t(cf_size(w.stream)), '\0');
    cf_seek(w.stream, 0, 0);
    cf_read(w.stream, doc.data(), static_cast<int>(doc.size()));
    cf_close(w.stream, 0);
    xml_writer_free(&w);
    const std::string file = dir.path() + "/doc" + std::to_string(round) + ".xml";
    std::ofstream(file, std::ios::binary) << doc;
    const auto r = fw::test::run_program(lint, {"--noout", file});
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

TEST_F(XmlWriter, EmptyElementsCloseThemselvesAndOthersGetEndTags) {
  xml_open_element(&w_, "root", nullptr, 1);
  ++w_.indent;
  xml_open_element(&w_, "empty", nullptr, 0);
  xml_close_element(&w_, "empty", 0);
  xml_open_element(&w_, "full", nullptr, 0);
  xml_write_escaped(&w_, "1", 1);
  xml_close_element(&w_, "full", 0);
  xml_open_element(&w_, "box", nullptr, 1);
  xml_close_element(&w_, "box", 1);
  --w_.indent;
  xml_close_element(&w_, "root", 1);
  xml_close_element(&w_, nullptr, 1);  // no tag: nothing
  EXPECT_EQ(text(), "<root>\n <empty/> <full>1</full>\n <box/>\n</root>\n");
}

TEST_F(XmlWriter, AttributeTextsAreEscapedInsideQuotesOnly) {
  scr_record *s = fwtest::new_screen();
  struct Case {
    const char *attributes, *written;
  } cases[] = {
      {"a=\"x<y\" b=\"1\"", "<t a=\"x&lt;y\" b=\"1\">"},
      {"a=\"say \\\"hi\\\" \\\\ \"", "<t a=\"say &quot;hi&quot; \\ \">"},  // backslashes taken literally
      {"c=<raw> d=\"open", "<t c=<raw> d=\"open\">"},                      // the closing quote supplied
      {"e=\"caf\xE9\\", "<t e=\"caf\xC3\xA9\\\">"},    // a backslash at the very end stays
      {"f=\"x\\\"", "<t f=\"x&quot;\">"},                  // before the last quote it takes it
      {"", "<t>"},
      // A name alone (what the import keeps of an empty attribute) gets an
      // empty value: XML has no attribute without one.
      {"id=\"9\" empty", "<t id=\"9\" empty=\"\">"},
      {"checked a = \"1\" on", "<t checked=\"\" a = \"1\" on=\"\">"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ext_edit_set_str(&s->ext, ED_XML_ATTRIBUTES, *c.attributes ? c.attributes : nullptr), 0);
    xml_writer w;
    ASSERT_EQ(xml_writer_init(&w), 0);
    w.stream = cf_open_memory();
    xml_open_element(&w, "t", s, 0);
    xml_flush(&w);
    std::string got(size_t(cf_size(w.stream)), '\0');
    cf_seek(w.stream, 0, 0);
    cf_read(w.stream, got.data(), static_cast<int>(got.size()));
    EXPECT_EQ(got, c.written) << c.attributes;
    cf_close(w.stream, 0);
    xml_writer_free(&w);
  }
  fwtest::free_screen(s);
}

TEST_F(XmlWriter, AStartTagFlushedOutIsClosedInFull) {
  std::string big(5000, 'x');
  xml_open_element(&w_, "a", nullptr, 0);
  xml_flush(&w_);  // the pending start tag is gone with the buffer
  xml_close_element(&w_, "a", 0);
  xml_write_escaped(&w_, big.data(), static_cast<int>(big.size()));
  EXPECT_EQ(text(), "<a></a>\n" + big);
}

// An empty element whose start tag ends on either side of a buffer flush:
// it closes itself while the whole tag is still buffered, else it gets a
// full end tag; the document stays well formed either way.
TEST_F(XmlWriter, EmptyElementsAtEveryFlushBoundary) {
  const std::string lint = fw::test::find_on_path("xmllint");
  fw::test::TempDir dir("xmlflush");
  const int held = XML_BUFFER_SIZE - 1;  // bytes a full buffer holds before it flushes
  for (int boundary : {held, 2 * held}) {
    for (int gt = boundary - 3; gt <= boundary + 3; ++gt) {
      for (int newline : {0, 1}) {
        SCOPED_TRACE("'>' at " + std::to_string(gt) + (newline ? " with" : " without") + " a line break");
        xml_writer w;
        ASSERT_EQ(xml_writer_init(&w), 0);
        w.stream = cf_open_memory();
        ASSERT_EQ(xml_open_element(&w, "r", nullptr, 1), 0);
        const std::string filler(size_t(gt - 6), 'x');  // "<r>\n" and "<e" come before '>'
        ASSERT_EQ(xml_write_escaped(&w, filler.data(), static_cast<int>(filler.size())), 0);
        ASSERT_EQ(xml_open_element(&w, "e", nullptr, newline), 0);
        ASSERT_EQ(xml_close_element(&w, "e", 0), 0);
        ASSERT_EQ(xml_close_element(&w, "r", 1), 0);
        ASSERT_EQ(xml_flush(&w), 0);
        std::string got(size_t(cf_size(w.stream)), '\0');
        cf_seek(w.stream, 0, 0);
        cf_read(w.stream, got.data(), static_cast<int>(got.size()));
        cf_close(w.stream, 0);
        xml_writer_free(&w);

        const int lt = gt - 2, last = gt + newline;
        const bool buffered = lt / held == last / held;
        const std::string element = buffered ? (newline ? "<e/>\n" : "<e/>") : (newline ? "<e>\n</e>\n" : "<e></e>\n");
        EXPECT_EQ(got, "<r>\n" + filler + element + "</r>\n");
        if (lint.empty()) continue;
        const std::string file = dir.path() + "/doc.xml";
        std::ofstream(file, std::ios::binary) << got;
        const auto r = fw::test::run_program(lint, {"--noout", file});
        EXPECT_EQ(r.status, 0) << r.output;
      }
    }
  }
}

TEST_F(XmlWriter, CopiesBetweenCodeSetsAndUtf8) {
  struct Case {
    int codeset;
    const char *text, *utf8;
  } cases[] = {
      {2252, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {2251, "\xC4\xE0", "\xD0\x94\xD0\xB0"},     // Cyrillic
      {2011, "\x82\xB0", "\xC3\xA9\xE2\x96\x91"},  // code page 437
      {874, "\xA1", "\xE0\xB8\x81"},               // Thai
  };
  for (const Case &c : cases) {
    char *u = codeset_to_utf8_dup(c.text, c.codeset);
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u, c.utf8) << c.codeset;
    sm_ffree(u);
    use_codeset(c.codeset);
    char *back = utf8_to_codeset_dup(c.utf8);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, c.text) << c.codeset;
    sm_ffree(back);
  }
  EXPECT_EQ(codeset_to_utf8_dup("x", 106), nullptr);  // no table
  use_codeset(106);
  char *same = utf8_to_codeset_dup("caf\xC3\xA9");  // a copy, unchanged
  EXPECT_STREQ(same, "caf\xC3\xA9");
  sm_ffree(same);
}

}  // namespace
