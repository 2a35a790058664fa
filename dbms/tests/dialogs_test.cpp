// The database dialogs: the connection dialog's statement, the connection
// list without a dialog, the option arrays and the menu items they follow.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// Before the fixture: the script layer defines one of its message numbers as a macro.
#include "display/file_box.h"

#include "dbms/db_dialogs.h"
#include "dbms/tests/dbms_fixture.h"
#include "display/display.h"
#include "display/menus.h"
#include "executive/field_props.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/ctrl_strings.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_ids.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "script/registry.h"

namespace fw::dbms::test {
namespace {

// Each option is one bit, shifted by its DBM_COPT_ number. The dialog turns the mask into rows in
// the order DATABASE, PASSWORD, USER, SECURE, which the tests rely on.
constexpr uint32_t kOptions = (1u << DBM_COPT_DATABASE) | (1u << DBM_COPT_PASSWORD) | (1u << DBM_COPT_USER) |
                              (1u << DBM_COPT_SECURE);

// Installs a test engine with connect options and opens the screen library, so the real dialog
// screens can be driven by their fields and buttons. Tests open a dialog, put values into its
// fields, call the OK function or press a button, then look at the connections and at the current
// screen.
class Dialogs : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    dbm_dialogs_reset();
    lib6_register();
    lib8_register();
    lib_ = sm_l_open(FW_DBMS_SCREENS);
    ASSERT_GT(lib_, 0);
    // The handler is set before install() so that the engine's record has its options and limits
    // from the start. The two capability bits let tests hold several connections at once.
    eng.on(DBM_OP_INIT, [](dbm_engine &e) {
      e.max_cursors = 0x7fff;
      e.conn_opt_mask = kOptions;
      e.caps |= DBM_CAP_MULTI_CONNECTION | DBM_CAP_CONCURRENT_CONNECT;
      return 0;
    });
    ASSERT_EQ(eng.install(), 0);
    ASSERT_EQ(dbm_dialogs_init(), 0);  // the dialogs' screen, field and button functions
  }
  // Windows are closed before the library they came from, and the dialog state is reset last,
  // before the base fixture takes down the rest.
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    sm_l_close_all();
    dbm_dialogs_reset();
    DbmsTest::TearDown();
  }
  // The connection dialog with its options filled for the test engine.
  void open_dmconn(const char *connection) {
    // Mode 1 is the connecting mode. A successful OK brings it back to 0, which the tests check
    // through dbm_dialog_mode().
    dialogs().mode = 1;
    ASSERT_EQ(sm_r_window("dmconn", 2, 21), 0);
    sm_n_putfield("eng_slt", eng.name().c_str());
    sm_n_putfield("conn_slt", connection);
    fill_options(eng.record(), "conn_texts", "conn_values", false);
  }
  // conn_texts and conn_values run in parallel, so the row found by an option's name is also the
  // row of its value. PASSWORD, for example, is row 2. The answer is -1 when none of the ten rows
  // has the name.
  static int occurrence_of(const char *option) {
    for (int i = 1; i <= 10; ++i)
      if (value("conn_texts", i) == option) return i;
    return -1;
  }
  TestEngine eng{"dlg"};
  int lib_ = 0;
};

// A file dialog that answers the paths queued, then cancels; it notes the
// pattern and title it was shown.
struct FileDialog {
  std::vector<std::string> answers;
  std::vector<std::string> shown;
};
// The hook below is a plain function without a context argument, so it reaches its queue through
// this static. The static outlives a test, which is why the fixture empties it in SetUp.
FileDialog &file_dialog() {
  static FileDialog d;
  return d;
}
// Other notifications are ignored. The pattern and title are noted before the queue is looked at,
// so a cancelled box counts as shown too.
int answer_file_dialog(int code, int, void *data) {
  if (code != PI_N_FILE_DIALOG) return 0;
  auto *req = static_cast<fbx_gui_request *>(data);
  FileDialog &d = file_dialog();
  d.shown.push_back(std::string(req->pattern) + "|" + req->title);
  // With nothing queued the path is left alone, and the caller treats that as a cancelled box.
  if (d.answers.empty()) return 0;
  *req->path = sm_strdup(d.answers.front().c_str());
  d.answers.erase(d.answers.begin());
  return 0;
}

