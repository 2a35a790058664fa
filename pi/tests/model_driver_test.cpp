// The headless model driver: its answers, its timer on the system clock,
// and its input file read one blocking step at a time.
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "executive/screen_open.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "pi/access/window_stack.h"
#include "pi/driver_trace.h"
#include "pi/model/model_driver.h"
#include "pi/pi_display.h"
#include "pi/pi_colors.h"
#include "pi/pi_form.h"
#include "pi/pi_grid.h"
#include "pi/pi_updates.h"
#include "pi/pi_status.h"
#include "foundation/runtime_options.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/menus.h"
#include "pi/pi_menus.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/word_wrap.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "screen/create.h"
#include "screen/texts_boxes.h"
#include "screen/edits.h"
#include "pi/tests/pi_fixture.h"

using namespace pitest;

namespace {

using pitest::setting;
using pitest::settings;

// Empties the input queue in order, so a test can compare a whole packet at once and the next step
// starts with an empty queue.
std::vector<int> drain() {
  std::vector<int> out;
  while (pi_queue_count() > 0) out.push_back(pi_queue_pop());
  return out;
}

}  // namespace

// Fixture that puts the model driver in place of the spy and feeds it by file. input() writes the
// lines and names the file in the settings map, a blocking event step (argument 1) runs lines
// until input is queued, and drain() or the dump file shows the result.
class ModelDriverTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    dir_ = fw::os::temp_dir();
    settings().clear();
    // From here on settings come from the test's map. The map was cleared just before and the hook
    // is set ahead of the driver's INIT, so nothing from an earlier test is seen; TearDown puts
    // the old hook back.
    old_getenv_ = cfg_set_getenv_hook(setting);
    pi_set_driver_entry(pi_model_driver);
    pi_startup_rec startup{nullptr, nullptr};
    ASSERT_EQ(pi_model_driver(PI_OP_INIT, 0, &startup), 0);
  }
  void TearDown() override {
    fw::pi::model::reset();
    cfg_set_getenv_hook(old_getenv_);
    // Not every test writes both files, so the result of the removal is not looked at.
    for (const char *f : {"/model_in.txt", "/model_dump.jsonl"}) sm_file_remove((dir_ + f).c_str());
    PiTest::TearDown();
  }
  // The file is written whole and closed by the end of the statement, before a step can open it.
  // The settings are made after the driver's INIT, so the driver has to look them up when it
  // reads.
  void input(const std::string &text) {
    const std::string path = dir_ + "/model_in.txt";
    std::ofstream(path) << text;
    settings()["FW_PI_INPUT"] = path;
    settings()["FW_PI_DUMP"] = dir_ + "/model_dump.jsonl";
  }
  // Returns the dump's lines in the order they were written. If no dump exists the stream does not
  // open and the result is empty.
  std::vector<std::string> dump_lines() {
    std::ifstream in(dir_ + "/model_dump.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string dir_;
  cfg_getenv_hook old_getenv_ = nullptr;
};

TEST_F(ModelDriverTest, AnswersWhatAHeadlessRunNeeds) {
  struct Case {
    int op, arg, answer;
  } cases[] = {{PI_OP_DRIVER_KIND, 0, 4},     {PI_OP_GEOMETRY_METRIC, 0, 1}, {PI_OP_ALIAS_OPEN, 1, -1},
               {PI_OP_FORM_CREATE, 0, -1},     {0x0A04, 0, 0},                {PI_OP_EVENT_STEP, 0, 0},
               {PI_OP_KEY_TABLE2, 0, 0},      {PI_OP_KEY_TABLE3, 0, 0}};
  for (const Case &c : cases) EXPECT_EQ(pi_model_driver(c.op, c.arg, nullptr), c.answer) << std::hex << c.op;
  pi_key_table_data table{nullptr};
  EXPECT_EQ(pi_model_driver(PI_OP_KEY_TABLE, 0, &table), 5);
  ASSERT_NE(table.rows, nullptr);
  char *palette[16] = {};
  pi_model_driver(PI_OP_COLOR_TABLE, 16, palette);
  EXPECT_STREQ(palette[15], "255/255/255");
  // The driver allocates the sixteen colour strings and hands them over; the caller frees them.
  // The array starts out null so that an entry left unset would not be freed as garbage.
  for (char *p : palette) sm_ffree(p);
  pi_driver_options options{};
  pi_model_driver(PI_OP_OPTIONS, 0, &options);
  EXPECT_EQ(options.move_threshold, 10);
  // The command really runs in the system's shell, and the answer is its exit status.
  EXPECT_EQ(pi_model_driver(PI_OP_SPAWN, 0, const_cast<char *>("exit 3")), 3);
}

TEST_F(ModelDriverTest, TheTimerRunsOnTheSystemClock) {
#ifdef _WIN32
  // Open on Windows: a blocking step came back before the timer had run out.
  GTEST_SKIP() << "the timer's blocking step on Windows (open fault)";
#endif
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_START, -1, nullptr), -2);
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_START, 0, nullptr), 0) << "stopping no timer";
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_TEST, 0, nullptr), 0);
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_START, 1, nullptr), 0);
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_START, 1, nullptr), -7) << "one runs";
  // The timer test answers -1 while the timer runs and 0 when it has run out or none was started.
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_TEST, 0, nullptr), -1);
  // A blocking step while it runs waits for it and reads no input.
  input("key EXIT\n");
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_TEST, 0, nullptr), 0);
  // The step answered 1 because the timer ran out. The queue is still empty although the file
  // begins with a key, so the line remains for a later step.
  EXPECT_EQ(pi_queue_count(), 0);
  // A sleep of the layer goes through it.
  int ms = 120;
  pi_io_hook(PI_IO_SLEEP, 0, &ms);
  // After the layer's sleep no timer may be left running, or the next start would be refused with
  // -7 as above.
  EXPECT_EQ(pi_model_driver(PI_OP_TIMER_TEST, 0, nullptr), 0);
}

