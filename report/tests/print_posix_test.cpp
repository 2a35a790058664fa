// Printing: the printer settings file read and written, the print,
// printer-setup and page-setup screens, the print device with an
// invocation's page setup, printing the viewer's file through a spool
// command, and the Windows print dialog's answers taken back.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/tests/device_support.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "report/engine/invocation.h"
#include "report/output/metafile.h"
#include "report/viewer/print.h"
#include "report/viewer/viewer.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace fwreport {
namespace {

namespace fs = std::filesystem;
using fw::report::PrintState;

// Key code the tests look for in the pushed-back keys when a dialog has asked the viewer to print.
constexpr int kApp2 = 0x6202;

// Hands out the live settings, not a copy. Tests that assign a fresh PrintState{} replace the
// contents in place, so a reference taken earlier then shows the new values.
PrintState &ps() { return fw::report::state().print; }

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// needs the file to exist must check for that separately.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes up to 32 waiting keys off the queue and returns them in the order they would be read.
// Tests also call it for that effect alone, just before an action, so that only the action's own
// keys are compared afterwards.
std::vector<int> keys_pushed() {
  int keys[32];
  const int n = key_unget_take(keys, 32);
  return std::vector<int>(keys, keys + n);
}

// Runs each test with a temporary folder as the current directory, because the settings file is
// looked up there by its bare name. The screens come from the shared library, and the print state
// is global, so tests that load twice reset it themselves.
class PrintTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    ASSERT_FALSE(dir_.path().empty());
    rwd_drivers_init();
    lib6_register();
    lib8_register();
    ASSERT_GE(sm_l_open_syslib(FW_SHARE_DIR "/zuvrw5.lib"), 0);
    fw::display::menu_reset();
    menu_manager_slot = menu_manager;
    fwtest::define_screen("base");
    ASSERT_EQ(sm_r_form("base"), 0);
    // Answers a message box at once, so no test waits for a user.
    fw::report::state().ui.message_box = [](const char *, const char *, int, const char *) { return 6; };
    // Kept so that TearDown can leave the temporary folder before dir_ is destroyed and the folder
    // goes with it.
    cwd_ = fs::current_path();
    fs::current_path(dir_.path());
    rwv_viewer_init();
  }
  void TearDown() override {
    fs::current_path(cwd_);
    // The hook is a global that the Windows dialog test sets; left in place it would answer for
    // the tests that follow.
    pi_notify_hook = nullptr;
    fw::report::reset();
    fw::display::menu_reset();
    while (exe_current_screen()) exe_close_top(1);
    // The libraries are closed after the loop above has closed the screens opened from them.
    sm_l_close_all();
    ReportTest::TearDown();
  }
  std::string path(const std::string &name) const { return dir_ / name; }
  // The settings file in the current directory, owner-only.
  void settings(const std::string &text, mode_t mode = 0600) {
    const std::string file = path("rwviewpr.ini");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the mode is changed.
    std::ofstream(file, std::ios::binary) << text;
    // The mode is set explicitly because the umask would alter that of a new file, and a file
    // already there keeps its old one.
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
  }
  // A one-page metafile shown in the viewer.
  void view_a_page() {
    const std::string file = path("out.rwm");
    rw_handle d = rwd_device_create("rwmetafile", file.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(d, 0);
    rwd_page_setup *setup = &fw::report::device_of(d)->context.page_setup;
    rwd_page_setup_to_twips(setup, 144, 240);
    TestLine l;
    l.text(0, 13, "Invoice  1001");
    rwd_device_end_line(d, &l.line, setup);
    // Closing ends the metafile, so the viewer opens a complete file.
    rwd_device_close(d);
    ASSERT_EQ(rwv_view_file(file.c_str(), 0), 0);
  }
  // A spool command that copies its one argument to "received" and writes
  // the name it got to "argument".
  std::string spool_script() {
    // The copy is made while the command runs, since a temporary spool file is gone once printing
    // returns. printf adds no newline, so the recorded name can be compared exactly with a path.
    const std::string script = path("spool.sh");
    std::ofstream(script) << "#!/bin/sh\ncp \"$1\" '" << path("received") << "'\nprintf %s \"$1\" > '"
                          << path("argument") << "'\n";
    // EXPECT rather than ASSERT, because an ASSERT can stand only in a function that returns
    // nothing.
    EXPECT_EQ(chmod(script.c_str(), 0700), 0);
    return script;
  }
  // Destroyed after TearDown has run, by which time the current directory is elsewhere again.
  fw::test::TempDir dir_{"rwprint"};
  fs::path cwd_;
};

