// The driver's code that needs no window system: the ini-file choice and
// reader, alias lists, options, key rules, timer periods and text helpers.
#include <gtest/gtest.h>

#include <random>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_frame.h"
#include "pi/pi_ops.h"

namespace {

class MwPlain : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_set_ini_name(nullptr);
    mw_globals_reset();
    fw::mswin::state().windows_dir = dir_.path();
  }
  void TearDown() override {
    cfg_set_ini_name(nullptr);
    mw_globals_reset();
  }
  // Writes an ini file into the test directory and makes it the driver's.
  void use_ini(const std::string &name, const std::string &text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    fw::mswin::set_text(mw_globals_get()->ini_path, (dir_ / name).c_str());
  }
  // mw_choose_ini over a program's arguments.
  static void choose_ini(const std::vector<const char *> &args) {
    std::vector<char *> argv;
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    mw_choose_ini(&argc, argv.data());
  }
  fw::test::TempDir dir_{"mwplain"};
};

TEST_F(MwPlain, ChooseIniTakesTheOptionOutOfTheArguments) {
  std::ofstream(dir_ / "prog.ini") << "[x]\n";
  std::ofstream(dir_ / "other.ini") << "[x]\n";
  struct Case {
    std::vector<const char *> in, out;
    const char *ini, *app;
  } cases[] = {
      // the option last: removed alone, the file named after the program
      {{"C:\\bin\\prog.exe", "-x", "-ini"}, {"C:\\bin\\prog.exe", "-x"}, "prog.ini", "prog"},
      // followed by another option: that one is kept
      {{"prog.exe", "-ini", "-x", "y"}, {"prog.exe", "-x", "y"}, "prog.ini", "prog"},
      // a longer word counts, and takes the next argument as the name
      {{"prog.exe", "a", "-inifile", "other", "b"}, {"prog.exe", "a", "b"}, "other.ini", "other"},
      {{"prog.exe", "/ini", "other.ini"}, {"prog.exe"}, "other.ini", "other"},
      // a name found nowhere: the engine's configured file
      {{"prog.exe", "-ini", "missing"}, {"prog.exe"}, "zuvl5w32.ini", "zuvl5w32"},
      // an absolute name is taken as it stands
      {{"prog.exe", "-ini", "C:\\cfg\\app"}, {"prog.exe"}, "C:\\cfg\\app.ini", "C:\\cfg\\app"},
      {{"noini.exe", "-iniX"}, {"noini.exe"}, "zuvl5w32.ini", "zuvl5w32"},
  };
  for (const Case &c : cases) {
    SetUp();
    std::vector<char *> argv;
    for (const char *a : c.in) argv.push_back(const_cast<char *>(a));
    argv.push_back(const_cast<char *>("sentinel"));
    int argc = static_cast<int>(c.in.size());
    mw_choose_ini(&argc, argv.data());
    SCOPED_TRACE(c.in.back());
    ASSERT_EQ(argc, static_cast<int>(c.out.size()));
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_STREQ(argv[i], c.out[i]);
    if (c.out.size() < c.in.size()) {
      EXPECT_EQ(argv[argc], nullptr);
    }
    EXPECT_STREQ(mw_globals_get()->ini_path, c.ini);
    EXPECT_STREQ(mw_globals_get()->app_name, c.app);
    EXPECT_STREQ(cfg_ini_name(), c.ini);
  }
}