TEST_F(ModelDriverTest, EachBlockingStepRunsLinesUpToTheFirstThatQueuesInput) {
  // Nothing on the clipboard, no status text, no message, no menus.
  const std::string kRest =
      ",\"clipboard\":\"\",\"status\":\"\",\"message\":null,\"menubar\":[],\"popup\":null,\"toolbar\":[]}";
  // Comments, blank lines and dumps queue nothing, so the first step runs on to "key EXIT". The
  // line after it waits for the next blocking step, and the carriage return at its end is not part
  // of the key's name.
  input("# a comment\n\ndump first\nkey EXIT\r\ntype ab c\nctrl ^jump here\ndump \"second\"\nkey PF3\n");
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), std::vector<int>{259});
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 0, nullptr), 0) << "a poll reads nothing";
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  // A type line queues one key for each character, the blank included.
  EXPECT_EQ(drain(), (std::vector<int>{'a', 'b', ' ', 'c'}));
  // The beep falls between the two dumps, which therefore report 0 and 1 beeps.
  pi_model_driver(PI_OP_BEEP, 0, nullptr);
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(pi_get_key(0), PI_KEY_CTRL_STRING);
  // A control string travels as a packet: the queue gives its key code and the text is fetched
  // separately from the packet's data.
  EXPECT_STREQ(reinterpret_cast<const char *>(pi_packet_data(PI_KEY_CTRL_STRING)[0]), "^jump here");
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), std::vector<int>{0x6301});
  // The step number counts blocking steps. The poll with argument 0 is not one of them, so the
  // second dump is in step 4. The quotes typed in its label are kept and escaped.
  EXPECT_EQ(dump_lines(), (std::vector<std::string>{"{\"label\":\"first\",\"step\":1,\"beeps\":0,\"forms\":[],\"caret\":null" + kRest,
                                                    "{\"label\":\"\\\"second\\\"\",\"step\":4,\"beeps\":1,\"forms\":[],\"caret\":null" + kRest}));
}

TEST_F(ModelDriverTest, AMessageWaitsForItsAnswer) {
  char yes[] = "Yes", no[] = "No", title[] = "Q", text[] = "Save?";
  pi_msgbox_rec box{};
  box.own_dialog = 1;
  box.title = title;
  box.text = text;
  // The second member is the key that a button stands for. An answer line queues that key, so "no"
  // must give '7' and the first button '6'.
  box.buttons[0] = {1, '0' + 6, 0, yes};
  box.buttons[1] = {1, '0' + 7, 0, no};
  EXPECT_EQ(pi_model_driver(PI_OP_MSGBOX_SHOW, PI_MSG_QUESTION, &box), 0);
  // A label is matched without regard to case: "no" finds "No". A number picks a button by its
  // place, counted from 1. The third answer is kept for the message line further down.
  input("dump asked\nanswer no\nanswer 1\nanswer ok\n");
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), std::vector<int>{'0' + 7});
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), std::vector<int>{'0' + 6}) << "the first button";
  const std::vector<std::string> lines = dump_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("message":{"kind":5,"title":"Q","text":"Save?","buttons":["Yes","No"]})"), std::string::npos)
      << lines[0];
  // A message of the message line: its answer is the acknowledgement key.
  pi_model_driver(PI_OP_MSGBOX_CLOSE, 0, nullptr);
  box.own_dialog = 0;
  EXPECT_EQ(pi_model_driver(PI_OP_MSGBOX_SHOW, PI_MSG_ERROR, &box), 0);
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  // Without a dialog of its own the box's buttons do not count. The key expected is the current
  // value of option 14, asked for here so that the test does not depend on its setting.
  EXPECT_EQ(drain(), std::vector<int>{sm_option(14, RT_OPTION_QUERY)});
  // The status text the layer sent.
  pi_status_rec record{};
  // The two trailing blanks belong to the seven cells sent, but the dump leaves them out and
  // reports "Ready".
  char status[] = "Ready  ";
  record.text = status;
  record.length = 7;
  pi_status_pending pending{0, 7, &record};
  pi_status_request request{nullptr, &pending};
  EXPECT_EQ(pi_model_driver(PI_OP_STATUS_SET, 0, &request), 0);
  fw::pi::model::write_dump("status");
  const std::vector<std::string> after = dump_lines();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[1].find(R"("status":"Ready")"), std::string::npos) << after[1];
}

