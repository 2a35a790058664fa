// The Windows user API under Wine's null display driver: the windows of
// fields, elements, screens and the application, by number and by name and
// through the installed script functions; window snapshots attached to mail
// messages and sent through the Simple MAPI stand-in. Here among the mail
// tests, since the snapshots reach mail through the driver's mail slot.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridges/mail/mail_message.h"
#include "bridges/mail/mail_snapshot.h"
#include "bridges/mail/mail_transport.h"
#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "foundation/os/os.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_user_api.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_updates.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "script/registry.h"
#include "script/value.h"

namespace {

namespace fs = std::filesystem;

// A list "names" of four rows and a single-line field "code".
scr_record *user_screen() {
  scr_record *s = fwtest::new_screen(20, 60);
  fwtest::add_field(s, 1, 1, 12, 4, "names", WT_LIST);
  fwtest::add_field(s, 7, 1, 10, 1, "code", WT_TEXT);
  return s;
}

// The width and height a JPEG file's frame header gives.
bool jpeg_size(const std::string &path, int *width, int *height) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 4 || static_cast<uint8_t>(b[0]) != 0xFF || static_cast<uint8_t>(b[1]) != 0xD8) return false;
  for (size_t i = 2; i + 9 < b.size();) {
    if (static_cast<uint8_t>(b[i]) != 0xFF) return false;
    const auto marker = static_cast<uint8_t>(b[i + 1]);
    const size_t length = static_cast<uint8_t>(b[i + 2]) << 8 | static_cast<uint8_t>(b[i + 3]);
    if (marker == 0xC0) {  // baseline
      *height = static_cast<uint8_t>(b[i + 5]) << 8 | static_cast<uint8_t>(b[i + 6]);
      *width = static_cast<uint8_t>(b[i + 7]) << 8 | static_cast<uint8_t>(b[i + 8]);
      return true;
    }
    i += 2 + length;
  }
  return false;
}