// With this model name dm_connect() asks for a file instead of opening the option dialog. The name
// is set after Dialogs::SetUp(), once the engine is installed, and the hook is global, so TearDown
// removes it before anything else.
class FileBoxDialogs : public Dialogs {
 protected:
  void SetUp() override {
    file_dialog() = FileDialog{};
    pi_notify_hook = answer_file_dialog;
    Dialogs::SetUp();
    eng.record()->model_name = "trnmodel";
  }
  void TearDown() override {
    pi_notify_hook = nullptr;
    Dialogs::TearDown();
  }
};

TEST_F(FileBoxDialogs, BuiltInEngineConnectsToTheChosenFileWhole) {
  // The first path's connection fails and the box shows again.
  eng.on(DBM_OP_CONNECT, [this](dbm_engine &) { return eng.calls_of(DBM_OP_CONNECT).size() == 1 ? -1 : 0; });
  // The running call is already recorded when the handler counts, so a count of 1 is the first
  // attempt: it fails with -1, and the second succeeds. The second path holds a quote, a backslash
  // and blanks, which must all reach the option unchanged.
  file_dialog().answers = {"/data/first.db", "/data/o'brien \\ db"};
  EXPECT_EQ(dm_connect("dlg", "c5"), 0);
  // One entry for each path tried, both with the engine and connection names in the title.
  EXPECT_EQ(file_dialog().shown, (std::vector<std::string>{"*|dlg  c5", "*|dlg  c5"}));
  dbm_connection *c = dbm_find_connection("c5");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(dbm_conn_option(c, "DATABASE"), "/data/o'brien \\ db");
  EXPECT_EQ(dbm_dialog_mode(), 0);
}

TEST_F(FileBoxDialogs, CancelAndBadNamesConnectNothing) {
  EXPECT_EQ(dm_connect("dlg", "c5"), -1);  // the box cancelled
  // A path is waiting here, so a connection would be made if the name were accepted. The name is
  // refused before the box is shown, which keeps the count of shown boxes at 1.
  file_dialog().answers = {"/data/x.db"};
  EXPECT_EQ(dm_connect("dlg", "c5 for database '/etc'"), -1);
  EXPECT_EQ(file_dialog().shown.size(), 1u);  // only the cancelled box showed
  EXPECT_EQ(dbm_count_connections(), 0);
}

TEST_F(FileBoxDialogs, DatabaseValueBrowsesWithTheEnginesHint) {
  // Indexed by option number. An empty hint allows browsing with the pattern "*", and a null one,
  // as for the options not listed, means there is nothing to browse. The array is static because
  // the engine record keeps a pointer to it.
  static const char *const hints[DBM_COPT_COUNT] = {nullptr, ""};  // DATABASE: any file
  eng.record()->conn_opt_hints = hints;
  open_dmconn("c9");
  const int db = occurrence_of("DATABASE"), user = occurrence_of("USER");
  // The field function is told the row the cursor is on, and dm_browse_dmconn() then works on that
  // row. Calling it directly stands for moving the cursor.
  dm_ff_dmconn(0, nullptr, user, 0);
  file_dialog().answers = {"/never"};
  // The refusal shows no box, so the queued path is still there for DATABASE below.
  EXPECT_EQ(dm_browse_dmconn(""), -1);  // USER has no hint
  dm_ff_dmconn(0, nullptr, db, 0);
  EXPECT_EQ(dm_browse_dmconn(""), 0);
  EXPECT_EQ(value("conn_values", db), "/never");
  EXPECT_EQ(file_dialog().shown, (std::vector<std::string>{"*|DATABASE"}));
  // The only queued path has been used, so this box is cancelled, and the result is an empty
  // string rather than null.
  EXPECT_STREQ(dm_filebox("", "*.db", "Pick", 0), "");  // cancelled
}