// Not in the Windows directory, the program's ini file is the one shipped
// beside the program; the Windows directory's own comes first.
TEST_F(MwPlain, ChooseIniFindsTheFileShippedBesideTheProgram) {
  fw::test::TempDir bin{"mwbin"};
  std::ofstream(bin / "prog.ini") << "[Stelmaran Options]\nFrameTitle=beside\n";
  std::ofstream(bin / "other.ini") << "[Stelmaran Options]\nFrameTitle=other beside\n";
  struct Case {
    std::vector<const char *> args;
    const char *windows_ini;  // the file also in the Windows directory, or null
    const char *title;
  } cases[] = {
      {{"prog.exe", "main"}, nullptr, "beside"},
      {{"prog.exe", "-ini", "other"}, nullptr, "other beside"},
      {{"prog.exe"}, "prog.ini", "windows"},
  };
  for (const Case &c : cases) {
    SetUp();
    fw::mswin::state().program_dir = bin.path();
    if (c.windows_ini) std::ofstream(dir_ / c.windows_ini) << "[Stelmaran Options]\nFrameTitle=windows\n";
    choose_ini(c.args);
    SCOPED_TRACE(c.args.back());
    if (!c.windows_ini) {
      EXPECT_EQ(std::string(mw_globals_get()->ini_path).rfind(bin.path(), 0), 0u) << mw_globals_get()->ini_path;
    } else {
      // The profile functions find a bare name in the Windows directory.
      EXPECT_STREQ(mw_globals_get()->ini_path, c.windows_ini);
      fw::mswin::set_text(mw_globals_get()->ini_path, (dir_ / c.windows_ini).c_str());
    }
    EXPECT_STREQ(mw_ini_read("Stelmaran Options", "FrameTitle", ""), c.title);
    if (c.windows_ini) std::remove((dir_ / c.windows_ini).c_str());
  }
}

TEST_F(MwPlain, ReaderReturnsLongValuesWhole) {
  const std::string long_value(300, 'v');
  use_ini("long.ini", "[Stelmaran Options]\nFrameTitle=" + long_value + "\nExact=" + std::string(254, 'e') +
                          "\n");
  EXPECT_EQ(mw_ini_read("Stelmaran Options", "FrameTitle", ""), long_value);
  EXPECT_EQ(mw_ini_read("Stelmaran Options", "Exact", ""), std::string(254, 'e'));
  EXPECT_STREQ(mw_ini_read("Stelmaran Options", "Absent", "dflt"), "dflt");
}

TEST_F(MwPlain, AliasListEndsAtAnEmptyValue) {
  use_ini("alias.ini", "[Stelmaran ColorTable]\nsky=0/0/255\ngrass=0/128/0\nnone=\nafter=1/2/3\n"
                       "[Stelmaran FontTable]\n");
  std::vector<std::pair<std::string, std::string>> got;
  void *cursor = nullptr;
  ASSERT_EQ(mw_alias_open(0, &cursor), 0);
  for (;;) {
    pi_alias_pair pair{nullptr, nullptr, cursor};
    if (mw_alias_next(0, &pair) != 0) break;
    got.emplace_back(pair.name, pair.value);
    mw_alias_free(&pair);
    EXPECT_EQ(pair.value, nullptr);
  }
  mw_alias_close(cursor);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"sky", "0/0/255"}, {"grass", "0/128/0"}}));
  // An empty section opens and ends at once; an unknown list does not open.
  ASSERT_EQ(mw_alias_open(1, &cursor), 0);
  pi_alias_pair pair{nullptr, nullptr, cursor};
  EXPECT_EQ(mw_alias_next(1, &pair), -1);
  mw_alias_close(cursor);
  EXPECT_EQ(mw_alias_open(3, &cursor), -1);
}

std::string g_printed;
int capture(const char *text, int line_end) {
  if (text) g_printed += text;
  if (line_end) g_printed += "\n";
  return 0;
}

