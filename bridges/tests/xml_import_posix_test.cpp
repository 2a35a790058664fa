// The XML import through libxml2: an export read back comes out again byte
// for byte; characters the code set lacks; matches and occurrences;
// entities that name files; broken documents; attributes; the library's
// entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bridges/tests/bridges_fixture.h"
#include "bridges/xml/xml_libxml.h"
#include "bridges/xml/xml_writer.h"
#include "foundation/hooks/messages.h"
#include "foundation/messages.h"
#include "executive/field_arrays.h"
#include "fw_test_paths.h"
#include "screen/object_ids.h"
#include "screen/texts_boxes.h"
#include "screen/xml_utf8_data.h"

namespace {

using fwbridges::ExchangeTest;
using fwbridges::keep_output;
using fwbridges::read_file;
using fwbridges::write_file;

class XmlImport : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    open("xmlorder");
  }
  bool well_formed(const std::string &path) {
    fw::test::RunResult r = fw::test::run_program("/usr/bin/xmllint", {"--noout", path});
    EXPECT_EQ(r.output, "") << path;
    return r.status == 0;
  }
  // Empties every field of the screen and the attributes the export writes.
  void clear_screen() {
    scr_walk(
        exe_current_screen(),
        [](int kind, void *object, void *) {
          if (kind == OBJ_FIELD) { EXPECT_GE(edit_clear_field_array(static_cast<fld_record *>(object), 1), 0); }
          return 0;
        },
        nullptr);
    const int screen = obj_id_get(0, OBJ_SCREEN, exe_current_screen());
    ASSERT_EQ(prop_store_str(0, screen, 0, PR_XML_ATTRIBUTES, 0, ""), 0);
    ASSERT_EQ(sm_prop_set_x_str(sm_prop_id("item"), 2, PR_XML_ATTRIBUTES, ""), 0);
  }
  static std::string doc(const std::string &body) { return "<order>" + body + "</order>"; }
  static int import_error() { return sm_prop_get_int(PR_APPLICATION, PR_XML_IMPORT_ERROR); }
};

TEST_F(XmlImport, ExportClearImportExportIsByteForByte) {
  const std::string first = dir_ / "export.xml", second = dir_ / "roundtrip.xml";
  ASSERT_EQ(sm_xml_export_file(first.c_str()), 0);
  EXPECT_TRUE(well_formed(first));
  clear_screen();
  EXPECT_EQ(value("customer"), "");
  ASSERT_EQ(sm_xml_import_file(first.c_str()), 0);
  EXPECT_EQ(value("customer"), "Caf\xE9");
  EXPECT_EQ(value("item", 10), "i10");
  EXPECT_EQ(value("b", 3), "B3");
  EXPECT_EQ(value("level"), "5");
  // U+FFFD, written for the control character, has no byte in the code set.
  EXPECT_EQ(value("code"), "A B");
  EXPECT_EQ(import_error(), 1);
  ASSERT_EQ(sm_xml_export_file(second.c_str()), 0);
  keep_output(first, "export.xml");
  keep_output(second, "roundtrip.xml");
  EXPECT_TRUE(well_formed(second));
  EXPECT_EQ(read_file(second), read_file(first));
  // The text forms read the same document.
  clear_screen();
  const std::string text = read_file(first);
  EXPECT_EQ(sm_xml_import(text.c_str()), 0);
  EXPECT_STREQ(sm_xml_export(), text.c_str());
}