TEST_F(ModelDriverTest, UnitsColoursAndTheDesktop) {
  struct Unit {
    int unit;
    float value;
    // The model works with 96 pixels to the inch, so 25.4 millimetres also make 96, and with cells
    // of 8 by 16 pixels: two cells are 16 across and 32 down. The last unit is refused with -2.
    int vertical, result, pixels;
  } units[] = {{PI_UNIT_IN, 1.0f, 0, 0, 96},  {PI_UNIT_MM, 25.4f, 1, 0, 96}, {PI_UNIT_C, 2.0f, 0, 0, 16},
               {PI_UNIT_C, 2.0f, 1, 0, 32},   {PI_UNIT_P, 5.0f, 0, -2, -1}};
  for (const Unit &u : units) {
    pi_unit_request r{};
    r.item.unit = u.unit;
    r.item.value = u.value;
    // A value that no conversion here gives, so the refused unit can be seen to leave the result
    // untouched.
    r.result = -1;
    EXPECT_EQ(pi_model_driver(PI_OP_UNITS_TO_PIXELS, u.vertical, &r), u.result) << u.unit;
    EXPECT_EQ(r.result, u.pixels) << u.unit;
  }
  struct Colour {
    const char *text;
    int valid;
  } colours[] = {{"255/0/10", 1}, {"0/0/0", 1}, {"256/0/0", 0}, {"1/2", 0}, {"1/2/3x", 0}, {"red", 0}, {nullptr, 0}};
  // A colour needs three numbers of at most 255 and nothing after them: "256/0/0" is out of range,
  // "1/2" too short and "1/2/3x" has a tail. A null pointer counts as not valid.
  for (const Colour &c : colours)
    EXPECT_EQ(pi_model_driver(PI_OP_COLOR_CHECK, 0, const_cast<char *>(c.text)), c.valid) << (c.text ? c.text : "null");
  int16_t desktop[4] = {-1, -1, -1, -1};
  EXPECT_EQ(pi_model_driver(PI_OP_DESKTOP_SIZE, 0, desktop), 0);
  EXPECT_EQ(desktop[0], 1280);
  EXPECT_EQ(desktop[1], 1024);
}

TEST_F(ModelDriverTest, FormWindowsKeepTheirGeometryAndDumpInStackOrder) {
  for (const char *name : {"base", "one", "two"}) fwtest::define_screen(name, {}, 10, 40);
  install_hooks();
  ASSERT_EQ(sm_jform("base"), 0);
  ASSERT_EQ(sm_r_window("one", 0, 0), 0);
  scr_record *one = pi_current_screen();
  ext_pi_set(&one->ext, 9, 1, "10p");  // its own cell: 10 by 20 pixels
  ext_pi_set(&one->ext, 10, 1, "20p");
  ASSERT_EQ(sm_r_window("two", 0, 0), 0);
  scr_record *two_screen = pi_current_screen();
  pi_sync_flush();
  pi_form_rec *f = pi_form_of(one);
  ASSERT_NE(f, nullptr);
  // Geometry ops are kept and answered back.
  struct Op {
    int set, get;
    int16_t x, y, back_x, back_y;
  } ops[] = {{PI_OP_FORM_MOVE, PI_OP_FORM_GET_POS, 30, 40, 30, 40},
             {PI_OP_FORM_SET_SIZE, PI_OP_FORM_GET_SIZE, 200, 100, 200, 100},
             {PI_OP_FORM_RESIZE, PI_OP_FORM_GET_CSIZE, 300, 150, 300, 150},
             {PI_OP_FORM_SCROLL_TO, PI_OP_FORM_GET_SCROLL, -8, -16, 8, 16}};
  for (const Op &o : ops) {
    // The answer goes into a second request that starts at 0, so a matching value can come only
    // from what the driver kept.
    pi_geometry_request q{f, o.x, o.y}, back{f, 0, 0};
    EXPECT_EQ(pi_model_driver(o.set, 0, &q), 0) << o.set;
    EXPECT_EQ(pi_model_driver(o.get, 1, &back), 0) << o.get;
    EXPECT_EQ(back.x, o.back_x) << o.get;
    EXPECT_EQ(back.y, o.back_y) << o.get;
  }
  pi_geometry_request none{nullptr, 0, 0};
  EXPECT_EQ(pi_model_driver(PI_OP_FORM_GET_POS, 0, &none), -2) << "no window";
  // Bring the middle window to the top: the dump follows the stack.
  ASSERT_EQ(pi_select_screen(one), 0);
  pi_sync_flush();
  // The dump lists windows from the bottom of the stack to the top. After "one" is selected the
  // order is base, two, one.
  const std::string json = fw::pi::model::forms_json();
  const size_t base = json.find("\"name\":\"base\""), two = json.find("\"name\":\"two\""),
               at_one = json.find("\"name\":\"one\"");
  ASSERT_NE(at_one, std::string::npos);
  EXPECT_LT(base, two);
  EXPECT_LT(two, at_one) << json;
  // The search starts at window "one", the last in the dump, so the 10 by 20 cell is found in its
  // entry and not in another window's.
  EXPECT_NE(json.find("\"cell\":[10,20]", at_one), std::string::npos) << json;
  EXPECT_NE(json.find("\"cell\":[8,16]"), std::string::npos) << json;
  // "activate NAME" queues the goto-form packet of that window.
  pi_queue_clear();
  // The layer builds the expected packet itself, so the test needs no knowledge of its words. The
  // driver's line must then queue the same three.
  ASSERT_EQ(pi_queue_goto_form(two_screen), 0);
  const std::vector<int> expected = drain();
  ASSERT_EQ(expected.size(), 3u);
  input("activate two\n");
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), expected);
}

// A list of 3 rows over 10 occurrences, a text, and a grid of two columns.
void list_text_grid(scr_record *s) {
  fld_record *list = fwtest::add_field(s, 1, 1, 10, 3, "list", WT_LIST);
  fld_make_scrolling(list, 10, 0, 0);
  fwtest::add_field(s, 5, 1, 10, 1, "name", WT_TEXT);
  obj_box *b = scr_box_new(s, 7, 1, 12, 40, 7);
  // The kind bits are set before the descriptor is created, since a descriptor belongs to a grid
  // box.
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  ASSERT_EQ(grid_descriptor_create(b), 0);
  for (int i = 0; i < 2; ++i) {
    fld_record *f = fwtest::add_field(s, 9, 2 + 11 * i, 10, 1, ("c" + std::to_string(i)).c_str(), WT_TEXT);
    ASSERT_EQ(grid_add_member(b, f, -1), 0);
  }
  grid_descriptor_get(b)->column_move_resize = 1;
}