TEST_F(MwPlain, OptionsBlockAndMissingFileWarning) {
  struct Case {
    const char *ini;
    unsigned flags;
    int threshold;
    const char *help;
  } cases[] = {
      {"[Stelmaran Options]\nStackedWindowType=mdi\nMoveThreshold=abc\n[Stelmaran Help]\nEditorHelpPath=c:\\h\\x\n",
       0x8, 0, "c:/h/x"},
      {"[Stelmaran Options]\nStackedWindowType=Dialog\nHideHiddenWindows=No\nMoveThreshold=25px\n", 0x4, 25, ""},
      {"[Stelmaran Options]\nFrameTitle=x\n", 0xC, 10, ""},
  };
  rt_err_print_hook old = rt_set_err_print_hook(capture);
  for (const Case &c : cases) {
    SetUp();
    use_ini("opt.ini", c.ini);
    g_printed.clear();
    pi_driver_options block{0, -1, nullptr};
    mw_read_options(&block);
    EXPECT_EQ(block.flags, c.flags) << c.ini;
    EXPECT_EQ(block.move_threshold, c.threshold);
    EXPECT_EQ(mw_globals_get()->move_threshold, c.threshold);
    EXPECT_STREQ(block.help_path, c.help);
    EXPECT_EQ(g_printed, "");
  }
  fw::mswin::set_text(mw_globals_get()->ini_path, (dir_ / "absent.ini").c_str());
  pi_driver_options block{};
  mw_read_options(&block);
  rt_set_err_print_hook(old);
  EXPECT_EQ(g_printed, "Problem opening or reading initialization file \"" + dir_ / "absent.ini" + "\"\n");
  EXPECT_EQ(block.flags, 0xCu);  // the defaults
  EXPECT_EQ(block.move_threshold, 10);
}

// The warning for a missing ini file is shown when the file was wanted:
// named on the command line, or present without options; the engine's
// default file, chosen for want of the program's own, may be absent.
TEST_F(MwPlain, MissingIniWarnsOnlyWhenTheFileWasWanted) {
  fw::test::TempDir bin{"mwbin"};
  struct Case {
    std::vector<const char *> args;
    const char *windows_file, *bin_file;  // files without options, or null
    bool warned;
  } cases[] = {
      {{"prog.exe", "main"}, nullptr, nullptr, false},
      {{"prog.exe", "-ini", "missing", "main"}, nullptr, nullptr, true},
      {{"prog.exe", "main"}, "zuvl5w32.ini", nullptr, true},
      {{"prog.exe", "main"}, nullptr, "prog.ini", true},
  };
  rt_err_print_hook old = rt_set_err_print_hook(capture);
  for (const Case &c : cases) {
    SetUp();
    fw::mswin::state().program_dir = bin.path();
    if (c.windows_file) std::ofstream(dir_ / c.windows_file) << "[Other]\nx=1\n";
    if (c.bin_file) std::ofstream(bin / c.bin_file) << "[Other]\nx=1\n";
    choose_ini(c.args);
    g_printed.clear();
    pi_driver_options block{0, -1, nullptr};
    mw_read_options(&block);
    SCOPED_TRACE(std::string(c.args.back()) + (c.windows_file ? " windows" : "") + (c.bin_file ? " bin" : ""));
    const std::string warning = std::string("Problem opening or reading initialization file \"") +
                                mw_globals_get()->ini_path + "\"\n";
    EXPECT_EQ(g_printed, c.warned ? warning : std::string());
    EXPECT_EQ(block.flags, 0xCu);  // the defaults either way
    EXPECT_EQ(block.move_threshold, 10);
    if (c.windows_file) std::remove((dir_ / c.windows_file).c_str());
    if (c.bin_file) std::remove((bin / c.bin_file).c_str());
  }
  rt_set_err_print_hook(old);
}

TEST_F(MwPlain, GeneralOptionsAndPaletteColours) {
  use_ini("gen.ini", "[Stelmaran Options]\nFrameTitle=Orders\n3D=no\nPaletteUse=FULL\nKeepInMDI=true\n"
                     "[Stelmaran PaletteColors]\nred=200/1/2\n");
  EXPECT_EQ(mw_read_general_options(), 1);
  mw_globals *g = mw_globals_get();
  EXPECT_STREQ(g->frame_title, "Orders");
  EXPECT_STREQ(g->app_name, "Orders");
  EXPECT_EQ(g->flags & (MW_F_3D_FORMS | MW_F_3D_CONTROLS | MW_F_KEEP_IN_MDI), unsigned(MW_F_KEEP_IN_MDI));
  char *slots[16] = {};
  mw_palette_colors(16, slots);
  EXPECT_STREQ(slots[1], "0/0/191");
  EXPECT_STREQ(slots[4], "200/1/2");
  EXPECT_STREQ(slots[11], "000/255/255");
  for (char *s : slots) sm_ffree(s);
  use_ini("gen2.ini", "[Stelmaran Options]\nPaletteUse=off\n");
  EXPECT_EQ(mw_read_general_options(), 0);
  char *two[2] = {};
  mw_palette_colors(2, two);
  EXPECT_STREQ(two[1], "0/0/128");
  for (char *s : two) sm_ffree(s);
}