// Random values and attributes, empty ones among them, in documents of
// one to several buffers: every export is well formed for xmllint, and
// cleared, imported and exported again it gives the same values,
// attributes and bytes.
TEST_F(XmlImport, RandomDocumentsRoundTripAndXmllintReadsThem) {
  std::mt19937 rng(20261218);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Printable ASCII, the markup characters most of all, and every byte of
  // the upper half.
  auto text = [&](int least, int most) {
    std::string t;
    const int n = pick(4) == 0 ? 0 : least + pick(most - least + 1);
    for (int i = 0; i < n; ++i) {
      const int k = pick(8);
      t += k < 2 ? "<>&\"'"[pick(5)] : k < 5 ? static_cast<char>(0x80 + pick(128)) : static_cast<char>(' ' + pick(95));
    }
    return t;
  };
  // One attribute, its quotes and backslashes escaped, within the 252
  // characters the import keeps.
  auto attribute = [&]() {
    std::string escaped;
    for (char c : text(90, 120)) {
      if (escaped.size() > 240) break;
      if (c == '"' || c == '\\') escaped += '\\';
      escaped += c;
    }
    return pick(8) == 0 ? std::string() : "k=\"" + escaped + "\"";
  };
  struct Field {
    std::string name;
    int length, occurrences;
  } const fields[] = {{"customer", 20, 1}, {"note", 20, 1}, {"code", 10, 1}, {"item", 8, 10},
                      {"a", 6, 3},         {"b", 6, 3},     {"phone", 12, 1}, {"level", 4, 1}};
  const int screen = obj_id_get(0, OBJ_SCREEN, exe_current_screen());
  // An attribute with empty content comes back as its name alone.
  auto kept = [](const std::string &a) { return a == "k=\"\"" ? std::string("k") : a; };
  std::vector<std::string> files;
  size_t largest = 0, beyond_one_buffer = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    clear_screen();
    std::map<std::string, std::string> values, attributes;
    for (const Field &f : fields)
      for (int k = 1; k <= f.occurrences; ++k) {
        const std::string key = f.name + std::to_string(k);
        std::string v = text(1, f.length);
        ASSERT_EQ(sm_i_putfield(f.name.c_str(), k, v.c_str()), 0);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        values[key] = v;
        attributes[key] = attribute();
        ASSERT_EQ(sm_prop_set_x_str(sm_prop_id(f.name.c_str()), k, PR_XML_ATTRIBUTES, attributes[key].c_str()), 0);
      }
    const std::string screen_attributes = attribute();
    ASSERT_EQ(prop_store_str(0, screen, 0, PR_XML_ATTRIBUTES, 0, screen_attributes.c_str()), 0);

    const char *exported = sm_xml_export();
    ASSERT_NE(exported, nullptr);
    const std::string first = exported;
    largest = std::max(largest, first.size());
    if (first.size() >= XML_BUFFER_SIZE) ++beyond_one_buffer;
    files.push_back(dir_ / ("random" + std::to_string(round) + ".xml"));
    write_file(files.back(), first);
    clear_screen();
    for (const Field &f : fields)
      for (int k = 1; k <= f.occurrences; ++k) ASSERT_EQ(sm_prop_set_x_str(sm_prop_id(f.name.c_str()), k, PR_XML_ATTRIBUTES, ""), 0);
    ASSERT_EQ(sm_xml_import(first.c_str()), 0) << first;
    for (const Field &f : fields) {
      // Only the occurrences in use were written, with their attributes.
      int written = 0;
      const std::string open = "<" + f.name;
      for (size_t at = first.find(open); at != std::string::npos; at = first.find(open, at + 1))
        if (std::strchr(" />", first[at + open.size()])) ++written;
      for (int k = 1; k <= f.occurrences; ++k) {
        const std::string key = f.name + std::to_string(k);
        EXPECT_EQ(value(f.name.c_str(), k), values[key]) << key;
        EXPECT_EQ(sm_prop_get_x_str(sm_prop_id(f.name.c_str()), k, PR_XML_ATTRIBUTES), k <= written ? kept(attributes[key]) : "")
            << key;
      }
    }
    EXPECT_EQ(sm_prop_get_str(screen, PR_XML_ATTRIBUTES), kept(screen_attributes));
    exported = sm_xml_export();
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported, first);
  }
  // Many documents fill more than one buffer.
  EXPECT_GT(beyond_one_buffer, 30u);
  EXPECT_GT(largest, XML_BUFFER_SIZE + XML_BUFFER_SIZE / 2u);
  std::vector<std::string> args{"--noout"};
  args.insert(args.end(), files.begin(), files.end());
  const fw::test::RunResult r = fw::test::run_program("/usr/bin/xmllint", args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
}

TEST_F(XmlImport, ACharacterOutsideTheCodeSetIsKeptUntilTheFieldIsEdited) {
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_FILL_CHARACTER, '?'), 0);
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_XML_IMPORT_ERROR, 0), 0);
  ASSERT_EQ(sm_xml_import(doc("<customer>\xD0\x96uk\xC3\xA9</customer>").c_str()), 0);
  EXPECT_EQ(value("customer"), "?uk\xE9");
  EXPECT_EQ(import_error(), 1);
  const int customer = sm_prop_id("customer");
  EXPECT_STREQ(sm_prop_get_x_str(customer, 1, PR_UTF8_DATA), "\xD0\x96uk\xC3\xA9");
  EXPECT_NE(std::string(sm_xml_export()).find("<customer>\xD0\x96uk\xC3\xA9</customer>"), std::string::npos);
  // An edit drops the kept text: the export writes the converted value.
  ASSERT_EQ(sm_n_putfield("customer", "Zo\xEB"), 0);
  EXPECT_STREQ(sm_prop_get_x_str(customer, 1, PR_UTF8_DATA), "");
  EXPECT_NE(std::string(sm_xml_export()).find("<customer>Zo\xC3\xAB</customer>"), std::string::npos);
  // The flag stays until the application clears it.
  EXPECT_EQ(import_error(), 1);
}