// Statements are built as text, so a value must not be able to end its own quotes and a name must
// not bring in further words. A backslash goes before each quote and backslash: it's becomes
// 'it\'s'.
TEST(DialogText, ValuesAreQuotedWholeAndNamesMustBeOneWord) {
  const struct {
    const char *value, *quoted;
  } values[] = {{"sales", "'sales'"}, {"it's", "'it\\'s'"}, {"a\\b", "'a\\\\b'"}, {"", "''"}};
  for (const auto &c : values) EXPECT_EQ(quote_value(c.value), c.quoted) << c.value;
  for (const char *good : {"c1", "dm_trn0_conn", "A$#_9"}) EXPECT_TRUE(is_one_word(good)) << good;
  // The last name is 32 plain letters, so it can only be refused for its length.
  for (const char *bad : {"", "c1 for database 'x'", "c1;", "a'b", "abcdefghijabcdefghijabcdefghijab"})
    EXPECT_FALSE(is_one_word(bad)) << bad;
}

TEST_F(Dialogs, ConnectionDialogCarriesEveryValueWhole) {
  // The third value would end the quoted database and add a USER option if it went into the
  // statement unquoted. The check that USER is null catches that.
  for (const char *database : {"sales", "it's", "x' user 'intruder", "back\\slash"}) {
    SCOPED_TRACE(database);
    eng.clear();
    open_dmconn("c9");
    const int db = occurrence_of("DATABASE");
    ASSERT_GT(db, 0);
    sm_i_putfield("conn_values", db, database);
    ASSERT_EQ(dm_ok_dmconn(""), 0);
    EXPECT_EQ(exe_current_screen(), nullptr);  // the dialog closed
    EXPECT_EQ(dbm_dialog_mode(), 0);
    dbm_connection *c = dbm_find_connection("c9");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(dbm_conn_option(c, "DATABASE"), database);
    EXPECT_EQ(dbm_conn_option(c, "USER"), nullptr);
    // The next round declares c9 again, so this one has to be gone first.
    ASSERT_EQ(dm_dbms("close connection c9"), 0);
  }
}

TEST_F(Dialogs, ConnectionDialogRefusesBadEntries) {
  // An empty engine or connection name answers 32790, while an entry that is filled in but wrong
  // answers -1.
  const struct {
    const char *engine, *connection, *secure;
    int answer;
  } cases[] = {
      {"", "c9", "", 32790},                           // no engine
      {"dlg", "", "", 32790},                          // no connection name
      {"dlg", "c9 for database 'x'", "", -1},          // a name that is not one word
      {"dlg", "c9", "maybe", -1},                      // SECURE neither yes nor no
      {"dlg connection x", "c9", "", -1},              // an engine name that is not one word
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.connection);
    open_dmconn(c.connection);
    // open_dmconn() has already put in the test engine's name, so the row's engine overwrites it
    // here. The options were filled before that and stay listed.
    sm_n_putfield("eng_slt", c.engine);
    sm_i_putfield("conn_values", occurrence_of("SECURE"), c.secure);
    EXPECT_EQ(dm_ok_dmconn(""), c.answer);
    EXPECT_NE(exe_current_screen(), nullptr);  // the dialog stays open
    // The refusal comes before the engine is asked to connect.
    EXPECT_EQ(eng.calls_of(DBM_OP_CONNECT).size(), 0u);
    EXPECT_EQ(dbm_count_connections(), 0);
    // A refused dialog stays open, so it is closed by hand before the next round opens its own.
    sm_close_window();
  }
}