// The cases fix three rules. The first line with a key wins even when it has no value, so "DRIVER"
// before "DRIVER Later" gives an empty driver. An empty driver and "Generic Printer" print as
// text, another name as PostScript. An integer missing from a file reads as 0, while without a
// file the defaults stay: duplex -1 and piping on.
TEST_F(PrintTest, TheDriverAndTheIntegersComeFromTheFile) {
  const struct {
    const char *what, *file;
    bool exists;
    const char *driver, *print_driver;
    int duplex, pipe;
  } cases[] = {
      {"a printer named", "DRIVER Office Laser\n", true, "Office Laser", "postscript", 0, 0},
      {"the generic printer", "DRIVER Generic Printer\nDUPLEX 2\nPIPE_OUTPUT 1\n", true, "Generic Printer", "text", 2, 1},
      {"no driver", "ORIENTATION 1\n", true, "", "text", 0, 0},
      {"a longer key is another key", "DRIVERX Office Laser\nDUPLEXX 3\n", true, "", "text", 0, 0},
      {"the key after its longer twin", "DRIVERX nothing\r\nDRIVER\tOffice Laser\r\n", true, "Office Laser",
       "postscript", 0, 0},
      {"a key without a value", "DRIVER\nDRIVER Later\n", true, "", "text", 0, 0},
      {"not a number", "DUPLEX two\n", true, "", "text", 0, 0},
      {"no file", "", false, "", "text", -1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Without a fresh state the values of the case before would show through where this file has
    // none.
    fw::report::state().print = PrintState{};
    // Removes the file of the case before, which the "no file" case would otherwise read.
    fs::remove(path("rwviewpr.ini"));
    if (c.exists) { ASSERT_NO_FATAL_FAILURE(settings(c.file)); }
    rwv_printer_settings_load();
    EXPECT_EQ(ps().text[fw::report::PT_DRIVER], c.driver);
    EXPECT_EQ(ps().print_driver, c.print_driver);
    EXPECT_EQ(ps().duplex, c.duplex);
    EXPECT_EQ(ps().pipe_output, c.pipe);
    // The path is recorded only when a settings file was read.
    EXPECT_EQ(ps().settings_path.empty(), !c.exists);
  }
  // A missing file and a value that is no number are both accepted without a message.
  EXPECT_TRUE(shown().empty());
}

// A long value is read whole: its rest is no line of its own, even when it
// reads as a key.
TEST_F(PrintTest, ALongValueIsReadWholeAndItsRestNamesNoKey) {
  // Lengths of the whole DRIVER line without its newline, chosen around 512 and 1024 and far
  // beyond, where a reader with a fixed buffer would cut a line in two.
  for (size_t line : {size_t(510), size_t(511), size_t(512), size_t(1023), size_t(5000)}) {
    SCOPED_TRACE(line);
    const std::string tail = "SPOOL_COMMAND touch owned";
    // The 7 is the length of "DRIVER " and the tail has 25 characters, so a line of 510 gets 478
    // letters before the tail. The tail ends the line and would be taken as a key if the line were
    // split just before it.
    const std::string value = std::string(line - 7 - tail.size(), 'a') + tail;
    fw::report::state().print = PrintState{};
    ASSERT_NO_FATAL_FAILURE(settings("DRIVER " + value + "\nDUPLEX 2\n"));
    rwv_printer_settings_load();
    EXPECT_EQ(ps().text[fw::report::PT_DRIVER], value);
    EXPECT_EQ(ps().text[fw::report::PT_SPOOL_COMMAND], "");
    // The line after the long one is still read as a line of its own.
    EXPECT_EQ(ps().duplex, 2);
  }
}

// A value holding a line break is written up to it: it cannot add a key.
TEST_F(PrintTest, AValueWithALineBreakAddsNoKeyWhenSaved) {
  const char *breaks[] = {"\n", "\r\n", "\r"};
  for (const char *b : breaks) {
    // Traces the code of the first character: 10 for the newline, 13 for both breaks that begin
    // with a carriage return.
    SCOPED_TRACE(static_cast<int>(b[0]));
    fw::report::state().print = PrintState{};
    // Loading a file with the flag set turns saving on; without it the save below would write
    // nothing.
    ASSERT_NO_FATAL_FAILURE(settings("SAVE_SETTINGS_ON_EXIT 1\n"));
    rwv_printer_settings_load();
    ps().text[fw::report::PT_DRIVER] = std::string("Office") + b + "SPOOL_COMMAND touch owned";
    ps().text[fw::report::PT_PAPER_SIZE] = std::string("A4") + b + "DEVICEFILE /tmp/x";
    rwv_printer_settings_save();
    // Starting from nothing, the values checked below can come only from the saved file.
    fw::report::state().print = PrintState{};
    rwv_printer_settings_load();
    EXPECT_EQ(ps().text[fw::report::PT_DRIVER], "Office");
    EXPECT_EQ(ps().text[fw::report::PT_PAPER_SIZE], "A4");
    EXPECT_EQ(ps().text[fw::report::PT_SPOOL_COMMAND], "");
    EXPECT_EQ(ps().text[fw::report::PT_DEVICEFILE], "");
    EXPECT_EQ(ps().save_on_exit, 1);
  }
}

TEST_F(PrintTest, ACustomPaperAndTheMarginsMakeThePageSetup) {
  ASSERT_NO_FATAL_FAILURE(settings(
      "PAPER_SIZE Custom\nCUSTOM_PAPER_SIZE 21 x 29.7 mm\nLEFTMARGIN 1 in\nTOPMARGIN 12 mm\nORIENTATION 1\nDUPLEX 3\n"));
  rwv_printer_settings_load();
  const rwd_page_setup &s = ps().default_setup;
  // Lengths are held in thousandths of their own unit: 21 mm is 21000, 29.7 mm is 29700, and 1 in
  // below is 1000.
  EXPECT_EQ(s.width, 21000);
  EXPECT_EQ(s.height, 29700);
  // Each length carries its own unit, so one setup can mix a width in millimetres with a left
  // margin in inches.
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_WIDTH), RWD_UNIT_MM);
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_HEIGHT), RWD_UNIT_MM);
  EXPECT_EQ(s.left, 1000);
  EXPECT_EQ(rwd_page_setup_unit(&s, RWD_LEN_LEFT), RWD_UNIT_INCHES);
  EXPECT_EQ(s.top, 12000);
  // A margin the file does not give stays at -1, which sets it apart from a margin of 0.
  EXPECT_EQ(s.right, -1);
  EXPECT_EQ(s.orientation, 1);
  EXPECT_EQ(s.duplex, 3);

  // A paper name that is no size keeps US letter.
  fw::report::state().print = PrintState{};
  ASSERT_NO_FATAL_FAILURE(settings("PAPER_SIZE Custom\nCUSTOM_PAPER_SIZE Letter Small\n"));
  rwv_printer_settings_load();
  // These are twips, 1440 to the inch: 8.5 x 1440 = 12240 and 11 x 1440 = 15840.
  EXPECT_EQ(ps().default_setup.width, 12240);
  EXPECT_EQ(ps().default_setup.height, 15840);
}