TEST_F(MwPlain, TimerPeriods) {
  struct Case {
    long long total;
    std::vector<int> periods;
  } cases[] = {
      {150000, {60000, 60000, 30000}},
      {120000, {60000, 60000}},
      {60000, {60000}},
      {100, {100}},
      {600000, std::vector<int>(10, 60000)},
  };
  for (const Case &c : cases) {
    long long remainder = -1;
    std::vector<int> got{mw_timer_first_period(c.total, &remainder)};
    for (int next; (next = mw_timer_next_period(&remainder)) != 0;) got.push_back(next);
    EXPECT_EQ(got, c.periods) << c.total;
    EXPECT_EQ(remainder, 0);
  }
}

// An open menu closes once the time-out has passed since the frame last
// passed a message on; a negative time-out never closes it. Tick counts wrap.
TEST_F(MwPlain, MenuTimeOut) {
  struct Case {
    int timeout;
    uint32_t last, now;
    int due;
  } cases[] = {
      {5, 1000, 5999, 0},  {5, 1000, 6000, 1},       {5, 1000, 90000, 1},
      {0, 1000, 1000, 1},  {-1, 0, 0xFFFFFFF0u, 0},  {2, 0xFFFFFC18u, 999, 0},
      {2, 0xFFFFFC18u, 1000, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mw_menu_timeout_due(c.timeout, c.last, c.now), c.due) << c.timeout << " " << c.last << " " << c.now;
}

// The menu loop's idle notice (WM_ENTERIDLE), sent after every message it
// handles, timer ticks included, and the ticks themselves are no activity;
// a key or a menu selection is.
TEST_F(MwPlain, MenuIdleMessagesAreNoActivity) {
  struct Case {
    unsigned message;
    int activity;
  } cases[] = {{0x0121, 0}, {0x0113, 0}, {0x011F, 1}, {0x0100, 1}, {0x0111, 1}, {0x0116, 1}};
  for (const Case &c : cases) EXPECT_EQ(mw_menu_activity(c.message), c.activity) << std::hex << c.message;
}

int measure_10px(void *, const char *, int count, int, int *cx, int *cy) {
  *cx = 10 * count;
  *cy = 16;
  return 1;
}

TEST_F(MwPlain, CharsFittingWidth) {
  mw_text_measure_fn old = mw_text_measure;
  mw_text_measure = measure_10px;
  const char *text = "abcdefgh";
  struct Case {
    int target, fits;
  } cases[] = {{0, 0}, {-3, 0}, {14, 1}, {15, 2}, {16, 2}, {35, 4}, {44, 4}, {80, 8}, {500, 8}};
  for (const Case &c : cases) EXPECT_EQ(mw_chars_fitting_width(nullptr, c.target, text, 8, 0), c.fits) << c.target;
  int size[2] = {-1, -1};
  EXPECT_EQ(mw_text_extent_tabs(nullptr, text, -1, size, 0), 0);
  EXPECT_EQ(mw_text_extent_tabs(nullptr, text, 3, size, 0), 1);
  EXPECT_EQ(size[0], 30);
  EXPECT_EQ(size[1], 16);
  mw_text_measure = old;
}

// Characters of their own widths: the width of a text is the sum of its
// characters' widths, '0' + w being w pixels wide.
int measure_digits(void *, const char *text, int count, int, int *cx, int *cy) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += text[i] - '0';
  *cx = w;
  *cy = 16;
  return 1;
}