// Fixture with a window "w" open over "base", its widgets made by a flush. Tests change fields
// through the core's calls, flush, and look at the driver's own copy through widget_has().
class ModelWidgetTest : public ModelDriverTest {
 protected:
  void SetUp() override {
    ModelDriverTest::SetUp();
    // The palette a set-up asks the driver for.
    pi_model_driver(PI_OP_COLOR_TABLE, 16, fw::pi::state().palette);
    fw::pi::state().color_update = pi_color_update_default;
    fwtest::define_screen("base", {}, 10, 40);
    // The library holds a builder, not a screen: it runs when a window of that name is opened, so
    // each test gets fresh fields.
    fwtest::library()["w"] = []() {
      scr_record *s = fwtest::new_screen(14, 60);
      list_text_grid(s);
      return s;
    };
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    ASSERT_EQ(sm_r_window("w", 0, 0), 0);
    screen_ = pi_current_screen();
    pi_sync_flush();
  }
  // The dump's member of one widget, e.g. "\"text\":\"x\"", is there.
  bool widget_has(const std::string &field, const std::string &member) {
    const std::string json = fw::pi::model::forms_json();
    const size_t at = json.find("{\"field\":\"" + field + "\"");
    if (at == std::string::npos) return false;
    const size_t end = json.find("{\"field\":", at + 1);
    const std::string one = json.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (one.find(member) != std::string::npos) return true;
    ADD_FAILURE() << one;
    return false;
  }
  // Returns the first field of that name on the current screen_, or null. An array has several
  // entries in the table but one field, so whichever entry matches first will do.
  fld_record *named_field(const char *name) {
    for (uint32_t i = 0; i < screen_->n_elems; ++i)
      if (std::string(pi_field_name(screen_->elem_table[i]->field)) == name) return screen_->elem_table[i]->field;
    return nullptr;
  }
  // Takes the record of the field's first element. The name must exist on the screen, as the
  // lookup's null is not checked here.
  pi_field_rec *record_of(const char *name) {
    return static_cast<pi_field_rec *>(pi_field_record(&named_field(name)->elems[0]));
  }
  scr_record *screen_ = nullptr;
};

TEST_F(ModelWidgetTest, WidgetsShowWhatTheDriverWasTold) {
  for (int o = 1; o <= 3; ++o) ASSERT_GE(sm_i_putfield("list", o, std::string(1, 'a' + o - 1).c_str()), 0);
  ASSERT_GE(sm_n_putfield("name", "hello"), 0);
  pi_sync_flush();
  EXPECT_TRUE(widget_has("name", "\"text\":\"hello\""));
  // The closing "]}" is part of the search, so the test also fails if the driver shows lines for
  // the unused occurrences 4 to 10.
  EXPECT_TRUE(widget_has("list", "\"lines\":[\"a\",\"b\",\"c\"]}"));
  // A change the driver is not told of does not show.
  pi_notify_fn hook = pi_notify_hook;
  // With the hook off the core changes and the driver hears nothing. That the dump still says
  // "hello" proves it reports the driver's copy and not the core's field. The hook goes back
  // before the flush so the later steps are told again.
  pi_notify_hook = nullptr;
  ASSERT_GE(sm_n_putfield("name", "unseen"), 0);
  pi_notify_hook = hook;
  pi_sync_flush();
  EXPECT_TRUE(widget_has("name", "\"text\":\"hello\""));
  // Lines inserted and deleted; a line changed.
  ASSERT_GE(sm_i_ioccur("list", 2, 1), 0);
  ASSERT_GE(sm_i_putfield("list", 2, "new"), 0);
  pi_sync_flush();
  EXPECT_TRUE(widget_has("list", "\"lines\":[\"a\",\"new\",\"b\",\"c\"]}"));
  ASSERT_GE(sm_i_doccur("list", 1, 2), 0);
  pi_sync_flush();
  EXPECT_TRUE(widget_has("list", "\"lines\":[\"b\",\"c\"]}"));
  // The list's top is where the driver scrolled it.
  for (int o = 1; o <= 10; ++o) ASSERT_GE(sm_i_putfield("list", o, std::to_string(o).c_str()), 0);
  ASSERT_EQ(scrl_set_top(named_field("list")->elems[0].number, 5, -1), 0);
  pi_sync_flush();
  EXPECT_TRUE(widget_has("list", "\"top\":5"));
  // A colour change repaints the widget with its new attribute.
  ASSERT_GE(sm_n_chg_attr("name", 4), 0);
  pi_sync_flush();
  EXPECT_TRUE(widget_has("name", "\"attr\":4,"));
}