TEST_F(PrintTest, AFileOthersCanWriteIsIgnoredWithAMessage) {
  // Mode 0622 lets the group and others write, and that alone makes the loader refuse the whole
  // file.
  ASSERT_NO_FATAL_FAILURE(settings("DRIVER Office Laser\nSPOOL_COMMAND /bin/rm -rf x\nPIPE_OUTPUT 0\n", 0622));
  rwv_printer_settings_load();
  EXPECT_TRUE(ps().text[fw::report::PT_SPOOL_COMMAND].empty());
  EXPECT_TRUE(ps().text[fw::report::PT_DRIVER].empty());
  // The default stays although the file says 0: no part of a refused file is applied.
  EXPECT_EQ(ps().pipe_output, 1);
  EXPECT_TRUE(ps().settings_path.empty());
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(shown()[0].text.find(path("rwviewpr.ini")), std::string::npos) << shown()[0].text;
}

TEST_F(PrintTest, SavingWritesTheKeysInOrderAsANewOwnerOnlyFile) {
  ASSERT_NO_FATAL_FAILURE(settings("SAVE_SETTINGS_ON_EXIT 1\nDRIVER Old\n", 0600));
  rwv_printer_settings_load();
  PrintState &p = ps();
  p.text[fw::report::PT_DRIVER] = "Office Laser";
  p.text[fw::report::PT_SPOOL_COMMAND] = "lp -d office";
  p.text[fw::report::PT_BOTTOMMARGIN] = "2 cm";
  p.text[fw::report::PT_PAPER_SIZE] = "8.5 x 11 in";
  p.orientation = 1;
  rwv_printer_settings_save();
  // The order is the writer's own, not that of the file read, where the save flag came first.
  // Empty texts are left out, while the integers are written even when 0.
  EXPECT_EQ(read_file(path("rwviewpr.ini")),
            "DRIVER Office Laser\nSPOOL_COMMAND lp -d office\nPAPER_SIZE 8.5 x 11 in\nBOTTOMMARGIN 2 cm\n"
            "ORIENTATION 1\nDUPLEX 0\nPIPE_OUTPUT 0\nSAVE_SETTINGS_ON_EXIT 1\n");
  struct stat st {};
  ASSERT_EQ(stat(path("rwviewpr.ini").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the file is left beside it, and it reads back as written.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator{}), 1);
  fw::report::state().print = PrintState{};
  rwv_printer_settings_load();
  EXPECT_EQ(ps().text[fw::report::PT_SPOOL_COMMAND], "lp -d office");
  EXPECT_EQ(ps().orientation, 1);
  EXPECT_TRUE(shown().empty());
}

