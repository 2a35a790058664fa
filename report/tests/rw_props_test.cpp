// Report-writer properties: names, component properties with their
// validity, kind, type and read-only answers, widget bindings, the screen
// flag and the application settings.
#include <cstring>
#include <string>

#include "report/engine/components.h"
#include "report/engine/screen_tree.h"
#include "report/engine/rw_props.h"
#include "report/output/output_object.h"
#include "report/tests/report_fixture.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/tests/screen_fixture.h"

namespace {

class RwPropsTest : public fwreport::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    ASSERT_EQ(rw_register_props(), 0);
    screen = fwtest::new_screen("fmt");
  }
  void TearDown() override {
    rw_screen_free_report(screen);
    fwtest::free_screen(screen);
    ReportTest::TearDown();
  }
  // A component of the kind on the screen's tree, and its object id.
  rw_component *add(int kind) {
    rw_component *c = rw_component_alloc(kind);
    EXPECT_NE(c, nullptr);
    c->owner = screen;
    if (!rw_screen_tree(screen)) {
      EXPECT_EQ(rw_screen_store_tree(screen, c), 0);
    } else {
      c->next = rw_screen_tree(screen)->next;
      rw_screen_tree(screen)->next = c;
    }
    return c;
  }
  static int id(void *object, int kind = OBJ_REPORT) { return obj_id_get(PROP_SPACE_API, kind, object); }
  static int get_int(void *object, int property, int kind = OBJ_REPORT) {
    return sm_prop_get_int(id(object, kind), property);
  }
  static std::string get_str(void *object, int property, int kind = OBJ_REPORT) {
    const char *s = sm_prop_get_str(id(object, kind), property);
    return s ? s : "<error " + std::to_string(sm_prop_error()) + ">";
  }
  scr_record *screen = nullptr;
};

TEST_F(RwPropsTest, NamesAreSortedAndMatchedAsWritten) {
  EXPECT_EQ(prop_lookup_name("report_reserve_lines"), -1);
  EXPECT_EQ(prop_lookup_name("report_reserve_lines "), PR_RW_REPORT_RESERVE_LINES);
  EXPECT_EQ(prop_lookup_name("floating_foooter"), PR_RW_FLOATING_FOOTER);
  EXPECT_EQ(prop_lookup_name("floating_footer"), -1);
  for (const char *n : {"area", "function_call", "report_invocation"}) EXPECT_EQ(prop_lookup_name(n), PR_RW_ACTION_STRING) << n;
  for (const char *n : {"sql_statement", "cursor_and_using", "detail_root"}) EXPECT_EQ(prop_lookup_name(n), PR_RW_SQL_STATEMENT) << n;
  EXPECT_EQ(prop_lookup_name("break_on"), PR_RW_GROUP_FIELD);
  // The ids without a name are reached by id.
  rw_component *sub = add(RWC_ACTION);
  ASSERT_EQ(sm_prop_set_int(id(sub), PR_RW_ACTION_TYPE, RWA_SUBREPORT), 0);
  ASSERT_EQ(sm_prop_set_str(id(sub), PR_RW_REPORT_RESERVE_LINES, "5"), 0);
  EXPECT_EQ(get_str(sub, PR_RW_REPORT_RESERVE_LINES), "5");
  rw_component *g = add(RWC_GROUP);
  ASSERT_EQ(sm_prop_set_int(id(g), PR_RW_GROUP_LOCAL_HEADER_ONLY, 1), 0);
  EXPECT_EQ(g->flags, 1u << 7);
}