namespace {

// Random runs of line insertions, deletions and changes between two flushes,
// against the core's own occurrences: the lines the driver shows hold the
// core's texts. The field holds 10 occurrences at most.
void random_line_edits(const char *name, fld_record *list, fw::pi::model::FieldWidget *w, unsigned seed, int runs) {
  std::mt19937 random(seed);
  auto trimmed = [](std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  int serial = 0;
  for (int run = 0; run < runs; ++run) {
    ASSERT_GE(sm_i_doccur(name, 1, 10), 0);
    for (int o = 1; o <= 6; ++o) ASSERT_GE(sm_i_putfield(name, o, ("s" + std::to_string(o)).c_str()), 0);
    pi_sync_flush();
    std::string what;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
      const int used = sm_n_num_occurs(name);
      // The occurrence is at most one past the last used, and at most 10. With 6 used it is 1 to
      // 7, so a put can append a line but not leave a gap.
      const int o = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(used + 1, 10)));
      const int k = 1 + static_cast<int>(random() % 3);
      switch (random() % 3) {
        case 0:
          // A growing serial number gives each put a new text, so a line that ended up in the
          // wrong place cannot match by chance.
          ASSERT_GE(sm_i_putfield(name, o, ("t" + std::to_string(++serial)).c_str()), 0);
          what += "put " + std::to_string(o) + "; ";
          break;
        case 1:
          // The result of an insertion or deletion is not checked: whatever the core makes of it
          // near the limit of 10, the driver's lines are compared with the core's own state.
          sm_i_ioccur(name, o, k);
          what += "insert " + std::to_string(k) + " at " + std::to_string(o) + "; ";
          break;
        default:
          sm_i_doccur(name, o, k);
          what += "delete " + std::to_string(k) + " at " + std::to_string(o) + "; ";
          break;
      }
    }
    pi_sync_flush();
    char text[64];
    for (int row = 0; row < list->n_elems; ++row) {
      // The widget's top counts from 0 and occurrences from 1, so with top 5 the first row shows
      // occurrence 6.
      const int o = w->top + row + 1;
      ASSERT_GE(sm_i_getfield(text, name, o), 0);
      // The driver may hold fewer lines than the list has rows; a missing line counts as blank.
      // Trailing blanks are dropped on both sides, as padding is not a difference.
      const std::string shown = static_cast<size_t>(o) <= w->lines.size() ? trimmed(w->lines[static_cast<size_t>(o - 1)]) : "";
      ASSERT_EQ(shown, trimmed(text)) << name << " occurrence " << o << " after " << what;
    }
  }
}

}  // namespace

TEST_F(ModelWidgetTest, RandomLineEditsLeaveTheListsShownLinesAsTheCoresOccurrences) {
  // One widget shows the list's occurrences, so its driver data hangs on slot 0 of the record's
  // node and not on the element's own record.
  auto *w = static_cast<fw::pi::model::FieldWidget *>(record_of("list")->node->slots[0].driver_data);
  ASSERT_NE(w, nullptr);
  random_line_edits("list", named_field("list"), w, 7, 400);
}

// A list that shows all its occurrences at once: every line is compared.
class ModelTallListTest : public ModelWidgetTest {
 protected:
  // Opens "tall" over the base fixture's window and points screen_ at it, so that named_field()
  // and record_of() search the new window.
  void SetUp() override {
    ModelWidgetTest::SetUp();
    fwtest::library()["tall"] = []() {
      scr_record *s = fwtest::new_screen(14, 60);
      fld_record *list = fwtest::add_field(s, 1, 1, 10, 10, "tall", WT_LIST);
      fld_make_scrolling(list, 10, 0, 0);
      return s;
    };
    ASSERT_EQ(sm_r_window("tall", 0, 0), 0);
    screen_ = pi_current_screen();
    pi_sync_flush();
  }
};

TEST_F(ModelTallListTest, RandomLineEditsLeaveEveryLineAsTheCoresOccurrence) {
  auto *w = static_cast<fw::pi::model::FieldWidget *>(record_of("tall")->node->slots[0].driver_data);
  ASSERT_NE(w, nullptr);
  random_line_edits("tall", named_field("tall"), w, 113, 2000);
}

TEST_F(ModelWidgetTest, AReplacementEditsTheDriversTextInPlace) {
  ASSERT_GE(sm_n_putfield("name", "one two"), 0);
  pi_sync_flush();
  struct Case {
    // Each case edits the text the one before left. Start and end are offsets with the end not
    // included: 4 to 7 replaces "two", 0 to 4 with no new text deletes "one ", and 5 to 5 inserts
    // without removing anything.
    int start, end, count;
    const char *text, *after;
  } cases[] = {{4, 7, 5, "three", "one three"}, {0, 4, 0, "", "three"}, {5, 5, 2, "!?", "three!?"}};
  for (const Case &c : cases) {
    pi_replace_request q{record_of("name"), c.text, c.start, c.end, c.count};
    ASSERT_EQ(pi_model_driver(PI_OP_TEXT_REPLACE, 0, &q), 0) << c.after;
    EXPECT_TRUE(widget_has("name", std::string("\"text\":\"") + c.after + "\"")) << c.after;
  }
  // The start lies behind the end, so the request is refused and the text must stay as it was.
  pi_replace_request bad{record_of("name"), "x", 3, 2, 1};
  EXPECT_EQ(pi_model_driver(PI_OP_TEXT_REPLACE, 0, &bad), -1);
  EXPECT_TRUE(widget_has("name", "\"text\":\"three!?\""));
}