TEST_F(XmlImport, MatchesBecomeOccurrencesAndNoMatchKeepsTheValue) {
  ASSERT_EQ(sm_xml_import(doc("<item>x</item><item/><item>z</item>").c_str()), 0);
  EXPECT_EQ(sm_n_num_occurs("item"), 3);
  EXPECT_EQ(value("item", 1), "x");
  EXPECT_EQ(value("item", 2), "");
  EXPECT_EQ(value("item", 3), "z");
  EXPECT_EQ(value("item", 4), "");
  EXPECT_EQ(value("customer"), "Caf\xE9");
  // The kept texts end with the last match too: the export writes three.
  const std::string t = sm_xml_export();
  EXPECT_NE(t.find(" <item>x</item>\n <item/> <item>z</item>\n <lines>"), std::string::npos) << t;
  // A document without the screen's element imports nothing.
  EXPECT_EQ(sm_xml_import("<invoice><customer>Bob</customer></invoice>"), 0);
  EXPECT_EQ(value("customer"), "Caf\xE9");
}

TEST_F(XmlImport, EntitiesNamingFilesAreNeverRead) {
  const std::string secret = dir_ / "secret.txt";
  write_file(secret, "TOPSECRET");
  write_file(dir_ / "order.dtd", "<!ATTLIST customer leak CDATA \"TOPSECRET\">\n<!ENTITY e SYSTEM \"secret.txt\">\n");
  const std::string cases[] = {
      "<!DOCTYPE order [<!ENTITY x SYSTEM \"file://" + secret + "\">]><order><customer>a&x;b</customer></order>",
      "<!DOCTYPE order [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><order><customer>ab</customer></order>",
      "<!DOCTYPE order SYSTEM \"file://" + dir_.path() + "/order.dtd\"><order><customer>ab</customer></order>",
  };
  for (const std::string &c : cases) {
    ASSERT_EQ(sm_xml_import(c.c_str()), 0) << c;
    EXPECT_EQ(value("customer"), "ab") << c;
    const std::string t = sm_xml_export();
    EXPECT_EQ(t.find("TOPSECRET"), std::string::npos) << c;
  }
}

TEST_F(XmlImport, ABrokenDocumentChangesNothing) {
  const std::string before = sm_xml_export();
  for (const char *broken : {"<order><customer>Bob</order>", "", "not xml at all", "<order>&undefined;</order>"}) {
    EXPECT_EQ(sm_xml_import(broken), -1) << broken;
    EXPECT_EQ(std::string(sm_xml_export()), before) << broken;
  }
  EXPECT_EQ(sm_xml_import_file((dir_ / "missing.xml").c_str()), -1);
  EXPECT_EQ(sm_xml_import(nullptr), -1);
  // Entities that would grow to a billion characters stay inside the
  // library's limits: the document is refused.
  std::string laughs = "<!DOCTYPE order [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><order><customer>&l9;</customer></order>";
  EXPECT_EQ(sm_xml_import(laughs.c_str()), -1);
  EXPECT_EQ(std::string(sm_xml_export()), before);
}