TEST_F(RwPropsTest, EdgeCasesOfComponents) {
  // Setting detail_type clears the statement.
  rw_component *d = add(RWC_DETAIL);
  ASSERT_EQ(rw_prop_set_int(d, RWP_DETAIL_SUBTYPE, RWD_SUBTYPE_DETAIL), 0);
  ASSERT_EQ(sm_prop_set_str(id(d), PR_RW_SQL_STATEMENT, "select * from t"), 0);
  EXPECT_EQ(get_str(d, PR_RW_SQL_STATEMENT), "select * from t");
  ASSERT_EQ(sm_prop_set_int(id(d), PR_RW_DETAIL_TYPE, RWD_SQL), 0);
  EXPECT_EQ(get_str(d, PR_RW_SQL_STATEMENT), "");
  // detail_bundle of an SQL Detail: not valid to read, yet it can be set.
  EXPECT_EQ(get_int(d, PR_RW_DETAIL_BUNDLE), PR_E_PROP);
  EXPECT_EQ(sm_prop_set_str(id(d), PR_RW_DETAIL_BUNDLE, "b"), 0);
  EXPECT_STREQ(rw_prop_get_str(d, RWP_DETAIL_BUNDLE), "b");
  EXPECT_EQ(get_int(d, PR_RW_USE_DEFAULT_CURSOR), 0);

  // one_detail_footer is bit 8 inverted; group_custom_space needs it at 0.
  rw_component *g = add(RWC_GROUP);
  EXPECT_EQ(get_int(g, PR_RW_ONE_DETAIL_FOOTER), 1);
  EXPECT_EQ(get_int(g, PR_RW_GROUP_CUSTOM_SPACE), PR_E_PROP);
  ASSERT_EQ(sm_prop_set_int(id(g), PR_RW_ONE_DETAIL_FOOTER, 0), 0);
  EXPECT_EQ(g->flags, 1u << 8);
  EXPECT_EQ(get_str(g, PR_RW_GROUP_CUSTOM_SPACE), "");
  ASSERT_EQ(sm_prop_set_int(id(g), PR_RW_ONE_DETAIL_FOOTER, 1), 0);
  EXPECT_EQ(g->flags, 0u);
  EXPECT_EQ(get_int(g, PR_RW_ONE_DETAIL_FOOTER), 1);
  EXPECT_EQ(get_int(g, PR_RW_GROUP_CUSTOM_SPACE), PR_E_PROP);
  // one_per_page on a Group is the Group's bit 0.
  ASSERT_EQ(sm_prop_set_int(id(g), PR_RW_ONE_PER_PAGE, 1), 0);
  EXPECT_EQ(g->flags, 1u);

  // duplex of a new Format reads as the default.
  rw_component *f = add(RWC_FORMAT);
  EXPECT_EQ(get_int(f, PR_RW_DUPLEX), -1);
  ASSERT_EQ(sm_prop_set_int(id(f), PR_RW_DUPLEX, 2), 0);
  EXPECT_EQ(get_int(f, PR_RW_DUPLEX), 2);
}

TEST_F(RwPropsTest, KindTypeAndReadOnlyAnswers) {
  rw_component *f = add(RWC_FORMAT);
  rw_component *d = add(RWC_DETAIL);
  rw_component *a = add(RWC_ACTION);
  // A property of another component kind.
  EXPECT_EQ(get_int(d, PR_RW_LAYOUT_LINES), PR_E_OBJ_TYPE);
  EXPECT_EQ(sm_prop_set_str(id(d), PR_RW_LAYOUT_LINES, "60"), PR_E_OBJ_TYPE);
  // A read meets the validity rules before the kind: a Detail's statement on
  // a Format is not valid there.
  EXPECT_EQ(get_int(f, PR_RW_SQL_STATEMENT), PR_E_PROP);
  EXPECT_EQ(get_int(f, PR_RW_AREA_SHRINK), PR_E_PROP);
  // The store keeps 16 bits: a value outside them is refused, -1 is kept.
  EXPECT_EQ(sm_prop_set_int(id(f), PR_RW_LAYOUT_FIXEDLENGTH, 40000), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_set_int(id(f), PR_RW_LAYOUT_FIXEDLENGTH, -1), 0);
  EXPECT_EQ(get_int(f, PR_RW_LAYOUT_FIXEDLENGTH), -1);
  // widget_type by kind, subtype and action code; never set.
  struct Case {
    rw_component *c;
    int subtype_or_code;
    int want;
  } cases[] = {{d, RWD_SUBTYPE_DETAIL, PV_DETAIL}, {d, RWD_SUBTYPE_INSTANCE, PV_INSTANCE},
               {a, RWA_PRINT, PV_PRINT},           {a, RWA_SUBREPORT, PV_SUBREPORT},
               {a, RWA_END_PAGE, PV_END_PAGE},     {a, RWA_CALL_FUNC, PV_CALL},
               {f, 0, PV_PAGE_FORMAT}};
  for (const Case &c : cases) {
    if (c.c == d) rw_prop_set_int(d, RWP_DETAIL_SUBTYPE, c.subtype_or_code);
    if (c.c == a) rw_prop_set_int(a, RWP_ACTION_TYPE, c.subtype_or_code);
    EXPECT_EQ(get_int(c.c, PR_WIDGET_TYPE), c.want) << c.subtype_or_code;
  }
  EXPECT_EQ(sm_prop_set_int(id(a), PR_WIDGET_TYPE, PV_PRINT), PR_E_NO_SET);
  // Validity follows the action code: End page has no target.
  rw_prop_set_int(a, RWP_ACTION_TYPE, RWA_END_PAGE);
  EXPECT_EQ(get_int(a, PR_RW_ACTION_STRING), PR_E_PROP);
  rw_prop_set_int(a, RWP_ACTION_TYPE, RWA_PRINT);
  EXPECT_EQ(get_str(a, PR_RW_ACTION_STRING), "");
  EXPECT_EQ(get_int(a, PR_RW_REPORT_USE_CALLER_LAYOUT), PR_E_PROP);
  // area_keep_on_page and report_keep_on_page are one bit.
  ASSERT_EQ(sm_prop_set_int(id(a), PR_RW_AREA_KEEP_ON_PAGE, 1), 0);
  EXPECT_EQ(a->flags, 1u << 16);
}