class MwUserApi : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::measuring_driver));
    fwtest::library()["user"] = user_screen;
    ASSERT_TRUE(open_base(true));
    ASSERT_TRUE(open_screen("user"));
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(sm_i_putfield("names", i, ("name " + std::to_string(i)).c_str()), 0);
    pi_sync_flush();
  }
  void TearDown() override {
    if (mail_) mail_term();
    fw::mail::set_mapi_library(nullptr);
    ScreenTest::TearDown();
    fw::os::reset();
  }
  // The field number of element n of a field.
  int number(const char *name, int element) const {
    fld_record *f = fld_by_name(name, screen_);
    return f && element >= 1 && element <= f->n_elems ? f->elems[element - 1].number : -1;
  }
  // A script function installed by the driver, called with these arguments.
  static int call(const char *name, std::vector<vorl_value> args) {
    reg_func_entry *row = reg_lookup(PROTO_FUNC, name);
    if (!row || row->implementation != REG_IMPL_NATIVE) return -12345;
    vorl_value result{};
    if (reg_call_values(row, &result, args.data(), static_cast<int>(args.size())) != 0) return -12346;
    return result.payload.i;
  }
  static vorl_value int_arg(int v) {
    vorl_value a{};
    a.kind = VV_INT;
    a.payload.i = v;
    return a;
  }
  static vorl_value text_arg(const char *t) {
    vorl_value a{};
    a.kind = VV_STRING;
    a.payload.s = const_cast<char *>(t);
    return a;
  }
  int start_mail() {
    mail_ = true;
    EXPECT_EQ(mail_init(), 0);
    mail_snapshot_register();
    return sm_mail_new("memo");
  }
  // The attachments of a message: path, file name and content type.
  static std::vector<mail_field_node> attachments(int id) {
    mail_message *m = nullptr;
    std::vector<mail_field_node> out;
    if (mail_find_message(nullptr, id, &m) < 0) return out;
    for (const mail_field_node &n : *m->nodes)
      if (n.tag == MAIL_TAG_ATTACHMENT) out.push_back(n);
    return out;
  }
  static size_t temp_files() {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(fw::os::temp_dir(), ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  bool mail_ = false;
};

TEST_F(MwUserApi, EveryElementOfAListGivesTheListBoxWindow) {
  HWND list = static_cast<HWND>(sm_mw_widget(number("names", 1)));
  ASSERT_NE(list, nullptr);
  char cls[32] = {};
  GetClassNameA(list, cls, sizeof cls);
  EXPECT_STREQ(cls, "ListBox");
  EXPECT_EQ(sm_mw_widget(number("names", 2)), list);
  EXPECT_EQ(sm_mw_widget(number("names", 4)), list);
  EXPECT_EQ(sm_mwe_widget("names", 0), list) << "element 0 counts as 1";
  EXPECT_EQ(sm_mwe_widget("names", 3), list);
  EXPECT_EQ(sm_mwe_widget("names", 5), nullptr) << "beyond the field's elements";
  EXPECT_EQ(sm_mwn_widget("names"), list);
  EXPECT_EQ(sm_mwn_widget("names[[2]]"), list);
  // A field of one element has a window of its own, the form's parent.
  HWND code = static_cast<HWND>(sm_mw_widget(number("code", 1)));
  ASSERT_NE(code, nullptr);
  EXPECT_NE(code, list);
  EXPECT_EQ(sm_mwn_widget("code"), code);
  EXPECT_EQ(GetParent(code), static_cast<HWND>(sm_mw_drawingarea()));
  EXPECT_EQ(sm_mw_widget(0), nullptr);
  EXPECT_EQ(sm_mw_widget(99), nullptr);
  EXPECT_EQ(sm_mwn_widget("nosuch"), nullptr);
  EXPECT_EQ(sm_mwe_widget("nosuch", 1), nullptr);
  // The installed script functions answer the same windows.
  const int list_id = static_cast<int>(reinterpret_cast<intptr_t>(list));
  EXPECT_EQ(call("sm_mw_widget", {int_arg(number("names", 2))}), list_id);
  EXPECT_EQ(call("sm_mwn_widget", {text_arg("names")}), list_id);
  EXPECT_EQ(call("sm_mwe_widget", {text_arg("names"), int_arg(2)}), list_id);
}

TEST_F(MwUserApi, FrameClientFormAndStartArguments) {
  HWND form = static_cast<HWND>(sm_mw_drawingarea());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(GetParent(form), static_cast<HWND>(mw_globals_get()->mdi_client));
  EXPECT_EQ(sm_mwn_widget("@screen('user')"), form) << "a screen by its name";
  EXPECT_EQ(sm_mwn_widget("@app()"), frame()) << "the application";
  EXPECT_EQ(sm_mw_get_frame_wnd(), frame());
  EXPECT_EQ(sm_mw_get_client_wnd(), mw_globals_get()->mdi_client);
  EXPECT_EQ(sm_mw_get_instance(), GetModuleHandleA(nullptr));
  EXPECT_EQ(sm_mw_get_prev_instance(), nullptr);
  EXPECT_EQ(sm_mw_get_cmd_show(), SW_SHOWNORMAL);
  EXPECT_EQ(call("sm_mw_get_frame_wnd", {}), static_cast<int>(reinterpret_cast<intptr_t>(frame())));
  EXPECT_EQ(call("sm_mw_get_client_wnd", {}),
            static_cast<int>(reinterpret_cast<intptr_t>(mw_globals_get()->mdi_client)));
  EXPECT_EQ(call("sm_mw_get_cmd_show", {}), SW_SHOWNORMAL);
}

TEST_F(MwUserApi, ASnapshotOfTheApplicationIsMailedAsQuorvexApplicationJpg) {
  const int memo = start_mail();
  ASSERT_GT(memo, 0);
  ASSERT_EQ(sm_n_mail_widget("memo", "@app()", "", 80), 1);
  const auto files = attachments(memo);
  ASSERT_EQ(files.size(), 1u);
  const mail_field_node &a = files[0];
  EXPECT_EQ(a.file_name, "QuorvexApplication.jpg");
  EXPECT_EQ(a.tag_text, "image/jpeg");
  EXPECT_EQ(a.delete_flag, 1);
  EXPECT_EQ(fs::path(a.path_name).parent_path(), fs::path(fw::os::temp_dir()));
  RECT r{};
  GetWindowRect(frame(), &r);
  int w = 0, h = 0;
  ASSERT_TRUE(jpeg_size(a.path_name, &w, &h)) << a.path_name;
  EXPECT_EQ(w, r.right - r.left);
  EXPECT_EQ(h, r.bottom - r.top);

  // Sent through the stand-in, which sees the name and the content type;
  // the file goes once sent.
  fw::mail::set_mapi_library(FW_MAPI_DOUBLE);
  ASSERT_EQ(sm_prop_set_str(memo, PR_MAIL_TO, "boss@x.org"), 0);
  ASSERT_EQ(sm_mail_send(memo), 0);
  int error = 0;
  void *lib = rt_library_open(FW_MAPI_DOUBLE, &error);
  ASSERT_NE(lib, nullptr);
  auto log = reinterpret_cast<const char *(*)()>(rt_library_symbol(lib, "mapi_double_log", &error));
  ASSERT_NE(log, nullptr);
  const std::string sent = log();
  rt_library_close(lib);
  EXPECT_NE(sent.find("files=[-1|" + a.path_name + "|QuorvexApplication.jpg|image/jpeg|"), std::string::npos)
      << sent;
  EXPECT_FALSE(fs::exists(a.path_name));
}

TEST_F(MwUserApi, SnapshotsOfWidgetsAndScreensAreNamedAfterThem) {
  const int memo = start_mail();
  ASSERT_GT(memo, 0);
  ASSERT_EQ(sm_mail_widget(memo, "names", "", 50), 1);
  ASSERT_EQ(sm_mail_widget(memo, "@screen('user')", "", 50), 2);
  ASSERT_EQ(call("sm_mail_widget", {int_arg(memo), text_arg("code"), text_arg("Code field.jpg"), int_arg(100)}), 3);
  const auto files = attachments(memo);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].file_name, "names.jpg");
  EXPECT_EQ(files[1].file_name, "user.jpg");
  EXPECT_EQ(files[2].file_name, "Code field.jpg");
  const HWND windows[3] = {static_cast<HWND>(sm_mwn_widget("names")), static_cast<HWND>(sm_mw_drawingarea()),
                           static_cast<HWND>(sm_mwn_widget("code"))};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i].file_name);
    RECT r{};
    GetWindowRect(windows[i], &r);
    int w = 0, h = 0;
    ASSERT_TRUE(jpeg_size(files[i].path_name, &w, &h));
    EXPECT_EQ(w, r.right - r.left);
    EXPECT_EQ(h, r.bottom - r.top);
    EXPECT_EQ(files[i].tag_text, "image/jpeg");
  }
}

TEST_F(MwUserApi, FailuresLeaveNoFileBehind) {
  const int memo = start_mail();
  ASSERT_GT(memo, 0);
  const size_t before = temp_files();
  EXPECT_EQ(sm_mail_widget(memo, "@app()", "", 101), -11);
  EXPECT_EQ(sm_mail_widget(memo, "@app()", "", -1), -11);
  EXPECT_EQ(sm_n_mail_widget("nomessage", "@app()", "", 50), -3);
  EXPECT_EQ(sm_mail_widget(memo + 1000, "@app()", "", 50), -3);
  EXPECT_EQ(sm_mail_widget(memo, "nosuch", "", 50), -4) << "no window";
  EXPECT_EQ(sm_mail_widget(memo, "names[[9]]", "", 50), -4);
  EXPECT_TRUE(attachments(memo).empty());
  EXPECT_EQ(temp_files(), before);
}

}  // namespace