// An entity used many times stands for far more text than the document
// holds: the import refuses it and changes nothing, while a few uses of a
// short entity still read as their text.
TEST_F(XmlImport, EntitiesStandingForFarMoreThanTheDocumentAreRefused) {
  ASSERT_EQ(sm_xml_import(doc("<customer>x</customer>").c_str()), 0);
  const std::string before = sm_xml_export();
  const std::string big(64 * 1024, 'e');
  const struct {
    const char *what;
    size_t entity, uses;
    bool whole;
  } cases[] = {
      {"a short entity a few times", 5, 4, true},
      {"a 64 KB entity once", big.size(), 1, true},
      {"a 64 KB entity 2,000 times", big.size(), 2000, false},
      {"a 1 KB entity 40,000 times", 1024, 40000, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "<!DOCTYPE order [<!ENTITY e \"" + big.substr(0, c.entity) + "\">]><order><customer>";
    for (size_t k = 0; k < c.uses; ++k) text += "&e;";
    text += "</customer></order>";
    const int rc = sm_xml_import(text.c_str());
    if (c.whole) {
      EXPECT_EQ(rc, 0);
      const std::string got = value("customer");
      EXPECT_FALSE(got.empty());
      EXPECT_EQ(got.find_first_not_of('e'), std::string::npos);
      ASSERT_EQ(sm_xml_import(doc("<customer>x</customer>").c_str()), 0);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(std::string(sm_xml_export()), before);
    }
  }
}

// An element with very many attributes is refused as one whose attributes
// are too long, without reading them all.
TEST_F(XmlImport, AnElementWithManyAttributesIsRefused) {
  std::string attrs;
  for (int i = 0; i < 20000; ++i) attrs += " a" + std::to_string(i) + "=\"v\"";
  EXPECT_EQ(sm_xml_import(doc("<customer" + attrs + ">n</customer>").c_str()), -11);
}

TEST_F(XmlImport, AttributesComeBackAsWritten) {
  const int item = sm_prop_id("item");
  ASSERT_EQ(sm_xml_import(doc("<item a=\"1\" b=\"x y\">p</item><item q='say \"hi\" \\o/'>q</item><item/>").c_str()), 0);
  EXPECT_STREQ(sm_prop_get_x_str(item, 1, PR_XML_ATTRIBUTES), "a=\"1\" b=\"x y\"");
  EXPECT_STREQ(sm_prop_get_x_str(item, 2, PR_XML_ATTRIBUTES), "q=\"say \\\"hi\\\" \\\\o/\"");
  EXPECT_STREQ(sm_prop_get_x_str(item, 3, PR_XML_ATTRIBUTES), "");
  EXPECT_NE(std::string(sm_xml_export()).find("<item q=\"say &quot;hi&quot; \\o/\">q</item>"), std::string::npos);
  // The screen's element gives the screen's attributes.
  ASSERT_EQ(sm_xml_import("<order id=\"9\" empty=\"\"/>"), 0);
  EXPECT_STREQ(sm_prop_get_str(obj_id_get(0, OBJ_SCREEN, exe_current_screen()), PR_XML_ATTRIBUTES), "id=\"9\" empty");
  // More than 252 characters are refused.
  const std::string big = doc("<customer a=\"" + std::string(260, 'v') + "\">n</customer>");
  EXPECT_EQ(sm_xml_import(big.c_str()), -11);
}

TEST_F(XmlImport, APathLongerThanItsBufferIsRefused) {
  // Seventeen boxes one inside the other, each tagged with 250 letters, and a
  // field inside them all: its path would pass 4,096 bytes.
  scr_record *s = fwtest::new_screen(60, 200);
  ASSERT_EQ(ext_edit_set_str(&s->ext, ED_XML_TAG, "deep"), 0);
  const std::string tag(250, 't');
  for (int i = 0; i < 17; ++i) {
    obj_box *b = scr_box_new(s, 1 + i, 1 + i, 58 - i, 198 - i, 7);
    b->bflags = BF_BOX;
    ASSERT_EQ(ext_edit_set_str(&b->ext, ED_XML_TAG, tag.c_str()), 0);
  }
  fld_record *f = fwtest::add_field(s, 30, 90, 8, 1, "inner", WT_TEXT);
  ASSERT_EQ(ext_edit_set_str(&f->ext, ED_XML_TAG, "inner"), 0);
  const int id = obj_id_get(0, OBJ_SCREEN, s);
  const char *text = sm_obj_xml_export(id);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(sm_obj_xml_import(id, text), -1);
  obj_teardown(s);
}

TEST_F(XmlImport, AMissingEntryOfTheLibraryIsReported) {
  // A library without libxml2's entries in its place.
  fw::bridges::exchange_state().xml.library = FW_TEST_SLIB;
  const msg_show_hooks saved = msg_hooks;
  msg_hooks.show = [](const char *text, int error, int) {
    EXPECT_EQ(error, 1);
    fwtest::messages().push_back(text ? text : "");
    return 0;
  };
  sm_msg_set(33069, "Entry %s missing in the library %s");
  fwtest::messages().clear();
  EXPECT_EQ(sm_xml_import("<order/>"), -1);
  EXPECT_EQ(sm_xml_import("<order/>"), -1);  // tried again, and shown again
  msg_hooks = saved;
  sm_msg_set(33069, nullptr);
  ASSERT_EQ(fwtest::messages().size(), 2u);
  EXPECT_EQ(fwtest::messages().back(), std::string("Entry xmlFree missing in the library ") + FW_TEST_SLIB);
  // The real library is found again by the next import.
  fw::bridges::exchange_state().xml.library = nullptr;
  EXPECT_EQ(sm_xml_import(doc("<customer>Bob</customer>").c_str()), 0);
  EXPECT_EQ(value("customer"), "Bob");
}

}  // namespace