TEST_F(Dialogs, OptionArraysListTheEngineOptionsAndBlankThePassword) {
  open_dmconn("c9");
  EXPECT_EQ(value("conn_texts", 1), "DATABASE");
  EXPECT_EQ(value("conn_texts", 2), "PASSWORD");
  EXPECT_EQ(value("conn_texts", 3), "USER");
  EXPECT_EQ(value("conn_texts", 4), "SECURE");
  EXPECT_EQ(value("conn_texts", 5), "");
  // Of the four option rows only row 2, PASSWORD, may have the blank attribute.
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ((sm_i_finquire("conn_values", i, FD_ATTR) & DA_BLANK) != 0, i == 2) << value("conn_texts", i);
  // Blanked characters show as the substitute "*".
  fld_record *values = fld_by_name("conn_values", exe_current_screen());
  ASSERT_NE(values, nullptr);
  int length = 0;
  const uint8_t *mask = ext_edit_data(&values->ext, ED_MASK_CHAR, &length);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask[0], '*');
}

TEST_F(Dialogs, CloseWithOneConnectionNeedsNoDialog) {
  ASSERT_EQ(dm_dbms("declare c1 connection for database d1"), 0);
  // Argument 2 asks to close a connection. With c1 the only one there is nothing to choose, so it
  // is closed at once without a window.
  ASSERT_EQ(dm_handle_connect(2), 0);
  EXPECT_EQ(dbm_find_connection("c1"), nullptr);
  EXPECT_EQ(exe_current_screen(), nullptr);
}

TEST_F(Dialogs, ConnectionListOpensWithTwoConnections) {
  ASSERT_EQ(dm_dbms("declare c1 connection for database d1"), 0);
  ASSERT_EQ(dm_dbms("declare c2 connection for database d2"), 0);
  // The window is opened directly here and not through dm_handle_connect(), so the test sets the
  // mode and the number of connections itself.
  dialogs().mode = 2;
  dialogs().connections = 2;
  ASSERT_EQ(sm_r_window("dmconold", 2, 21), 0);  // its screen function fills it
  EXPECT_EQ(value("dbi_eng_name"), "dlg");
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_edit_data_keyed(&exe_current_screen()->ext, 36, -1, nullptr)),
               "Close connection");
  EXPECT_EQ(value("disconnection_name"), "c2");  // the current one
  fld_record *list = fld_by_name("disconnection_name", exe_current_screen());
  ASSERT_NE(list, nullptr);
  int length = 0;
  // The list holds one entry for each connection, numbered from 1. The entry is read with a length
  // limit instead of relying on a terminator, and a null for entry 3 shows that the list ends
  // after two.
  const uint8_t *first = ext_edit_data_keyed(&list->ext, 26, 1, &length);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(first), strnlen(reinterpret_cast<const char *>(first), length)), "c1");
  EXPECT_NE(ext_edit_data_keyed(&list->ext, 26, 2, &length), nullptr);
  EXPECT_EQ(ext_edit_data_keyed(&list->ext, 26, 3, &length), nullptr);
  EXPECT_EQ(value("dbi_con_text", 1), "DATABASE");
  EXPECT_EQ(value("dm_con_values", 1), "d2");
  // Putting a value into the field does not refresh the option rows by itself. The call to the
  // field function does, and the database shown changes from d2 to d1.
  sm_n_putfield("disconnection_name", "c1");
  ASSERT_EQ(dm_update_connection_elements(0, nullptr, 1, 0x10), 0);
  EXPECT_EQ(value("dm_con_values", 1), "d1");
}


TEST_F(Dialogs, ConnectionDialogFillsItselfOnOpening) {
  // The dialog opened by this call is closed again and reopened without open_dmconn(), so the
  // values found below can only come from the screen function and what was remembered.
  ASSERT_EQ(dm_connect(eng.name().c_str(), "c7"), 0);  // remembers the engine and the name
  while (exe_current_screen()) sm_close_window();
  ASSERT_EQ(sm_r_window("dmconn", 2, 21), 0);
  EXPECT_EQ(value("eng_slt", 1), eng.name());
  EXPECT_EQ(value("conn_slt", 1), "c7");
  EXPECT_GT(occurrence_of("DATABASE"), 0);
}