// The halving search against the plain rule: the count whose width is nearest
// the target, the larger on a tie or when the smaller is not strictly
// nearer; all of them at or beyond the whole width; none below 1 pixel.
TEST_F(MwPlain, CharsFittingWidthMatchesThePlainRuleOnRandomTexts) {
  mw_text_measure_fn old = mw_text_measure;
  mw_text_measure = measure_digits;
  std::mt19937 rng(1110);
  std::uniform_int_distribution<int> length(0, 40), digit(1, 9);
  for (int run = 0; run < 3000; ++run) {
    std::string text;
    for (int n = length(rng); n > 0; --n) text.push_back(static_cast<char>('0' + digit(rng)));
    std::vector<int> width{0};
    for (char c : text) width.push_back(width.back() + (c - '0'));
    const int count = static_cast<int>(text.size());
    const int target = std::uniform_int_distribution<int>(-2, width.back() + 3)(rng);
    int expect;
    if (target < 1) {
      expect = 0;
    } else if (target >= width.back()) {
      expect = count;
    } else {
      int k = 0;
      while (width[k] < target) ++k;  // the first count as wide as the target
      expect = target - width[k - 1] < width[k] - target ? k - 1 : k;
    }
    ASSERT_EQ(mw_chars_fitting_width(nullptr, target, text.c_str(), count, 0), expect)
        << "run " << run << ": \"" << text << "\" to " << target;
  }
  mw_text_measure = old;
}

TEST_F(MwPlain, LabelTextsAndTrimming) {
  char out[32];
  mw_escape_label_text("a&b", out, 0);
  EXPECT_STREQ(out, "&a&&b");
  mw_escape_label_text("Save", out, 2);
  EXPECT_STREQ(out, "Sa&ve");
  mw_escape_label_text("Save", out, 9);
  EXPECT_STREQ(out, "Save");
  char blanks[] = "    ";
  EXPECT_STREQ(mw_trim_blanks(blanks, 1), " ");
  char padded[] = "  ab c  ";
  EXPECT_STREQ(mw_trim_blanks(padded, 0), "  ab c");
  char padded2[] = "  ab c  ";
  EXPECT_STREQ(mw_trim_blanks(padded2, 1), "ab c");
}

TEST_F(MwPlain, KeyDownCodes) {
  struct Case {
    int vk, mods;
    std::vector<int> codes;
  } cases[] = {
      {0x09, 4, {0, 0x09, 0x05}},   // Ctrl+Tab
      {0x74, 2, {0, 0x74, 0x03}},   // Shift+F5
      {0x09, 0, {}},                // Tab alone: the character carries it
      {0x1B, 0, {}},                // so does Esc
      {0x2E, 0, {0, 0x2E, 0x01}},   // Delete
      {0x2E, 4, {0, 0x2E, 0x05}},
      {0x20, 2, {}},                // Shift+Space types a blank
      {0x20, 4, {0, 0x20, 0x05}},
      {0x41, 0, {}},                // letters come as characters
      {0x41, 4, {}},
      {0x41, 8, {0, 0x41, 0x09}},
      {0x41, 6, {0, 0x41, 0x07}},
      {0x0D, 8 | 4, {}},
      {0x25, 0, {0, 0x25, 0x01}},   // arrows
      {0x70, 0, {0, 0x70, 0x01}},   // F1
      {0x7F, 0, {0, 0x7F, 0x01}},   // F16
      {0x80, 0, {}},                // F17 and beyond
      {0x10, 2, {}}, {0x14, 0, {}}, {0x90, 0, {}},
  };
  for (const Case &c : cases) {
    int codes[3] = {-1, -1, -1};
    int n = mw_vk_codes(c.vk, c.mods, codes);
    EXPECT_EQ(std::vector<int>(codes, codes + n), c.codes) << std::hex << c.vk << " " << c.mods;
  }
  auto no_mnemonics = [](int) { return 0; };
  auto file_menu = [](int c) { return c == 'f' ? 1 : 0; };
  EXPECT_EQ(mw_alt_letter('X', no_mnemonics), 0x5803);
  EXPECT_EQ(mw_alt_letter('x', no_mnemonics), 0x5803);
  EXPECT_EQ(mw_alt_letter('7', nullptr), 0x1703);
  EXPECT_EQ(mw_alt_letter('F', file_menu), 0);
  EXPECT_EQ(mw_alt_letter(0x1F, nullptr), 0);
}