// With the box cleared, a save writes the stored values back and changes the flag alone: DUPLEX
// stays 2, not 3, and the driver changed in memory is dropped. ORIENTATION and PIPE_OUTPUT turn up
// as 0 because the stored file lacked them.
TEST_F(PrintTest, ClearingSaveOnExitKeepsTheStoredSettingsAndRecordsZero) {
  const std::string stored = "DRIVER Office Laser\nTOPMARGIN 1 in\nDUPLEX 2\nSAVE_SETTINGS_ON_EXIT 1\n";
  ASSERT_NO_FATAL_FAILURE(settings(stored));
  rwv_printer_settings_load();
  // Changed during the run, the box cleared.
  ps().text[fw::report::PT_DRIVER] = "Another";
  ps().duplex = 3;
  ps().save_on_exit = 0;
  rwv_printer_settings_save();
  EXPECT_EQ(read_file(path("rwviewpr.ini")),
            "DRIVER Office Laser\nTOPMARGIN 1 in\nORIENTATION 0\nDUPLEX 2\nPIPE_OUTPUT 0\nSAVE_SETTINGS_ON_EXIT 0\n");

  // Without the box set in the file, nothing is written at all.
  const std::string before = read_file(path("rwviewpr.ini"));
  // Reads back the 0 just written, so saving is off and the next call must leave the file
  // untouched.
  rwv_printer_settings_load();
  ps().text[fw::report::PT_DRIVER] = "Another";
  rwv_printer_settings_save();
  EXPECT_EQ(read_file(path("rwviewpr.ini")), before);
}

TEST_F(PrintTest, AFileThatCannotBeWrittenIsSaidAndLeftAsItWas) {
  // A directory of that name: the new file cannot take its place.
  ASSERT_TRUE(fs::create_directory(path("rwviewpr.ini")));
  // The state is filled by hand and no file has been loaded, so the path is empty and the message
  // names the file by its bare name.
  ps().save_on_exit = 1;
  ps().text[fw::report::PT_DRIVER] = "Office Laser";
  rwv_printer_settings_save();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Cannot write printer settings file rwviewpr.ini");
  EXPECT_TRUE(fs::is_directory(path("rwviewpr.ini")));
  // The one entry is the directory itself, so the failed save left no partly written file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator{}), 1);

  // A folder that is not there.
  shown().clear();
  // A path already recorded is the one written to, so the message shows it in full.
  ps().settings_path = path("gone/rwviewpr.ini");
  ps().save_on_exit = 1;
  rwv_printer_settings_save();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Cannot write printer settings file " + path("gone/rwviewpr.ini"));
}

TEST_F(PrintTest, ThePrinterSetupScreenHidesPipingAndKeepsWhatOkTakes) {
  ASSERT_NO_FATAL_FAILURE(settings("DRIVER Office Laser\nSPOOL_COMMAND lp\nPIPE_OUTPUT 1\nSAVE_SETTINGS_ON_EXIT 1\n"));
  rwv_printer_settings_load();
  ASSERT_EQ(ps().pipe_output, 1);
  ASSERT_EQ(sm_r_at_cur("rwviewps"), 0);
  // Opening the screen has an effect on the settings: it turns piping off at once, before OK is
  // pressed.
  EXPECT_EQ(ps().pipe_output, 0);
  EXPECT_EQ(sm_prop_get_int(sm_prop_id("usepipe"), PR_HIDDEN), 1);
  EXPECT_EQ(sm_prop_get_int(sm_prop_id("usepipe"), PR_SELECTED), 0);
  EXPECT_EQ(sm_prop_get_int(sm_prop_id("saveonexit"), PR_SELECTED), 1);
  EXPECT_STREQ(sm_n_fptr("driver"), "Office Laser");
  EXPECT_STREQ(sm_n_fptr("spoolcmd"), "lp");
  EXPECT_STREQ(sm_n_fptr("spoolfile"), "");

  sm_n_putfield("driver", "Generic Printer");
  sm_n_putfield("spoolfile", "/var/spool/out.txt");
  sm_n_putfield("spoolcmd", "");
  sm_prop_set_int(sm_prop_id("saveonexit"), PR_SELECTED, 0);
  // Discards keys left over from opening and filling the screen, so the next check sees those of
  // OK alone.
  keys_pushed();
  sm_rw_view_printer_setup_ok();
  // OK does not close the window itself; it pushes the close key for the screen manager to read.
  EXPECT_EQ(keys_pushed(), std::vector<int>{KEY_CLWIN});
  // OK works out the print driver again from the new name, here from PostScript to text.
  EXPECT_EQ(ps().print_driver, "text");
  EXPECT_EQ(ps().text[fw::report::PT_SPOOL_FILE], "/var/spool/out.txt");
  // A field the user emptied clears the stored value instead of keeping the old one.
  EXPECT_TRUE(ps().text[fw::report::PT_SPOOL_COMMAND].empty());
  EXPECT_EQ(ps().save_on_exit, 0);
  EXPECT_EQ(ps().pipe_output, 0);
}