// Whether the current window is the named dialog (screens opened from a
// library carry the library's path before the name).
bool showing(const char *dialog) {
  scr_record *s = exe_current_screen();
  if (!s || !s->name) return false;
  const std::string name = s->name;
  // Compares the end of the name only. The length test has to come first: with a name shorter than
  // the dialog's, the start position would wrap around and compare() would throw.
  return name.size() >= std::strlen(dialog) && name.compare(name.size() - std::strlen(dialog), std::string::npos, dialog) == 0;
}

// Runs a push button's control string as the application's executive hook
// would for KEY_JCTL.
void press(const char *button) {
  // The button is reached through the current element, so the cursor must be on it before it is
  // activated. A failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(sm_n_gofield(button), 0);
  scr_record *s = exe_current_screen();
  int key = 0;
  ASSERT_EQ(inp_button_activate(s->cur_elem, 1, &key), INP_RETURN);
  ASSERT_EQ(key, KEY_JCTL);
  // One byte more than the longest property value, for the terminator.
  char ctrl[PROP_OCC_VALUE_MAX + 1] = "";
  ASSERT_GE(prop_occ_get(prop_occ_find(s->cur_elem->field, PR_CONTROL_STRING), 1, ctrl), 0);
  // The control string may close the window, so s must not be used after this. The callers ask for
  // the current screen again.
  exe_run_ctrl_string(ctrl);
}

TEST_F(Dialogs, ConnectionDialogOkButtonConnectsAndCancelCloses) {
  open_dmconn("c8");
  sm_i_putfield("conn_values", occurrence_of("DATABASE"), "stock");
  press("ok_button");
  EXPECT_EQ(exe_current_screen(), nullptr);
  dbm_connection *c = dbm_find_connection("c8");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(dbm_conn_option(c, "DATABASE"), "stock");
  ASSERT_EQ(dm_dbms("close connection c8"), 0);

  open_dmconn("c9");
  press("cancel_button");
  EXPECT_EQ(exe_current_screen(), nullptr);
  EXPECT_EQ(dbm_find_connection("c9"), nullptr);
}

TEST_F(Dialogs, EngineChoiceLeadsToTheConnectionDialog) {
  // This model name leads to the option dialog, unlike the one FileBoxDialogs sets.
  eng.record()->model_name = "dlgmodel";
  // With both names empty the user has to choose an engine first, so dmcheng opens. The call
  // returns 0 although nothing is connected yet.
  ASSERT_EQ(dm_connect("", ""), 0);
  ASSERT_NE(exe_current_screen(), nullptr);
  EXPECT_TRUE(showing("dmcheng"));
  EXPECT_EQ(dbm_dialog_mode(), 1);
  EXPECT_EQ(value("eng_opt"), "dlg");
  EXPECT_EQ(value("conn_slt"), "dm_dlg0_conn");  // the first free generated name
  EXPECT_EQ(value("savedengine"), "dlg");
  EXPECT_EQ(edit_fld_hidden(fld_by_name("savedengine", exe_current_screen()), -1), 1);
  // The engine is neither built-in nor ODBC: OK goes on to the options.
  sm_n_putfield("conn_slt", "c4");
  press("ok_button");
  ASSERT_NE(exe_current_screen(), nullptr);
  EXPECT_TRUE(showing("dmconn"));
  EXPECT_EQ(value("eng_slt"), "dlg");
  EXPECT_EQ(value("conn_slt"), "c4");
  EXPECT_EQ(value("conn_texts", 1), "DATABASE");
  sm_close_window();

  ASSERT_EQ(dm_connect("", ""), 0);
  sm_n_putfield("conn_slt", "");
  // The refusal leaves the dialog and its mode in place, so Cancel still has a window to close and
  // a mode to bring back to 0.
  EXPECT_EQ(dm_ok_dmcheng(""), -1);  // no name: the dialog stays
  EXPECT_TRUE(showing("dmcheng"));
  press("cancel_button");
  EXPECT_EQ(exe_current_screen(), nullptr);
  EXPECT_EQ(dbm_dialog_mode(), 0);
  EXPECT_EQ(dbm_count_connections(), 0);
}