TEST_F(RwPropsTest, NameCommentsXmlAndSingleLineReads) {
  rw_component *r = add(RWC_REPORT);
  rw_component *d = add(RWC_DETAIL);
  ASSERT_EQ(sm_prop_set_str(id(r), PR_NAME, "sales"), 0);
  EXPECT_STREQ(r->name, "sales");
  EXPECT_STREQ(obj_name(r), "sales");
  ASSERT_EQ(sm_prop_set_str(id(r), PR_NAME, ""), 0);
  EXPECT_EQ(r->name, nullptr);
  EXPECT_EQ(obj_name(r), nullptr);
  ASSERT_EQ(sm_prop_set_str(id(r), PR_COMMENTS, "monthly"), 0);
  EXPECT_EQ(get_str(r, PR_COMMENTS), "monthly");
  ASSERT_EQ(sm_prop_set_str(id(r), PR_XML_TAG, "report"), 0);
  EXPECT_EQ(get_str(r, PR_XML_TAG), "report");
  EXPECT_EQ(sm_prop_set_str(id(r), PR_XML_TAG, "1bad"), PR_E_PROP_VAL);
  EXPECT_EQ(get_int(d, PR_XML_TAG), PR_E_PROP);
  // The single-line mode of the registry reads the first line only.
  rw_prop_set_int(d, RWP_DETAIL_SUBTYPE, RWD_SUBTYPE_DETAIL);
  ASSERT_EQ(rw_prop_set_str(d, RWP_DETAIL_STATEMENT, "select a\nfrom t"), 0);
  EXPECT_EQ(get_str(d, PR_RW_SQL_STATEMENT), "select a\nfrom t");
  EXPECT_STREQ(prop_fetch_str(PROP_F_INTERACTIVE, id(d), 0, PR_RW_SQL_STATEMENT, 0), "select a");
  std::string long_line(300, 'x');
  ASSERT_EQ(rw_prop_set_str(d, RWP_DETAIL_STATEMENT, long_line.c_str()), 0);
  EXPECT_EQ(std::strlen(prop_fetch_str(PROP_F_INTERACTIVE, id(d), 0, PR_RW_SQL_STATEMENT, 0)), 255u);
}