TEST_F(PrintTest, ThePrintScreenShowsTheRangeAndOkPrintsAfterClosing) {
  rwv_printer_settings_load();
  // A range that runs backwards, 3 to 2, to show that the screen raises the last page to the
  // first: both fields read 3.
  ps().from_page = 3;
  ps().to_page = 2;
  ps().range = 1;
  ASSERT_EQ(sm_r_at_cur("rwviewpd"), 0);
  // No file was loaded, so the stored driver is empty, and the screen shows the generic name in
  // its place.
  EXPECT_STREQ(sm_n_fptr("driver"), "Generic Printer");
  EXPECT_STREQ(sm_n_fptr("frompage"), "3");
  EXPECT_STREQ(sm_n_fptr("topage"), "3");
  // The stored range counts from 0 and the screen's items from 1, so range 1 is item 2; choosing
  // item 1 below stores 0.
  EXPECT_EQ(sm_isselected("range", 2), 1);
  EXPECT_EQ(sm_isselected("printtofile", 1), 0);

  sm_n_putfield("driver", "Office Laser");
  sm_n_putfield("frompage", "2");
  sm_n_putfield("topage", "4");
  sm_select("printtofile", 1);
  sm_select("range", 1);
  keys_pushed();
  sm_rw_view_printer_ok();
  // The last key pushed is read first: the dialog closes, then the viewer prints.
  EXPECT_EQ(keys_pushed(), (std::vector<int>{KEY_CLWIN, kApp2}));
  EXPECT_EQ(ps().print_driver, "postscript");
  EXPECT_EQ(ps().from_page, 2);
  EXPECT_EQ(ps().to_page, 4);
  EXPECT_EQ(ps().to_file, 1);
  EXPECT_EQ(ps().range, 0);
}

TEST_F(PrintTest, ThePageSetupScreenRoundTripsTheSettings) {
  ASSERT_NO_FATAL_FAILURE(settings("PAPER_SIZE 8.5 x 14 in\nLEFTMARGIN 1 in\nORIENTATION 1\nDUPLEX 2\n"));
  rwv_printer_settings_load();
  ASSERT_EQ(sm_r_at_cur("rwviewpl"), 0);
  EXPECT_STREQ(sm_n_fptr("paper_sizes"), "8.5 x 14 in");
  // A size given directly as the paper size fills the custom field too.
  EXPECT_STREQ(sm_n_fptr("custom_size"), "8.5 x 14 in");
  EXPECT_STREQ(sm_n_fptr("lm"), "1 in");
  EXPECT_EQ(sm_isselected("GOrient", 2), 1);
  // Duplex 2 shows as item 3. The way back is not a plain subtraction: item 1, chosen below, is
  // stored as -1.
  EXPECT_EQ(sm_isselected("GDuplex", 3), 1);

  sm_n_putfield("paper_sizes", "Custom");
  sm_n_putfield("custom_size", "210 x 297 mm");
  sm_n_putfield("lm", "");
  sm_n_putfield("bm", "0.5 in");
  sm_select("GOrient", 1);
  sm_select("GDuplex", 1);
  keys_pushed();
  EXPECT_EQ(sm_rw_view_page_setup_ok(), 0);
  EXPECT_EQ(keys_pushed(), std::vector<int>{KEY_CLWIN});
  EXPECT_EQ(ps().text[fw::report::PT_PAPER_SIZE], "Custom");
  EXPECT_EQ(ps().text[fw::report::PT_CUSTOM_PAPER_SIZE], "210 x 297 mm");
  EXPECT_TRUE(ps().text[fw::report::PT_LEFTMARGIN].empty());
  EXPECT_EQ(ps().orientation, 0);
  EXPECT_EQ(ps().duplex, -1);
  // OK rebuilds the page setup from the new fields: 210 mm becomes 210000 and 0.5 in becomes 500,
  // both in thousandths.
  EXPECT_EQ(ps().default_setup.width, 210000);
  EXPECT_EQ(ps().default_setup.bottom, 500);
  EXPECT_EQ(ps().default_setup.orientation, 0);
}