TEST_F(ModelWidgetTest, InputLinesChooseItemsAndWorkTheGridsColumns) {
  input("choose list 2 4\ncolclick c1\ndragcol c1 0\ncolwidth c0 4\ncolwidth c0 40\nkey EXIT\n");
  pi_queue_clear();
  // The list selection packet; the layer asks for what was chosen, then drops it.
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  // The layer queues the same packet behind the driver's, so the drained words must fall into two
  // equal halves. That compares the packets without spelling out their layout.
  pi_queue_list_select(screen_, named_field("list")->elems[0].number);
  const std::vector<int> words = drain();
  ASSERT_EQ(words.size() % 2, 0u);
  EXPECT_EQ(std::vector<int>(words.begin(), words.begin() + static_cast<long>(words.size() / 2)),
            std::vector<int>(words.begin() + static_cast<long>(words.size() / 2), words.end()));
  pi_list_selection sel{record_of("list"), 0, nullptr, 0};
  ASSERT_EQ(pi_model_driver(PI_OP_LIST_SEL_SAVE, 0, &sel), 0);
  ASSERT_EQ(sel.count, 2);
  EXPECT_EQ(sel.occurrences[0], 2);
  EXPECT_EQ(sel.occurrences[1], 4);
  // With argument 0 the request was filled with the chosen occurrences. Argument 1 ends its use,
  // leaving count 0 and a null pointer, so the list must be read before this call.
  ASSERT_EQ(pi_model_driver(PI_OP_LIST_SEL_SAVE, 1, &sel), 0);
  EXPECT_EQ(sel.count, 0);
  EXPECT_EQ(sel.occurrences, nullptr);
  // The header click: the grid-column packet of the second column.
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  obj_box *grid = pi_grid_of_field(named_field("c1"));
  // The column is counted from 1 in the click packet, while the member index checked below counts
  // from 0.
  pi_queue_grid_col_click(screen_, grid, 2);
  const std::vector<int> click = drain();
  ASSERT_EQ(click.size() % 2, 0u);
  EXPECT_EQ(std::vector<int>(click.begin(), click.begin() + static_cast<long>(click.size() / 2)),
            std::vector<int>(click.begin() + static_cast<long>(click.size() / 2), click.end()));
  // The drag and the widths act at once; the step goes on to the key.
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), std::vector<int>{259});
  EXPECT_EQ(pi_grid_member_index(named_field("c1")), 0);
  EXPECT_EQ(named_field("c0")->length, 10) << "cut to what the column holds";
}

// The popup as a user asks for it: a right click asks the layer (which
// marks it asked for), the key reader's popup request shows it, and a menu
// line runs the chosen item's control string.
TEST_F(ModelWidgetTest, APopupIsAskedForShownAndChosenFrom) {
  // The menus are global state and are reset at both ends of the test. The manager hook must be in
  // place before the menu is created and installed, so that the layer hears of it.
  fw::display::menu_reset();
  menu_manager_slot = menu_manager;
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "pop"), 0);
  for (const char *name : {"Cut", "Copy"}) {
    // Each item's name also serves as its label and, after a caret, as its control string, so
    // choosing Copy must give "^Copy".
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "pop", -1, MI_ACTION_BTTN, name), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "pop", name, MNI_LABEL, 0, name), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "pop", name, MNI_CONTROL, 0, (std::string("^") + name).c_str()), 0);
  }
  ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "pop"), 0);
  pi_sync_flush();
  pi_queue_clear();
  input("popup\nmenu Copy\n");
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(drain(), std::vector<int>{KEY_POPUP_MENU_CODE});
  EXPECT_EQ(menu_popup_pending(), 1);
  EXPECT_EQ(pi_popup_menu_request(nullptr), 0);
  EXPECT_EQ(pi_queue_count(), 0) << "asked for once";
  // What the key reader does with the key.
  menu_popup_pending_clear();
  ASSERT_EQ(pi_notify_dispatch(PI_N_MENU_POPUP, 0, nullptr), 0);
  const std::string menus = fw::pi::model::menus_json();
  EXPECT_NE(menus.find(R"("popup":[{"label":"Cut","active":true,"items":[]},{"label":"Copy")"), std::string::npos) << menus;
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(pi_get_key(0), PI_KEY_CTRL_STRING);
  EXPECT_STREQ(reinterpret_cast<const char *>(pi_packet_data(PI_KEY_CTRL_STRING)[0]), "^Copy");
  pi_queue_clear();
  fw::pi::reset();
  fw::display::menu_reset();
}

namespace {

// A word-wrapped text of 3 rows over 10 lines, 10 wide, and a plain text.
void wrapped_and_text(scr_record *s) {
  fld_record *w = fwtest::add_field(s, 1, 1, 10, 3, "w");
  for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
  fld_make_scrolling(w, 10, 0, 0);
  fwtest::add_field(s, 5, 1, 10, 1, "name", WT_TEXT);
}

// Ten words of four letters: five display lines of ten characters, the last
// nine long.
constexpr const char *kWords = "abcd efgh ijkl mnop qrst uvwx yzab cdef ghij klmn";

}  // namespace

// Fixture with the wrapped field filled with kWords and the cursor in it. Tests compare three
// views of the same text: the core's wrap context, the layer's caret offset and the driver's
// widget.
class ModelWrapTest : public ModelDriverTest {
 protected:
  void SetUp() override {
    ModelDriverTest::SetUp();
    fwtest::define_screen("base", {}, 10, 40);
    fwtest::library()["ww"] = []() {
      scr_record *s = fwtest::new_screen(10, 40);
      wrapped_and_text(s);
      return s;
    };
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    ASSERT_EQ(sm_r_window("ww", 0, 0), 0);
    screen_ = pi_current_screen();
    field_ = screen_->elem_table[0]->field;
    // Opening the window may already have given the field its wrap context; one is opened here
    // only if it has none.
    if (!wrap_context_of(field_)) {
      ASSERT_EQ(wrap_open(field_->scroll), 0);
    }
    ASSERT_GE(sm_n_pwrap("w", kWords), 0);
    ASSERT_GE(sm_n_gofield("w"), 0);
    pi_sync_flush();
    ASSERT_STREQ(pi_field_name(field_), "w");
  }
  fld_element *element() { return &field_->elems[0]; }
  // The element the cursor is in, as the core hands it to the layer.
  fld_element *current() { return screen_->cur_elem; }
  // The caret at a text offset, as the core keeps it.
  void caret_at(int offset) {
    ASSERT_EQ(wrap_goto_offset(wrap_context_of(field_), offset, 1), 0);
    pi_sync_flush();
    ASSERT_EQ(pi_wrap_cursor_offset(current()), offset);
  }
  // Finds the widget that shows the text: slot 0 of the node when one widget shows the field's
  // occurrences, otherwise the element's own record. The result is null if no record exists yet.
  fw::pi::model::FieldWidget *widget() {
    auto *r = static_cast<pi_field_rec *>(pi_field_record(element()));
    if (r && r->node && r->node->slots && pi_widget_shows_all_occurrences(&r->node->slots[0])) r = &r->node->slots[0];
    return r ? static_cast<fw::pi::model::FieldWidget *>(r->driver_data) : nullptr;
  }
  scr_record *screen_ = nullptr;
  fld_record *field_ = nullptr;
};