TEST_F(RwPropsTest, BindingDefaultsResetsAndLimits) {
  fld_record *f = fwtest::add_field(screen, 1, 1, 10, 1, "amount");
  int fid = id(f, OBJ_FIELD);
  // Without a record: 0, 0, 9999 and empty texts; texts are valid only for
  // the value kinds that use them.
  EXPECT_EQ(sm_prop_get_int(fid, PR_RW_PLACEMENT), 0);
  EXPECT_EQ(sm_prop_get_int(fid, PR_RW_VALUE), PV_RW_NORMAL);
  EXPECT_EQ(sm_prop_get_int(fid, PR_RW_CONTEXT), PV_RW_DEFAULT_CONTEXT);
  EXPECT_EQ(sm_prop_get_str(fid, PR_RW_VALUE_SOURCE), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP);

  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_VALUE, PV_RW_TOTAL), 0);
  ASSERT_EQ(sm_prop_set_str(fid, PR_RW_VALUE_SOURCE, "price"), 0);
  ASSERT_EQ(sm_prop_set_str(fid, PR_RW_INITIALIZE_IN, "g1"), 0);
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_CONTEXT, PV_RW_GROUP_CONTEXT), 0);
  // The record as stored: placement, value kind, context big-endian, then
  // the three texts.
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, 61, &len);
  ASSERT_NE(d, nullptr);
  const uint8_t want[] = {0, 0, 0, 4, 0, 1, 'p', 'r', 'i', 'c', 'e', 0, 'g', '1', 0, 0};
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(d), len),
            std::string(reinterpret_cast<const char *>(want), sizeof want));
  // Total to normal: the source stays until the next set.
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_VALUE, PV_RW_NORMAL), 0);
  EXPECT_EQ(fw::report::binding_of(f).source, "price");
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_PLACEMENT, PV_RW_RIGHT_FLOAT), 0);
  rw_binding b = fw::report::binding_of(f);
  EXPECT_EQ(b.source, "");
  EXPECT_EQ(b.initialize_in, "");
  EXPECT_EQ(b.context, PV_RW_GROUP_CONTEXT);
  EXPECT_EQ(b.placement, PV_RW_RIGHT_FLOAT);
  // Page numbers use no context: reset to 9999 on the next set.
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_VALUE, PV_RW_PAGE_NUMBER), 0);
  EXPECT_EQ(sm_prop_get_int(fid, PR_RW_CONTEXT), PR_E_PROP);
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_PLACEMENT, 0), 0);
  EXPECT_EQ(fw::report::binding_of(f).context, PV_RW_DEFAULT_CONTEXT);
  // A record over 255 bytes is refused and the old one kept.
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_VALUE, PV_RW_COPY), 0);
  EXPECT_EQ(sm_prop_set_str(fid, PR_RW_VALUE_SOURCE, std::string(250, 's').c_str()), PR_E_PROP);
  EXPECT_EQ(fw::report::binding_of(f).value, PV_RW_COPY);
  EXPECT_EQ(fw::report::binding_of(f).source, "");
}

TEST_F(RwPropsTest, PlacementBelongsToReportScreensOnly) {
  fld_record *f = fwtest::add_field(screen, 1, 1, 10, 1, "amount");
  obj_display_text *t = scr_display_text_new(screen, 3, 1, 5, 0, "Total");
  ASSERT_NE(t, nullptr);
  int fid = id(f, OBJ_FIELD), tid = id(t, OBJ_TEXT);
  // On an ordinary screen 338 is the core's placement.
  int core = sm_prop_get_int(fid, PR_PLACEMENT);
  ASSERT_EQ(sm_prop_set_int(fid, PR_RW_PLACEMENT, PV_RW_CENTER_CONTENT), 0);
  EXPECT_EQ(sm_prop_get_int(fid, PR_PLACEMENT), core);
  add(RWC_REPORT);
  EXPECT_EQ(sm_prop_get_int(fid, PR_PLACEMENT), PV_RW_CENTER_CONTENT);
  // Display texts carry placement only.
  ASSERT_EQ(sm_prop_set_int(tid, PR_PLACEMENT, PV_RW_LEFT_FLOAT), 0);
  EXPECT_EQ(fw::report::binding_of(t).placement, PV_RW_LEFT_FLOAT);
  EXPECT_LT(sm_prop_get_int(tid, PR_RW_VALUE), 0);
}

TEST_F(RwPropsTest, ScreenFlagAndApplicationSettings) {
  int sid = id(screen, OBJ_SCREEN);
  EXPECT_EQ(sm_prop_get_int(sid, PR_RW_OLD_QUORVEX_COMPATIBLE), 0);
  ASSERT_EQ(sm_prop_set_int(sid, PR_RW_OLD_QUORVEX_COMPATIBLE, 1), 0);
  EXPECT_TRUE(screen->sflags & 0x800000);
  ASSERT_EQ(sm_prop_set_int(sid, PR_RW_OLD_QUORVEX_COMPATIBLE, 0), 0);
  EXPECT_FALSE(screen->sflags & 0x800000);

  int app = sm_prop_id_app();
  EXPECT_EQ(sm_prop_get_int(app, PR_RW_POLL_FREQUENCY), 10);
  ASSERT_EQ(sm_prop_set_int(app, PR_RW_POLL_FREQUENCY, 3), 0);
  EXPECT_EQ(fw::report::state().drivers.status_interval, 3);
  EXPECT_EQ(sm_prop_get_int(app, PR_RW_MERGE_IS_BROKEN), 0);
  ASSERT_EQ(sm_prop_set_int(app, PR_RW_MERGE_IS_BROKEN, 1), 0);
  EXPECT_EQ(sm_prop_get_int(app, PR_RW_MERGE_IS_BROKEN), 1);
  EXPECT_EQ(sm_prop_get_int(app, PR_RW_VIEW_FULL_PAGE), 0);
}

}  // namespace