TEST_F(Dialogs, OdbcEnginePromptsWithItsOwnDialog) {
  // Static because the engine record keeps the pointer, and the count set below must match the
  // number of entries.
  static const dbm_keyword options[] = {{"COMPLETION", 0}};
  eng.record()->model_name = "odbmodel";
  eng.record()->conn_opts = options;
  eng.record()->conn_opt_count = 1;
  // The driver's answer to the prompt: made, cancelled, or cannot prompt.
  int prompt = 0;
  // prompt is captured by reference, so each assignment below changes what the next connect
  // answers.
  eng.on(DBM_OP_CONNECT, [&prompt](dbm_engine &) { return prompt; });
  EXPECT_EQ(dm_connect("dlg", "c1"), 0);
  dbm_connection *c = dbm_find_connection("c1");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(dbm_conn_eng_option(c, "COMPLETION"), "prompt");
  EXPECT_EQ(dbm_dialog_mode(), 0);

  // This answer is handed back to the caller as it is, with no connection left behind and no other
  // dialog opened.
  prompt = 53310;
  EXPECT_EQ(dm_connect("dlg", "c2"), 53310);
  EXPECT_EQ(dbm_find_connection("c2"), nullptr);
  EXPECT_EQ(dbm_dialog_mode(), 0);
  // Here the option dialog opens in place of the driver's prompt, with the connection name already
  // filled in. The result is 0 because the dialog is up, not because c3 exists.
  prompt = 53309;
  EXPECT_EQ(dm_connect("dlg", "c3"), 0);
  ASSERT_NE(exe_current_screen(), nullptr);
  EXPECT_TRUE(showing("dmconn"));
  EXPECT_EQ(value("conn_slt"), "c3");
  EXPECT_TRUE(seen().errors.empty());  // no error box while the prompt runs
  EXPECT_EQ(dm_connect("dlg", "c4 for database 'x'"), -1);
}

// Keys for the connection list's loop; each may first move the cursor (the
// key after that goes to the field moved to).
constexpr int kPf1 = 0x6101;  // a key the loop ignores
// The key that the list's browse button gives.
constexpr int kItsel = 301;
// A step with a field and a value fills the field, one with a field alone moves the cursor there,
// and one with a null field only gives its key.
struct Step {
  const char *field;
  int key;
  const char *value = nullptr;  // put into the field instead of moving there
};
std::deque<Step> &steps() {
  static std::deque<Step> s;
  return s;
}
// The field change takes effect before the key is returned, so the loop sees it when it handles
// that key. An empty queue answers KEY_LEAVE, so a test with too few steps ends instead of waiting
// for input.
int play_step() {
  if (steps().empty()) return KEY_LEAVE;
  // Copied, since pop_front() destroys the element that front() refers to.
  const Step step = steps().front();
  steps().pop_front();
  if (step.field && step.value) sm_n_putfield(step.field, step.value);
  else if (step.field) sm_n_gofield(step.field);
  return step.key;
}

// Plays queued steps as keyboard input for the loop of the connection list. Two connections are
// declared because with only one the close request would not open the list. The queue and the key
// filter outlive a test, so SetUp empties the first and TearDown puts back the second.
class ConnectionList : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    steps().clear();
    reg_func_entry row{"play", fw::script::reg_fn(&play_step), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(PLAY_FUNC, &row, &count);
    filter_was_ = sm_keyfilter(1);
    key_tables_init();  // the default routing: EXIT and XMIT return from input
    ASSERT_EQ(dm_dbms("declare c1 connection for database d1"), 0);
    ASSERT_EQ(dm_dbms("declare c2 connection for database d2"), 0);
  }
  void TearDown() override {
    sm_keyfilter(filter_was_);
    Dialogs::TearDown();
  }
  int filter_was_ = 0;
};