// The settings file supplies the base page setup and the invocation's words go over it. The left
// margin is given in both, the right one only in the file, so the two show which source wins and
// which is kept.
TEST_F(PrintTest, TheInvocationsMarginAndLandscapeGoOverTheStoredValues) {
  ASSERT_NO_FATAL_FAILURE(settings("DRIVER Office Laser\nLEFTMARGIN 2 cm\nRIGHTMARGIN 30 mm\nPIPE_OUTPUT 0\n"
                                   "SPOOL_FILE " + path("printed.ps") + "\n"));
  rwv_printer_settings_load();
  int count = 0;
  char **words = nullptr;
  rw_invocation inv{};
  ASSERT_EQ(rw_invocation_split("out.rwm print leftmargin=1in landscape", 0, &count, &words), 0);
  ASSERT_EQ(rw_invocation_parse(count, words, &inv, 0), RW_PARSE_OK);
  const rw_handle d = rwv_open_print_device(RWV_PRINT_PRINT, &inv);
  ASSERT_NE(d, 0);
  rwd_page_setup *s = nullptr;
  rwd_device_attr(d, RWD_A_PAGE_SETUP, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->orientation, SM_RW_LANDSCAPE);
  // The invocation's 1 in, which is 1440 twips, has replaced the stored 2 cm.
  EXPECT_EQ(rwd_value_to_twips(s->left, rwd_page_setup_unit(s, RWD_LEN_LEFT), 144), 1440);
  // 30 / 25.4 x 1440 is 1700.8, and the conversion drops the fraction.
  EXPECT_EQ(rwd_value_to_twips(s->right, rwd_page_setup_unit(s, RWD_LEN_RIGHT), 144), 1700);  // 30 mm
  const char *output = nullptr;
  rwd_device_attr(d, RWD_A_OUTPUT_FILE, &output);
  EXPECT_STREQ(output, path("printed.ps").c_str());
  rwd_device_close(d);
  rw_invocation_free(&inv);
  // The words were allocated by the split and are freed separately from the invocation parsed from
  // them.
  rw_words_free(count, words);
}

TEST_F(PrintTest, PrintingSpoolsATemporaryFileAndRemovesIt) {
  const std::string script = spool_script();
  ASSERT_NO_FATAL_FAILURE(settings("DRIVER Office Laser\nPIPE_OUTPUT 0\nSPOOL_COMMAND " + script + "\n"));
  rwv_printer_settings_load();
  ASSERT_NO_FATAL_FAILURE(view_a_page());
  // Puts a text on the message line so that the last check can tell whether printing restored it.
  sm_d_msg_line("Page 1 of 1", 0);
  sm_rw_view_print();
  const std::string received = read_file(path("received"));
  // Searching backwards from position 0 can match only at the start, so 0 means the text begins
  // with this header.
  EXPECT_EQ(received.rfind("%!PS-Adobe", 0), 0u) << received;
  EXPECT_NE(received.find("Invoice  1001"), std::string::npos) << received;
  const std::string argument = read_file(path("argument"));
  // An empty name would pass the next check by itself, as no such file exists, even if the command
  // had not run.
  ASSERT_FALSE(argument.empty());
  EXPECT_FALSE(fs::exists(argument)) << argument;
  EXPECT_TRUE(ps().output_file.empty());
  EXPECT_EQ(fw::display::mline().message, "Page 1 of 1");
}

TEST_F(PrintTest, ASpoolFileTheUserNamedIsKeptAfterSpooling) {
  const std::string script = spool_script();
  ASSERT_NO_FATAL_FAILURE(settings("DRIVER Office Laser\nPIPE_OUTPUT 0\nSPOOL_COMMAND " + script + "\nSPOOL_FILE " +
                                   path("kept.ps") + "\n"));
  rwv_printer_settings_load();
  ASSERT_NO_FATAL_FAILURE(view_a_page());
  sm_rw_view_print();
  // The command is given the named file itself, not a temporary copy.
  EXPECT_EQ(read_file(path("argument")), path("kept.ps"));
  const std::string kept = read_file(path("kept.ps"));
  EXPECT_EQ(kept.rfind("%!PS-Adobe", 0), 0u);
  EXPECT_EQ(read_file(path("received")), kept);
}

