// The engine run on the sample application under the model driver, as a
// user runs it: FW_PI_DRIVER=model with an input file, the op trace and the
// dump (read with jq), and the clear endings of bad settings and inputs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/os/os.h"
#include "fw_test_paths.h"

extern char **environ;

namespace {

struct Outcome {
  int status = -1;
  std::string errors;
};

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs a program with these environment settings (and a path), its standard
// error into a file; its exit status and what it printed there.
Outcome run(const std::vector<std::string> &argv, std::vector<std::string> env, const std::string &dir) {
  env.push_back("PATH=/usr/bin:/bin");
  const std::string errors = dir + "/errors.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char *> args, envp;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Outcome r;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.errors = read_file(errors);
  return r;
}

class ModelRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fw_model_run_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (const char *f : {"/in.txt", "/trace.txt", "/dump.jsonl", "/errors.txt"}) unlink((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }
  // The sample application, with the model driver reading `input`.
  Outcome sample(const std::string &input, std::vector<std::string> extra = {}) {
    std::ofstream(dir_ + "/in.txt") << input;
    const std::string share = FW_SHARE_DIR;
    std::map<std::string, std::string> settings = {
        {"SMTERM", "model"},          {"SMVARS", share + "/smvars.bin"},    {"SMPATH", share},
        {"SMFLIBS", "demo.lib"},      {"SMINITVORL", "accounts"},           {"FW_PI_DRIVER", "model"},
        {"FW_PI_INPUT", dir_ + "/in.txt"}, {"FW_PI_DUMP", dir_ + "/dump.jsonl"}, {"FW_PI_TRACE", dir_ + "/trace.txt"}};
    for (const std::string &e : extra) settings[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    std::vector<std::string> env;
    for (const auto &[name, value] : settings) env.push_back(name + "=" + value);
    return run({FW_BIN_DIR "/formwork", "main"}, env, dir_);
  }
  // jq's answer (its exit status with -e) to a filter over the dump.
  int jq(const std::string &filter) {
    return run({"/usr/bin/jq", "-e", filter, dir_ + "/dump.jsonl"}, {}, dir_).status;
  }
  // The same over all dump lines at once, as one array.
  int jq_all(const std::string &filter) {
    return run({"/usr/bin/jq", "-e", "-s", filter, dir_ + "/dump.jsonl"}, {}, dir_).status;
  }
  std::string dir_;
};

}  // namespace

TEST_F(ModelRunTest, TheSampleStartsAndEndsUnderTheModelDriver) {
  const Outcome r = sample("dump started\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> trace;
  // The status line's wait cursor may reach the driver while it starts.
  for (const auto &l : lines_of(dir_ + "/trace.txt"))
    if (l.rfind("WAIT_CURSOR ", 0) != 0) trace.push_back(l);
  ASSERT_GE(trace.size(), 8u);
  // The driver's start-up first, in its order; the key tables when the core
  // loads its keys; the end of the application last.
  const std::vector<std::string> start = {"INIT ", "ALIAS_OPEN 1 ", "COLOR_TABLE 16 ", "FONTS_INIT ", "OPTIONS "};
  for (size_t i = 0; i < start.size(); ++i) EXPECT_EQ(trace[i].rfind(start[i], 0), 0u) << trace[i];
  EXPECT_EQ(trace.back(), "TERM 0 - = 0");
  bool key_table = false;
  for (const std::string &line : trace) key_table = key_table || line.rfind("KEY_TABLE 0 @ = 5", 0) == 0;
  EXPECT_TRUE(key_table);
  EXPECT_EQ(jq(R"(.label == "started" and .step == 1 and .beeps == 0)"), 0) << read_file(dir_ + "/dump.jsonl");
}

TEST_F(ModelRunTest, BadInputEndsTheRunWithItsLine) {
  struct Case {
    const char *input;
    const char *message;
  } cases[] = {
      {"key NOSUCHKEY\n", "model input line 1: unknown key \"NOSUCHKEY\""},
      {"dump one\nwiggle 3\n", "model input line 2: unknown command \"wiggle\""},
      {"type\n", "model input line 1: type needs a text"},
      {"choose city\n", "model input line 1: choose needs a field and occurrences"},
      {"choose city 0\n", "model input line 1: occurrences count from 1"},
      {"colclick city\n", "model input line 1: \"city\" is no grid column"},
      {"colwidth nosuch 4\n", "model input line 1: no field named \"nosuch\" on the current screen"},
      {"dragcol city\n", "model input line 1: dragcol needs a grid column"},
      {"dump only\n", "model input: the input ran out while the engine waits (after line 1)"},
      {"", "model input: the input ran out while the engine waits (after line 0)"},
  };
  for (const Case &c : cases) {
    const Outcome r = sample(c.input);
    EXPECT_EQ(r.status, 3) << c.input;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
  const Outcome dumpless = sample("dump x\nkey EXIT\n", {"FW_PI_DUMP="});
  EXPECT_EQ(dumpless.status, 3);
  EXPECT_NE(dumpless.errors.find("model input line 1: dump without FW_PI_DUMP"), std::string::npos) << dumpless.errors;
}

TEST_F(ModelRunTest, SettingsThatNameNoDriverOrNoFileStopTheStart) {
  const Outcome unknown = sample("key EXIT\n", {"FW_PI_DRIVER=bogus"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.errors.find("FW_PI_DRIVER: unknown driver"), std::string::npos) << unknown.errors;
  const Outcome no_input = sample("", {"FW_PI_INPUT=" + dir_ + "/missing.txt"});
  EXPECT_EQ(no_input.status, 3);
  EXPECT_NE(no_input.errors.find("model input: cannot open " + dir_ + "/missing.txt"), std::string::npos)
      << no_input.errors;
  const Outcome no_trace = sample("key EXIT\n", {"FW_PI_TRACE=" + dir_ + "/nodir/trace.txt"});
  EXPECT_EQ(no_trace.status, 2);
  EXPECT_NE(no_trace.errors.find("FW_PI_TRACE: cannot open"), std::string::npos) << no_trace.errors;
}

TEST_F(ModelRunTest, TheSampleScreensComeAndGoAsWindows) {
  const Outcome r = sample("dump main\nkey PF2\ndump detail\nkey EXIT\ndump back\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  EXPECT_EQ(jq_all(R"(map(select(.label == "main"))[0] | (.forms | map(.name)) == ["main"] and .forms[0].active and
                 .forms[0].shown and .forms[0].cell == [8, 16] and .forms[0].width > 0 and .forms[0].bg != "")"),
            0)
      << dump;
  EXPECT_EQ(jq_all(R"(map(select(.label == "detail"))[0] | (.forms | map(.name)) == ["main", "detail"] and
                 (.forms | map(.active)) == [false, true] and .forms[1].shown)"),
            0)
      << dump;
  EXPECT_EQ(jq_all(R"(map(select(.label == "back"))[0] | (.forms | map(.name)) == ["main"] and .forms[0].active)"), 0) << dump;
  // Opening the main screen: its window is made, sized and placed to its
  // viewport, and shown in the flush before the first key is read; the flush
  // ends with the view following the cursor.
  std::vector<std::string> before_key;
  for (const std::string &line : lines_of(dir_ + "/trace.txt")) {
    if (line.rfind("EVENT_STEP 1", 0) == 0) break;
    const std::string op = line.substr(line.find_first_not_of(' '));
    if (op.rfind("FORM_", 0) == 0 || op.rfind("REDRAW_HOLD", 0) == 0 || op.rfind("NOTE_FORM_WINDOW", 0) == 0)
      before_key.push_back(op.substr(0, op.find(' ')));
  }
  const std::vector<std::string> golden = {
      "NOTE_FORM_WINDOW", "FORM_CREATE", "FORM_CELL_SIZE", "REDRAW_HOLD",
      // the objects laid out and measured; the area and window sizes stored
      "FORM_HAS_WINDOW", "FORM_HAS_WINDOW", "FORM_SYNC", "FORM_SYNC", "FORM_SET_SIZE", "FORM_SYNC", "FORM_RESIZE",
      "REDRAW_HOLD", "FORM_LAYOUT_TABS",
      // geometry: origin, sizes, the window sized to the viewport, moved and
      // scrolled (already there: the size applied again); layout areas
      "FORM_ORIGIN", "FORM_GET_WSIZE", "FORM_GET_CSIZE", "FORM_GET_SIZE", "FORM_RESIZE", "FORM_GET_CSIZE",
      "FORM_GET_POS", "FORM_MOVE", "FORM_GET_SCROLL", "FORM_REAPPLY_SIZE", "FORM_GET_SIZE",
      // the geometry work the resize asked for: only the layout areas
      "FORM_GET_SIZE",
      "FORM_SHOW", "FORM_ENABLE", "REDRAW_HOLD", "REDRAW_HOLD",
      // the view follows the cursor: sizes and scroll, the viewport read back
      "FORM_GET_CSIZE", "FORM_GET_SIZE", "FORM_GET_SCROLL", "FORM_GET_SIZE", "FORM_GET_CSIZE", "FORM_GET_SCROLL"};
  EXPECT_EQ(before_key, golden);
}

TEST_F(ModelRunTest, TheSampleScreensShowTheirFieldsAsWidgets) {
  const Outcome r = sample("dump main\nkey PF7\ndump grid\nkey EXIT\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  // The main screen's fields as text widgets at their cells (8 by 16), one
  // pixel inside the frame that holds them, their texts also in the picture
  // beside their labels.
  EXPECT_EQ(jq_all(R"(map(select(.label == "main"))[0].forms[0] |
                 (.widgets | map([.field, .text, .x, .y])) ==
                   [["customer", "Ada Lovelace", 113, 49], ["city", "London", 113, 81], ["balance", "1842.50", 113, 113]] and
                 (.widgets | map(.kind) | unique) == [9] and
                 (.picture[3] | .[14:26]) == "Ada Lovelace" and (.picture[7] | .[14:21]) == "1842.50")"),
            0)
      << dump;
  // The grid screen: three grid columns and the option menu with its items.
  EXPECT_EQ(jq_all(R"(map(select(.label == "grid"))[0].forms[1] |
                 (.widgets | map(select(.kind == 15)) | length) == 3 and
                 (.widgets | map(select(.field == "delivery"))[0].items) == ["Express", "Standard", "Pickup", "Freight"])"),
            0)
      << dump;
}

TEST_F(ModelRunTest, TheSampleScreensShowTheirLabelsAndBoxes) {
  const Outcome r = sample("dump main\nkey PF4\ndump cards\nkey EXIT\nkey PF7\ndump grid\nkey EXIT\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  // The main screen: its texts as labels at their cells, its frame (a box by
  // its box flag) around them, and both in the picture.
  EXPECT_EQ(jq_all(R"(map(select(.label == "main"))[0].forms[0] |
                 (.labels | map(.text)) == ["formwork sample application", "Customer", "City", "Balance",
                   "F1 help  F2 details  F3 raise  F4 cards  F5 customers",
                   "F6 orders  F7 stock grid  F10 menu  ESC exit"] and
                 (.labels[1] | .x == 25 and .y == 49 and .width == 64 and .height == 16) and
                 (.boxes | length) == 1 and (.boxes[0] | .kind == 0 and .x == 8 and .y == 32 and
                   .end_x == 465 and .end_y == 145 and .title == "" and .cards == [] and .top_card == -1) and
                 (.picture | length) == 20 and (.picture[3] | .[3:11]) == "Customer" and
                 (.picture[2] | .[1:59]) == ("+" + "-" * 56 + "+") and (.picture[9] | .[1:59]) == ("+" + "-" * 56 + "+") and
                 (.picture[0] | .[23:50]) == "formwork sample application")"),
            0)
      << dump;
  // The cards window: its tab deck with both cards, the first on top.
  EXPECT_EQ(jq_all(R"(map(select(.label == "cards"))[0].forms[1] |
                 (.boxes | length) == 1 and (.boxes[0] | .kind == 6 and .cards == ["General", "Extra"] and
                   .top_card == 0 and .x == 8 and .y == 8) and
                 (.picture[0] | .[1:2]) == "+" and (.picture[5] | .[44:45]) == "+")"),
            0)
      << dump;
  // Its scale: a slider widget over the scale's extent with its frame (from
  // row 5, column 12), hidden with the card under the top one.
  EXPECT_EQ(jq_all(R"(map(select(.label == "cards"))[0].forms[1].widgets |
                 map(select(.field == "level"))[0] | .kind == 8 and .x == 81 and .y == 57 and .width == 17 * 8 and
                   .text == "5" and .hidden and .enabled)"),
            0)
      << dump;
  // The grid window: its grid frame, sized by the driver, drawn at its cells.
  EXPECT_EQ(jq_all(R"(map(select(.label == "grid"))[0].forms[1] |
                 (.boxes | map(.kind)) == [4] and .boxes[0].end_x == -1 and
                 (.labels | map(.text) | index("Stock")) != null and
                 (.picture[1] | .[0:1]) == "+" and (.picture[9] | .[32:33]) == "+")"),
            0)
      << dump;
}

TEST_F(ModelRunTest, TheSampleMenusStatusAndClipboardReachTheModel) {
  const Outcome r = sample(
      "dump main\nmenu Orders/Customers\ndump customers\nkey PF2\nkey PF4\ndump required\nanswer ok\n"
      "dump answered\nclip Paris\nclick city\nedit all\nedit paste\ndump pasted\nkey EXIT\nanswer ok\nkey EXIT\n"
      "key EXIT\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  // The application's menus before the system menus, Orders with its items.
  EXPECT_EQ(jq_all(R"(map(select(.label == "main"))[0] | (.menubar | map(.label))[0] == "Orders" and
                 (.menubar[0].items | map(.label)) == ["Customers", "Orders", "New", "Query", "Save", "Delete", "More", "Invoice", "Customer list"] and
                 (.menubar | length) > 1 and .status == "Name of the customer" and .message == null)"),
            0)
      << dump;
  // The menu item opens the customers' screen; its required name is reported.
  EXPECT_EQ(jq_all(R"(map(select(.label == "customers"))[0] | (.forms | map(.name)) == ["main", "custorders"])"), 0)
      << dump;
  // Saving with the name empty: the message box of a required entry, an
  // error with its OK, closed by the answer; the cursor waits in the name.
  EXPECT_EQ(jq_all(R"(map(select(.label == "required"))[0] | .message.kind == 2 and
                 (.message.text | contains("Entry required: Name")) and
                 (.status | contains("Entry required") | not))"),
            0)
      << dump;
  EXPECT_EQ(jq_all(R"(map(select(.label == "answered"))[0] | .message == null and .caret.field == "name")"), 0)
      << dump;
  // The clipboard's text pasted over the selected city.
  EXPECT_EQ(jq_all(R"(map(select(.label == "pasted"))[0] | .clipboard == "Paris" and
                 ([.forms[-1].widgets[] | select(.field == "city") | .text] == ["Paris"]))"),
            0)
      << dump;
  bool asked = false;
  for (const std::string &line : lines_of(dir_ + "/trace.txt")) asked = asked || line.find("CLIP_GET_TEXT ") != std::string::npos;
  EXPECT_TRUE(asked);
}

namespace {

// The trace lines of the ops that followed the n-th blocking step (from 1)
// up to the next: what one line of input made the layer send.
std::vector<std::string> after_step(const std::vector<std::string> &trace, int n) {
  std::vector<std::string> out;
  int steps = 0;
  for (const std::string &line : trace) {
    if (line.rfind("EVENT_STEP 1 ", 0) == 0) {
      if (++steps > n) break;
      continue;
    }
    if (steps == n) out.push_back(line);
  }
  return out;
}

std::vector<std::string> starting(const std::vector<std::string> &lines, const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace

// F3 raises the balance by a tenth and writes the old one into the city: each
// changed field reaches the driver as one text op with its new text.
TEST_F(ModelRunTest, AKeyThatChangesTwoFieldsSendsOneTextEach) {
  const Outcome r = sample("key PF3\ndump raised\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  EXPECT_EQ(jq(R"(.forms[0].widgets | map({(.field): .text}) | add |
                 .balance == "2026.75" and .city == "raised from 1842.50" and .customer == "Ada Lovelace")"),
            0)
      << dump;
  const std::vector<std::string> texts = starting(after_step(lines_of(dir_ + "/trace.txt"), 1), "WIDGET_SET_TEXT ");
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "WIDGET_SET_TEXT 9 {field=2 occurrence=0 columns=0-18 text=\"raised from 1842.50\"} = 0",
                       "WIDGET_SET_TEXT 9 {field=3 occurrence=0 columns=0-6 text=\"2026.75\"} = 0"}));
}

// A click puts the cursor, and the caret, into the field; what is typed then
// edits that field.
TEST_F(ModelRunTest, AClickedFieldTakesTheCaretAndTheTyping) {
  const Outcome r = sample("dump start\nclick city\ndump clicked\ntype X\ndump typed\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  EXPECT_EQ(jq_all(R"(map({(.label): .caret}) | add |
                 .start.field == "customer" and .clicked == {"form": "main", "field": "city", "occurrence": 0, "column": 0} and
                 .typed.field == "city" and .typed.column == 1)"),
            0)
      << dump;
  EXPECT_EQ(jq_all(R"(map(select(.label == "typed"))[0].forms[0].widgets | map({(.field): .text}) | add |
                 .city == "XLondon" and .customer == "Ada Lovelace")"),
            0)
      << dump;
  // The click reached the core as a mouse key and moved the caret once.
  const std::vector<std::string> click = after_step(lines_of(dir_ + "/trace.txt"), 1);
  EXPECT_EQ(starting(click, "CARET_PLACE ").size(), 1u);
  EXPECT_TRUE(starting(click, "WIDGET_SET_TEXT ").empty());
}

// The grid pages as one table: the layer scrolls the grid and every column
// shows rows from the new top. Paging back from the first page rings.
TEST_F(ModelRunTest, PagingTheGridScrollsAllItsColumns) {
  const Outcome r = sample("key PF7\ndump grid\nkey SPGU\ndump forward\nkey SPGD\ndump back\nkey SPGD\ndump still\n"
                           "key EXIT\nkey EXIT\n");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  EXPECT_EQ(jq_all(R"(map({(.label): (.forms[1].widgets | map(select(.kind == 15)) | map(.top) | unique)}) | add |
                 . == {"grid": [1], "forward": [4], "back": [1], "still": [1]})"),
            0)
      << dump;
  EXPECT_EQ(jq_all(R"(map(select(.label == "forward"))[0].forms[1].widgets | map({(.field): .text}) | add |
                 .item_no == "B-200" and .item_name == "hinges")"),
            0)
      << dump;
  const std::vector<std::string> trace = lines_of(dir_ + "/trace.txt");
  struct Step {
    int step;
    std::vector<std::string> scrolls;
  } steps[] = {{2, {"GRID_SCROLL 3 @ = 0"}}, {3, {"GRID_SCROLL 0 @ = 0"}}, {4, {}}};
  for (const Step &s : steps) EXPECT_EQ(starting(after_step(trace, s.step), "GRID_SCROLL "), s.scrolls) << s.step;
  EXPECT_FALSE(starting(after_step(trace, 4), "SOUND ").empty()) << "the first page has nothing before it";
}

// FW_PI_MODEL_SIZES makes the text widgets 20 cells wider: the main screen's
// fields grow, and labels and fields keep their places relative to each
// other (each field 11 cells right of its label, the lines 2 cells apart).
TEST_F(ModelRunTest, WiderWidgetsKeepTheMainScreensRelativePlaces) {
  const Outcome r = sample("dump main\nkey EXIT\n", {"FW_PI_MODEL_SIZES=9:+20"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string dump = read_file(dir_ + "/dump.jsonl");
  EXPECT_EQ(jq_all(R"(map(select(.label == "main"))[0].forms[0] |
                 (.widgets | map(.width)) == [400, 320, 256] and
                 ([.labels[1:4], .widgets] | transpose | map(.[1].x - .[0].x) | unique) == [88] and
                 (.widgets | map(.y)) == [49, 81, 113] and (.labels[1:4] | map(.y)) == [49, 81, 113])"),
            0)
      << dump;
}