TEST_F(ConnectionList, KeysOfTheLoop) {
  // XMIT makes the connection shown current (set default connection).
  steps() = {{"disconnection_name", kPf1, "c1"}, {nullptr, KEY_XMIT}};
  EXPECT_EQ(dm_handle_connect(4), 0);
  EXPECT_EQ(exe_current_screen(), nullptr);
  ASSERT_NE(eng.record()->cur_conn, nullptr);
  EXPECT_STREQ(eng.record()->cur_conn->name, "c1");

  // EXIT and CLWIN leave with nothing closed; other keys do nothing.
  for (int key : {KEY_EXIT, KEY_CLWIN}) {
    // The ignored key comes first to show that the loop goes on after it. Only the second key ends
    // it.
    steps() = {{nullptr, kPf1}, {nullptr, key}};
    EXPECT_EQ(dm_handle_connect(2), -1);
    EXPECT_EQ(dbm_count_connections(), 2);
    EXPECT_EQ(exe_current_screen(), nullptr);
  }

  // The Cancel button leaves too; the OK button closes the connection shown.
  steps() = {{"cancel_button", kPf1}, {nullptr, KEY_NL}};
  EXPECT_EQ(dm_handle_connect(2), -1);
  EXPECT_EQ(dbm_count_connections(), 2);
  // No connection is picked here. The list opens on the current one, which the first part of the
  // test made c1, so OK closes c1 and leaves c2.
  steps() = {{"ok_button", kPf1}, {nullptr, KEY_NL}};
  EXPECT_EQ(dm_handle_connect(2), 0);
  EXPECT_EQ(dbm_find_connection("c1"), nullptr);
  EXPECT_NE(dbm_find_connection("c2"), nullptr);
  EXPECT_EQ(exe_current_screen(), nullptr);
}

TEST_F(ConnectionList, ButtonsGiveTheLoopsKeys) {
  dialogs().mode = 2;
  ASSERT_EQ(sm_r_window("dmconold", 2, 21), 0);
  const struct {
    const char *button;
    int key;
  } buttons[] = {{"ok_button", KEY_XMIT}, {"cancel_button", KEY_EXIT}, {"browse_button", kItsel}};
  // These buttons return the loop's own keys, unlike those of the other dialogs, which return
  // KEY_JCTL and run a control string.
  for (const auto &b : buttons) {
    ASSERT_EQ(sm_n_gofield(b.button), 0) << b.button;
    EXPECT_EQ(exe_current_screen()->cur_elem->field->widget_type, WT_PUSH) << b.button;
    int key = 0;
    ASSERT_EQ(inp_button_activate(exe_current_screen()->cur_elem, 1, &key), INP_RETURN);
    EXPECT_EQ(key, b.key) << b.button;
  }
}

TEST_F(ConnectionList, EndOfInputEndsTheDialog) {
  // No steps are queued, so the first key read is KEY_LEAVE. The dialog closes and both
  // connections stay.
  EXPECT_EQ(dm_handle_connect(2), -1);
  EXPECT_EQ(exe_current_screen(), nullptr);
  EXPECT_EQ(dbm_count_connections(), 2);
  EXPECT_EQ(sm_getkey(), KEY_LEAVE);  // left for the application's own loop
}

// The database items of the system menu and the screen editor's menu.
int g_repository = 0;
// Answers whether a repository is open, from the global that each test row sets. Other codes get
// -1.
int dev_hook(int code) { return code == 29 ? g_repository : -1; }