TEST_F(PrintTest, TheSpoolCommandsWordsReachItAsArguments) {
  // A blank and a semicolon in the command are no shell's: the words are
  // the program's arguments, the file the last.
  const std::string script = path("args.sh");
  // Ends each argument with a bar, so the output shows where one argument stops and the next
  // begins.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << path("args") << "'\n";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  ASSERT_NO_FATAL_FAILURE(settings("PIPE_OUTPUT 0\nSPOOL_COMMAND " + script + " -o \"a b;touch " + path("planted") +
                                   "\"\nSPOOL_FILE " + path("out.txt") + "\n"));
  rwv_printer_settings_load();
  ASSERT_NO_FATAL_FAILURE(view_a_page());
  sm_rw_view_print();
  // Three arguments: the option, the quoted word with its blank and semicolon intact, and the
  // printed file.
  EXPECT_EQ(read_file(path("args")), "-o|a b;touch " + path("planted") + "|" + path("out.txt") + "|");
  // A shell would have ended the command at the semicolon and created this file.
  EXPECT_FALSE(fs::exists(path("planted")));
  EXPECT_NE(read_file(path("out.txt")).find("Invoice  1001"), std::string::npos);
}

TEST_F(PrintTest, PrintingToAFileLeftWithoutANameOpensNoDevice) {
  rwv_printer_settings_load();
  ASSERT_NO_FATAL_FAILURE(view_a_page());
  // Counted before printing, to show that the output-file dialog has closed again.
  const int windows = sm_wcount();
  ps().to_file = 1;
  // The output-file dialog closed at once, its name empty.
  sm_ungetkey(KEY_CLWIN);
  sm_rw_view_print();
  EXPECT_EQ(sm_wcount(), windows);
  EXPECT_TRUE(ps().output_file.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator{}), 1);  // out.rwm
}

// A Windows print dialog standing in for the Windows services: it answers
// with the orientation, duplex, paper and pages given here.
struct Answer {
  int flags_out, from, to, orientation, duplex;
  const char *paper;
  int seen_flags = 0, seen_count = 0;
};
// Points to an Answer local to a test, so it is cleared right after the dialog call; while it is
// null the service declines requests.
Answer *g_answer = nullptr;

// Handles the print dialog request alone and returns 0 for others. The request goes both ways: the
// caller fills it in, and the answer is read from the same structure.
int fake_services(int request, int, void *data) {
  if (request != RW_WS_PRINT_DIALOG || !g_answer) return 0;
  auto *r = static_cast<rwd_print_request *>(data);
  // Recorded first, since the flags are overwritten two lines below.
  g_answer->seen_flags = r->flags;
  g_answer->seen_count = r->page_count;
  r->flags = g_answer->flags_out;
  r->from_page = g_answer->from;
  r->to_page = g_answer->to;
  r->orientation = g_answer->orientation;
  r->duplex = g_answer->duplex;
  if (g_answer->paper) {
    // The request owns its paper string, so the old one is freed and the new one allocated with
    // the library's own functions. A null paper in the answer leaves the string as it was.
    rw_free(r->paper);
    r->paper = rw_strndup(g_answer->paper, -1);
  }
  return 1;
}

// Replies to the driver-kind query and gives 0 for other notifications, so printing goes to the
// Windows dialog.
int windows_kind(int op, int, void *) { return op == PI_N_DRV_KIND ? 3 : 0; }