// The display-line ops answer from the driver's own copy of the text, broken
// where the core breaks it.
TEST_F(ModelWrapTest, DisplayLinesAreMeasuredOnTheDriversText) {
  ASSERT_NE(widget(), nullptr);
  EXPECT_EQ(widget()->text, kWords);
  wrap_context *ctx = wrap_context_of(field_);
  for (int line = 1; line <= 5; ++line) EXPECT_EQ(wrap_line_offset(ctx, line), (line - 1) * 10) << line;
  struct Bounds {
    int arg, offset, start, end;
  } bounds[] = {{0, 0, 0, 10}, {0, 12, 10, 20}, {1, 12, 10, 19}, {0, 19, 10, 20}, {0, 45, 40, 49}, {1, 49, 40, 49}};
  for (const Bounds &b : bounds) {
    pi_text_line_bounds q{element(), b.offset, -1, -1};
    ASSERT_EQ(pi_model_driver(PI_OP_TEXT_LINE_BOUNDS, b.arg, &q), 0) << b.offset;
    EXPECT_EQ(q.start, b.start) << b.arg << " " << b.offset;
    EXPECT_EQ(q.end, b.end) << b.arg << " " << b.offset;
  }
  struct Move {
    int arg, delta, offset, result;
  } moves[] = {{0, 1, 12, 22}, {0, -1, 12, 2}, {0, 9, 12, 42}, {0, -9, 45, 5}, {0, 1, 38, 48}, {1, 3, 0, 30}, {1, 9, 0, 40}};
  for (const Move &m : moves) {
    pi_text_line_move q{element(), m.delta, m.offset, -1};
    ASSERT_EQ(pi_model_driver(PI_OP_TEXT_LINE_MOVE, m.arg, &q), 0) << m.offset;
    EXPECT_EQ(q.result, m.result) << m.arg << " " << m.delta << " " << m.offset;
  }
  // Offset 49, the end of the text, is still accepted above; 50 lies past it and is refused.
  pi_text_line_bounds beyond{element(), 50, 0, 0};
  EXPECT_NE(pi_model_driver(PI_OP_TEXT_LINE_BOUNDS, 0, &beyond), 0);
  fld_element *plain = &screen_->elem_table[3]->field->elems[0];
  ASSERT_STREQ(pi_field_name(plain->field), "name");
  pi_text_line_move unwrapped{plain, 1, 0, 0};
  EXPECT_NE(pi_model_driver(PI_OP_TEXT_LINE_MOVE, 0, &unwrapped), 0);
}

// Extending a selection in word-wrapped text moves by display lines and
// pages: EXTD one line down from the caret, EXTPU a page of rows back.
TEST_F(ModelWrapTest, SelectionKeysMoveByDisplayLines) {
  // Offset 12 is column 2 of the second line. It becomes the fixed end of the selection, and the
  // keys below move the other end.
  caret_at(12);
  EXPECT_EQ(pi_edit_key(311 /* EXTD */, current()), 1);
  fw::pi::model::FieldWidget *w = widget();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->has_selection);
  EXPECT_EQ(w->sel_start_offset, 12u);
  EXPECT_EQ(w->sel_end_offset, 22u);
  EXPECT_EQ(pi_wrap_cursor_offset(current()), 22) << "the caret on the moving end";
  EXPECT_EQ(pi_edit_key(319 /* EXTPU */, current()), 1);
  // The moving end goes from 22 to the first line and keeps its column, giving 2. It has crossed
  // the fixed end at 12, so start and end change places and the selection is 2 to 12.
  EXPECT_EQ(w->sel_start_offset, 2u) << "three rows back, at most to the first line";
  EXPECT_EQ(w->sel_end_offset, 12u);
  EXPECT_EQ(pi_wrap_cursor_offset(current()), 2);
  // A collapse key ends the selection at its start.
  EXPECT_EQ(pi_edit_key(280 /* LARR */, current()), 1);
  EXPECT_FALSE(w->has_selection);
  EXPECT_EQ(pi_wrap_cursor_offset(current()), 2);
}