// Builds the menus under the names the run-time looks for, since it changes existing items by
// name. The development hook is global and is removed in TearDown.
class DbMenus : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
    make("smsysmen", "sm_dbi_menu",
         {"sm_db_connect", "sm_db_disconnect", "sm_db_set_connect", "sm_db_trace_on", "sm_db_trace_off"});
    make("semain", "sm_se_open_menu", {"sm_se_op_db"});
    make("semain", "sm_se_close_menu", {"sm_se_cl_db"});
    make("semain", "sm_se_tools_menu", {"sm_se_import_dbt"});
    eng.record()->model_name = "dlgmodel";
  }
  void TearDown() override {
    dbm_set_dev_hook(nullptr);
    fw::display::menu_reset();
    Dialogs::TearDown();
  }
  static void make(const char *script, const char *menu, std::vector<const char *> items) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, script, menu), 0);
    for (const char *i : items) {
      ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, script, menu, -1, MI_ACTION_BTTN, i), 0);
      // Items start inactive, so one found active later was switched on after this.
      sm_n_mnitem_change(MNL_APPLIC, script, menu, i, MNI_ACTIVE, 0, nullptr);
    }
  }
  static int active(const char *script, const char *menu, const char *item) {
    return sm_n_mnitem_get_int(MNL_APPLIC, script, menu, item, MNI_ACTIVE);
  }
  static std::string import_text() {
    const char *t = sm_n_mnitem_get_str(MNL_APPLIC, "semain", "sm_se_tools_menu", "sm_se_import_dbt", MNI_STAT_TEXT);
    // A std::string cannot be made from a null pointer, so a missing text becomes an empty one.
    return t ? t : "";
  }
};

TEST_F(DbMenus, ItemsFollowTheNumberOfConnections) {
  // Alone, the run-time sets the connect and disconnect items only.
  sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_dbi_menu", "sm_db_set_connect", MNI_ACTIVE, 1, nullptr);
  ASSERT_EQ(dbm_update_db_menus(0), 0);
  EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_connect"), 1);
  EXPECT_EQ(active("semain", "sm_se_open_menu", "sm_se_op_db"), 1);
  EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_disconnect"), 0);
  EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_set_connect"), 1);  // untouched

  dbm_set_dev_hook(dev_hook);
  // disconnect needs one connection, set_connect two, and import both a connection and a
  // repository. text names what is still missing: with one connection and no repository it asks
  // only for the repository.
  const struct {
    int connections, event, repository;
    int disconnect, set_connect, import;
    const char *text;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, "File->Open->Database and File->Open->Repository to activate"},
      {0, 10, 1, 0, 0, 0, "File->Open->Database to activate"},
      {1, 9, 0, 1, 0, 0, "File->Open->Repository to activate"},
      {1, 0, 1, 1, 0, 1, "Import objects from database"},
      {2, 9, 1, 1, 1, 1, "Import objects from database"},
      {2, 0, 0, 1, 1, 0, "File->Open->Repository to activate"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.connections << " connections, event " << c.event);
    // Each round opens its own connections, m1 and m2 at most, and closes them all at its end, so
    // the counts do not add up across rows.
    for (int i = 1; i <= c.connections; ++i) eng.connect(("m" + std::to_string(i)).c_str());
    g_repository = c.repository;
    ASSERT_EQ(dbm_count_connections(), c.connections);
    ASSERT_EQ(dbm_update_db_menus(c.event), 0);
    EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_disconnect"), c.disconnect);
    EXPECT_EQ(active("semain", "sm_se_close_menu", "sm_se_cl_db"), c.disconnect);
    EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_set_connect"), c.set_connect);
    EXPECT_EQ(active("semain", "sm_se_tools_menu", "sm_se_import_dbt"), c.import);
    EXPECT_EQ(import_text(), c.text);
    ASSERT_EQ(dm_dbms("close_all_connections"), 0);
  }
  // The trace items follow the transaction trace.
  for (int on : {1, 0}) {
    // The trace call updates the two items itself, with no call to dbm_update_db_menus(). Exactly
    // one of them is active at a time.
    ASSERT_EQ(sm_tm_trace(on), 0);
    EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_trace_on"), !on);
    EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_trace_off"), on);
  }
  // After closing with two still open the choice of connection stays.
  eng.connect("m1");
  eng.connect("m2");
  sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_dbi_menu", "sm_db_set_connect", MNI_ACTIVE, 0, nullptr);
  // Event 10 with two connections leaves the item as it was, here 0. In the table above, events 9
  // and 0 with two connections turn it on.
  ASSERT_EQ(dbm_update_db_menus(10), 0);
  EXPECT_EQ(active("smsysmen", "sm_dbi_menu", "sm_db_set_connect"), 0);
}

}  // namespace
}  // namespace fw::dbms::test