TEST_F(PrintTest, TheWindowsDialogsDuplexOrientationPaperAndPagesAreTakenBack) {
  fw::report::state().drivers.windows_services = fake_services;
  pi_notify_hook = windows_kind;
  ASSERT_EQ(rwv_printing_mode(1), 1);
  ASSERT_NO_FATAL_FAILURE(view_a_page());
  Answer a{RWD_PR_PRINT, 1, 1, 1, PV_RW_DUPLEX_HORIZONTAL, "A4"};
  g_answer = &a;
  keys_pushed();
  sm_rw_view_printer_dialog("print");
  g_answer = nullptr;
  // The request offers printing of all pages to begin with; the answer, lacking that flag, is what
  // turns the range on below.
  EXPECT_EQ(a.seen_flags, RWD_PR_PRINT | RWD_PR_ALL_PAGES);
  EXPECT_EQ(a.seen_count, 1);
  EXPECT_EQ(ps().duplex, PV_RW_DUPLEX_HORIZONTAL);
  // The choice must reach the page setup as well as the setting, as the print device starts from
  // that setup.
  EXPECT_EQ(ps().default_setup.duplex, PV_RW_DUPLEX_HORIZONTAL);
  EXPECT_EQ(ps().orientation, 1);
  // The dialog's paper name goes into the custom size, with the paper size set to "Custom" to
  // point to it.
  EXPECT_EQ(ps().text[fw::report::PT_PAPER_SIZE], "Custom");
  EXPECT_EQ(ps().text[fw::report::PT_CUSTOM_PAPER_SIZE], "A4");
  EXPECT_EQ(ps().range, 1);
  EXPECT_EQ(ps().from_page, 1);
  // The print key alone: no screen of the viewer's own was opened, so there is no window to close.
  EXPECT_EQ(keys_pushed(), std::vector<int>{kApp2});

  // Printer setup keeps the choice and prints nothing.
  Answer setup{RWD_PR_SETUP | RWD_PR_ALL_PAGES, 0, 0, 0, PV_RW_SIMPLEX, nullptr};
  g_answer = &setup;
  sm_rw_view_printer_dialog("setup");
  g_answer = nullptr;
  EXPECT_EQ(ps().duplex, PV_RW_SIMPLEX);
  EXPECT_TRUE(keys_pushed().empty());
}

}  // namespace
}  // namespace fwreport

namespace fwreport {
namespace {

// A report run and a metafile played with `print` go through the printer
// settings: the printed file reaches the spool command; a spool file the
// user named stays, a temporary one goes.
class PrintRunTest : public FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screens());
    rwd_drivers_init();
    const std::string script = path("spool.sh");
    std::ofstream(script) << "#!/bin/sh\ncp \"$1\" '" << path("received") << "'\nprintf %s \"$1\" > '"
                          << path("argument") << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    PrintState &p = ps();
    // The settings are put straight into the state, with no settings file written. Piping is
    // turned off so that the output goes to a file the command can be given.
    p.pipe_output = 0;
    p.text[fw::report::PT_SPOOL_COMMAND] = script;
  }
  std::string path(const std::string &name) const { return dir_ / name; }
  fw::test::TempDir dir_{"rwprintrun"};
};

TEST_F(PrintRunTest, ARunWithPrintKeepsTheSpoolFileAndRemovesATemporaryOne) {
  ps().text[fw::report::PT_SPOOL_FILE] = path("kept.txt");
  // Needed after changing the state by hand: the print driver is a derived value, worked out here
  // from the driver name, and the empty name gives text.
  fw::report::print_driver_choose();
  ASSERT_EQ(ps().print_driver, "text");
  EXPECT_EQ(sm_rw_runreport("run_reports!first print"), 0);
  EXPECT_EQ(read_file(path("argument")), path("kept.txt"));
  EXPECT_NE(read_file(path("kept.txt")).find("Hello"), std::string::npos);
  EXPECT_EQ(read_file(path("received")), read_file(path("kept.txt")));

  // Removes the first run's copy, so that the last check cannot pass on old output.
  fs::remove(path("received"));
  ps().text[fw::report::PT_SPOOL_FILE].clear();
  EXPECT_EQ(sm_rw_runreport("run_reports!first print"), 0);
  const std::string temporary = read_file(path("argument"));
  // If the second run had not reached the command, the old name would still be recorded here.
  EXPECT_NE(temporary, path("kept.txt"));
  EXPECT_FALSE(fs::exists(temporary)) << temporary;
  EXPECT_NE(read_file(path("received")).find("Hello"), std::string::npos);
}

TEST_F(PrintRunTest, AMetafilePlayedWithPrintIsSpooledAsPostScript) {
  const std::string file = path("out.rwm");
  // Names its own output and driver and has no print word, so this run just makes the metafile.
  ASSERT_EQ(sm_rw_runreport(("run_reports!first output=" + file + " driver=rwmetafile").c_str()), 0);
  ps().text[fw::report::PT_DRIVER] = "Office Laser";
  // Without this the print driver chosen earlier would stay in use despite the new name.
  fw::report::print_driver_choose();
  // The page is drawn again from the metafile by the driver chosen now, so what was recorded
  // independently of the printer comes out as PostScript.
  EXPECT_EQ(sm_rw_play_metafile((file + " print").c_str()), 0);
  const std::string received = read_file(path("received"));
  EXPECT_EQ(received.rfind("%!PS-Adobe", 0), 0u) << received;
  EXPECT_NE(received.find("Hello"), std::string::npos);
  EXPECT_FALSE(fs::exists(read_file(path("argument"))));
}

}  // namespace
}  // namespace fwreport