TEST_F(MwPlain, SystemKeysAndMenuMnemonics) {
  // Alt+F and Alt+x with "f" a menu-bar mnemonic; virtual keys as Windows has them.
  auto file_menu = [](int c) { return c == 'f' ? 1 : 0; };
  struct Case {
    int vk, alt, c, action, alt_key;
  } cases[] = {
      {'F', 1, 'F', MW_SYS_TO_WINDOWS, 0},   // a mnemonic opens the bar
      {'X', 1, 'X', MW_SYS_QUEUE_ALT, 0x5803},
      {'7', 1, '7', MW_SYS_QUEUE_ALT, 0x1703},
      {0x6B, 1, '+', MW_SYS_QUEUE_ALT, 0x0B03},
      {0x5F, 1, 0, MW_SYS_TO_WINDOWS, 0},    // no character: Windows has it
      {0x20, 1, ' ', MW_SYS_KEY_MENU, 0},
      {0x73, 1, 0, MW_SYS_CLOSE_FRAME, 0},   // Alt+F4 closes, nothing queued
      {0x73, 0, 0, MW_SYS_TRANSLATE, 0},
      {0x20, 0, ' ', MW_SYS_TRANSLATE, 0},
      {0x79, 0, 0, MW_SYS_AS_KEYDOWN, 0},    // F10
      {0x79, 1, 0, MW_SYS_AS_KEYDOWN, 0},
      {0x25, 1, 0, MW_SYS_TRANSLATE, 0},     // Alt+Left
      {0x70, 1, 0, MW_SYS_TRANSLATE, 0},     // Alt+F1
  };
  for (const Case &c : cases) {
    int alt_key = -1;
    EXPECT_EQ(mw_syskey_action(c.vk, c.alt, c.c, file_menu, &alt_key), c.action) << std::hex << c.vk;
    if (c.action == MW_SYS_QUEUE_ALT || c.action == MW_SYS_TO_WINDOWS) {
      EXPECT_EQ(alt_key, c.alt_key) << std::hex << c.vk;
    }
  }
}

TEST_F(MwPlain, KeyTables) {
  pi_key_table_data data{nullptr};
  ASSERT_EQ(mw_key_tables(PI_OP_KEY_TABLE, &data), 77);
  const pi_key_row *rows = data.rows;
  // Rows in their order, a virtual key read as 0, key, modifiers; Esc as its character.
  EXPECT_EQ(std::vector<int>(rows[37].input, rows[37].input + 4), (std::vector<int>{0, 0x09, 0x05, 0}));
  EXPECT_EQ(rows[37].key, 0x10D);  // Ctrl Tab
  EXPECT_EQ(rows[0].key, 0x102);
  EXPECT_EQ(rows[1].input[0], 0x1B);
  EXPECT_EQ(rows[1].input[1], 0);
  EXPECT_EQ(rows[55].key, 0x6201);  // F2
  EXPECT_EQ(rows[76].key, 0x4C01);  // Shift F12
  EXPECT_EQ(rows[76].input[1], 0x7B);
  ASSERT_EQ(mw_key_tables(PI_OP_KEY_TABLE2, &data), 4);
  EXPECT_EQ(data.rows[2].input[1], 0x09);
  EXPECT_EQ(data.rows[2].input[2], 0x03);
  EXPECT_EQ(data.rows[3].key, 0x10A);
}

}  // namespace