// SPGU pages toward the end of the text and SPGD back: the array scrolls so
// that the line a page below the top is on top, and the caret moves a page
// (the field's scroll increment of lines).
TEST_F(ModelWrapTest, PagingKeysScrollTheTextByPages) {
  caret_at(2);
  const int page = field_->scroll->incr;
  ASSERT_GT(page, 0);
  struct Case {
    // The second case starts where the first one ended. A display line is ten characters, so a
    // page of lines moves the caret by ten times the page, from 2 to 2 + 10 * page, and back to 2.
    int key, top, caret;
  } cases[] = {{275 /* SPGU */, 1 + page, 2 + 10 * page}, {276 /* SPGD */, 1, 2}};
  for (const Case &c : cases) {
    EXPECT_EQ(pi_edit_wrap_key(c.key, current()), 1) << c.key;
    pi_sync_flush();
    // The first element's occurrence is the top line as the core counts it, from 1. The driver's
    // top counts from 0, hence the added 1 below.
    EXPECT_EQ(pi_element_occurrence(element()), c.top) << c.key;
    EXPECT_EQ(widget()->top + 1, c.top) << "the driver was told";
    EXPECT_EQ(pi_wrap_cursor_offset(current()), c.caret) << c.key;
  }
}

namespace {

// An array of four elements and a list of 3 rows over 10 occurrences.
void array_and_list(scr_record *s) {
  fwtest::add_field(s, 1, 1, 6, 4, "sales", WT_TEXT);
  fld_record *list = fwtest::add_field(s, 1, 20, 10, 3, "list", WT_LIST);
  fld_make_scrolling(list, 10, 0, 0);
}

}  // namespace

class ModelPutFieldTest : public ModelDriverTest {
 protected:
  void SetUp() override {
    ModelDriverTest::SetUp();
    pi_model_driver(PI_OP_COLOR_TABLE, 16, fw::pi::state().palette);
    fw::pi::state().color_update = pi_color_update_default;
    fwtest::define_screen("base", {}, 10, 40);
    fwtest::library()["pf"] = []() {
      scr_record *s = fwtest::new_screen(10, 40);
      array_and_list(s);
      return s;
    };
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    ASSERT_EQ(sm_r_window("pf", 0, 0), 0);
    screen_ = pi_current_screen();
    const char *sales[] = {"10", "25", "40", "30"};
    for (int o = 1; o <= 4; ++o) ASSERT_GE(sm_i_putfield("sales", o, sales[o - 1]), 0);
    for (int o = 1; o <= 10; ++o) ASSERT_GE(sm_i_putfield("list", o, ("l" + std::to_string(o)).c_str()), 0);
    pi_sync_flush();
  }
  void TearDown() override {
    // The trace is stopped before its file is removed, which also covers a test that ended with
    // the trace still running.
    pi_trace_stop();
    sm_file_remove((dir_ + "/put_trace.txt").c_str());
    ModelDriverTest::TearDown();
  }
  fld_record *named_field(const char *name) {
    for (uint32_t i = 0; i < screen_->n_elems; ++i)
      if (std::string(pi_field_name(screen_->elem_table[i]->field)) == name) return screen_->elem_table[i]->field;
    return nullptr;
  }
  // The text ops a flush sends after a put-field packet, as the trace shows them.
  std::vector<std::string> texts_sent_after_put(const char *field, int occurrence, const char *text) {
    const std::string path = dir_ + "/put_trace.txt";
    sm_file_remove(path.c_str());
    // Started before the packet is queued, so that an operation sent while queueing would be
    // recorded too.
    EXPECT_EQ(pi_trace_start(path.c_str()), 0);
    EXPECT_EQ(pi_queue_put_field(screen_, named_field(field)->elems[0].number, occurrence, text), 0);
    pi_sync_flush();
    pi_trace_stop();
    std::vector<std::string> sent;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("WIDGET_SET_TEXT", 0) == 0) sent.push_back(line.substr(line.find('{')));
    pi_queue_clear();
    return sent;
  }
  scr_record *screen_ = nullptr;
};

// A put-field packet schedules what a field-data notice of its occurrence
// would: the element that shows it, or the widget of all occurrences at it;
// the whole text goes, compared with nothing, as the core holds it.
TEST_F(ModelPutFieldTest, APutFieldPacketUpdatesTheWidgetThatShowsItsOccurrence) {
  fld_record *sales = named_field("sales");
  fld_record *list = named_field("list");
  auto number = [](fld_record *f, int i) { return std::to_string(f->elems[i].number); };
  struct Case {
    const char *field;
    int occurrence;
    std::vector<std::string> sent;
  } cases[] = {
      {"sales", 2, {"{field=" + number(sales, 1) + " occurrence=0 columns=0-5 text=\"25    \"} = 0"}},
      {"sales", 4, {"{field=" + number(sales, 3) + " occurrence=0 columns=0-5 text=\"30    \"} = 0"}},
      {"sales", 1, {"{field=" + number(sales, 0) + " occurrence=0 columns=0-5 text=\"10    \"} = 0"}},
      {"list", 2, {"{field=" + number(list, 0) + " occurrence=2 columns=0-9 text=\"l2        \"} = 0"}},
  };
  // The expected texts are the old ones: "99" is still in the queue, so the flush sends "25"
  // padded to the field's six columns. An array element is named by its own number with occurrence
  // 0, the list by its first element's number with the occurrence itself.
  for (const Case &c : cases) EXPECT_EQ(texts_sent_after_put(c.field, c.occurrence, "99"), c.sent) << c.field << " " << c.occurrence;
  // The core takes the text when it reads the packet: the element shows it,
  // the others keep theirs.
  ASSERT_GE(sm_i_putfield("sales", 2, "99"), 0);
  pi_sync_flush();
  for (int i = 0; i < 4; ++i) {
    auto *r = static_cast<pi_field_rec *>(pi_field_record(&sales->elems[i]));
    auto *w = static_cast<fw::pi::model::FieldWidget *>(r->driver_data);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text.substr(0, 2), std::string(i == 1 ? "99" : i == 0 ? "10" : i == 2 ? "40" : "30")) << i;
  }
}
