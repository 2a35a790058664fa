// Key acquisition: unget stack, play-back, byte sequences, options, timers.
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "executive/modal_state.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/tests/record_bytes.h"

// The Windows headers define a registry right of the same name.
#ifdef KEY_EXECUTE
#undef KEY_EXECUTE
#endif

using namespace fwtest;

namespace {

constexpr int ESC = 27;
constexpr int K_F1 = 0x6001 + 256, K_F2 = 0x6001 + 512, K_UP = 283, K_ESCAPE_KEY = 259;

// A key table like a key file's: rows sorted by their input bytes.
struct TestTable {
  key_xlate_row rows[4];
  key_xlate_table table{};
  TestTable() {
    auto row = [](const char *bytes, int key) {
      key_xlate_row r{};
      std::memcpy(r.input, bytes, std::strlen(bytes));
      r.key = key;
      return r;
    };
    rows[0] = row("\x1b", K_ESCAPE_KEY);        // escape alone
    rows[1] = row("\x1bOP", K_F1);              // escape O P
    rows[2] = row("\x1bOQ", K_F2);              // escape O Q
    rows[3] = row("\x1b[A", K_UP);              // escape [ A
    table.flags = KEY_TABLE_ACTIVE;
    table.n_rows = 4;
    table.rows = rows;
  }
};

std::vector<int> read_all() {
  std::vector<int> keys;
  for (;;) {
    int k = sm_getkey();
    if (k == KEY_LEAVE) break;
    keys.push_back(k);
  }
  return keys;
}

int g_timer_calls = 0;
int idle_timer(int arg) {
  ++g_timer_calls;
  return g_timer_calls == 3 ? 'T' : 0;
}

}  // namespace

TEST_F(ExecTest, UngetKeysComeBackLastInFirstOut) {
  sm_ungetkey(1);
  sm_ungetkey(2);
  sm_ungetkey(3);
  EXPECT_EQ(sm_getkey(), 3);
  EXPECT_EQ(sm_getkey(), 2);
  EXPECT_EQ(sm_getkey(), 1);
}

// The application's input character table (sm_xlate_table slot 1) changes
// every character the reader hands out, and nothing above 255.
TEST_F(ExecTest, InputCharacterTableTranslatesCharacters) {
  unsigned char table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  table['a'] = 'b';
  table[0xE9] = 'e';
  unsigned char *old = sm_xlate_table(1, table);
  for (int key : {int(KEY_EXIT), 0xE9, int('z'), int('a')}) sm_ungetkey(key);
  EXPECT_EQ(sm_getkey(), 'b');
  EXPECT_EQ(sm_getkey(), 'z');
  EXPECT_EQ(sm_getkey(), 'e');
  EXPECT_EQ(sm_getkey(), KEY_EXIT);
  sm_xlate_table(1, old);
  sm_ungetkey('a');
  EXPECT_EQ(sm_getkey(), 'a');
}

TEST_F(ExecTest, PlaybackHookSuppliesKeysInOrder) {
  play({'x', KEY_XMIT, 'y'});
  EXPECT_EQ(sm_getkey(), 'x');
  EXPECT_EQ(sm_getkey(), KEY_XMIT);
  EXPECT_EQ(sm_getkey(), 'y');
  EXPECT_EQ(sm_getkey(), KEY_LEAVE) << "no input left ends the executive";
}

TEST_F(ExecTest, ByteSequencesBecomeLogicalKeys) {
  TestTable t;
  fw::exe::set_key_tables(&t.table);
  struct Case {
    std::vector<int> bytes;
    int timeout;
    std::vector<int> keys;
  } cases[] = {
      {{ESC, '[', 'A', 'z'}, 0, {K_UP, 'z'}},
      {{ESC, 'O', 'Q'}, 0, {K_F2}},
      // A prefix that is a key itself: delivered when the time-out passes.
      {{ESC}, 5, {K_ESCAPE_KEY}},
      // Without a time-out, the next byte decides; it is read again as fresh input.
      {{ESC, 'x'}, 0, {K_ESCAPE_KEY, 'x'}},
      // A longer sequence that fails after a complete shorter key.
      {{ESC, 'O', 'Z'}, 0, {K_ESCAPE_KEY, 'O', 'Z'}},
      // A control byte that begins no sequence is its own key.
      {{1, 'a'}, 0, {1, 'a'}},
      // Printable bytes never enter the matcher.
      {{'[', 'A'}, 0, {'[', 'A'}},
  };
  for (const Case &c : cases) {
    fw::exe::reset_keys();
    fw::exe::set_key_tables(&t.table);
    fw::exe::set_key_timeout(c.timeout);
    terminal_bytes().assign(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(read_all(), c.keys) << "case with " << c.bytes.size() << " bytes, time-out " << c.timeout;
  }
}

// The window driver queues a key without a character as the bytes 0, its
// virtual key and its modifiers with bit 0 set; its key table's rows begin
// with that 0.
TEST_F(ExecTest, VirtualKeysOfTheWindowDriverBeginWithAZeroByte) {
  constexpr int K_HELP = 261;
  auto row = [](std::initializer_list<int> bytes, int key) {
    key_xlate_row r{};
    int i = 0;
    for (int b : bytes) r.input[i++] = static_cast<unsigned char>(b);
    r.key = key;
    return r;
  };
  // Up arrow, F1 and F2 of the driver, Ctrl-G and ESC; sorted as a key file's rows.
  key_xlate_row rows[] = {row({0, 0x26, 1}, K_UP), row({0, 0x70, 1}, K_HELP), row({0, 0x71, 1}, K_F2),
                          row({7}, KEY_XMIT), row({ESC}, K_ESCAPE_KEY)};
  std::sort(std::begin(rows), std::end(rows),
            [](const key_xlate_row &a, const key_xlate_row &b) { return std::memcmp(a.input, b.input, 8) < 0; });
  key_xlate_table table{};
  table.flags = KEY_TABLE_ACTIVE;
  table.n_rows = static_cast<int>(std::size(rows));
  table.rows = rows;
  struct Case {
    std::vector<int> bytes;
    std::vector<int> keys;
  } cases[] = {
      {{0, 0x71, 1}, {K_F2}},
      {{0, 0x26, 1, 'z'}, {K_UP, 'z'}},
      {{'a', 0, 0x70, 1, 0, 0x71, 1, 'b'}, {'a', K_HELP, K_F2, 'b'}},
      // A key the table lacks is dropped whole, none of its bytes read as
      // a character or a key: a virtual key no row knows (Shift+Ctrl+A)
      // with its modifier byte (7, Ctrl G), a known one with modifiers no
      // row has (Alt+Down: "(" and Tab; Alt+Up: "&" and Tab).
      {{0, 'A', 7, 'x'}, {'x'}},
      {{0, 0x28, 9, 'b', 0, 0x26, 9}, {'b'}},
      {{0, 0x08, 9, 0, 0x71, 1}, {K_F2}},
      // After a virtual key no row knows, only a modifier byte is taken
      // for its own; anything else is fresh input.
      {{0, 'A', 'z', 7}, {'z', KEY_XMIT}},
      // A NUL byte alone is no key.
      {{0}, {}},
  };
  for (const Case &c : cases) {
    fw::exe::reset_keys();
    fw::exe::set_key_tables(&table);
    fw::exe::set_key_timeout(0);
    terminal_bytes().assign(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(read_all(), c.keys) << "case with " << c.bytes.size() << " bytes";
    EXPECT_TRUE(terminal_bytes().empty()) << "read up to the end of input";
  }
}

// A key file of the record format: one main table, rows {key, bytes} of width 3.
std::string key_file(std::initializer_list<std::pair<int, const char *>> list) {
  std::string body;
  for (auto [key, bytes] : list) {
    fwtest::u16(body, static_cast<unsigned>(key));
    std::string b(bytes);
    b.resize(3, '\0');
    body += b;
  }
  return fwtest::RecordFile(7).record(11, 3, static_cast<unsigned>(list.size()), body).end();
}

TEST_F(ExecTest, KeyReaderUsesTheLoadedKeyFileAndItsTimeOut) {
  const std::string file = key_file({{K_ESCAPE_KEY, "\x1b"}, {K_UP, "\x1b[A"}});
  ASSERT_EQ(key_init_image(file.data()), 0);
  struct Case {
    const char *timeout;  // video string 73
    std::vector<int> bytes, keys;
  } cases[] = {
      {"", {ESC, '[', 'A', 'z'}, {K_UP, 'z'}},
      // Escape alone: with a time-out it is delivered when nothing follows...
      {"\x03", {ESC}, {K_ESCAPE_KEY}},
      // ...without one only the next byte could decide, and none comes.
      {"", {ESC}, {}},
      {"", {ESC, 'x'}, {K_ESCAPE_KEY, 'x'}},
  };
  for (const Case &c : cases) {
    fw::exe::reset_keys();
    video_set_string(73, c.timeout);
    EXPECT_EQ(fw::exe::key_timeout_in_use(), c.timeout[0]);
    terminal_bytes().assign(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(read_all(), c.keys) << "time-out " << int(c.timeout[0]) << ", " << c.bytes.size() << " bytes";
  }
  // A test's own tables take the place of the file's until put back.
  TestTable t;
  fw::exe::set_key_tables(&t.table);
  EXPECT_EQ(fw::exe::key_tables_in_use(), &t.table);
  fw::exe::set_key_tables(nullptr);
  EXPECT_EQ(fw::exe::key_tables_in_use(), key_tables());
  fw::keys_video::reset();
  EXPECT_EQ(fw::exe::key_tables_in_use(), nullptr);
}

TEST_F(ExecTest, KeyOptions) {
  EXPECT_EQ(sm_keyoption(65, KEY_XLATE, 300), -1);
  EXPECT_EQ(sm_keyoption(325, KEY_ROUTING, 1), -1);
  EXPECT_EQ(sm_keyoption(KEY_EXIT, 7, 1), -1);
  EXPECT_EQ(sm_keyoption(KEY_EXIT, KEY_ROUTING, KEY_RETURN), 3);
  EXPECT_EQ(sm_keyoption(KEY_EXIT, KEY_ROUTING, 3), KEY_RETURN);
  EXPECT_EQ(sm_keyoption(265, KEY_GROUP, 0x10), 0x80);  // TAB's group bits
  EXPECT_EQ(sm_keyoption(KEY_XMIT, KEY_XLATE, KEY_EXIT), KEY_XMIT);
  EXPECT_EQ(key_translated(KEY_XMIT), KEY_EXIT);
  EXPECT_EQ(key_routing(' '), 21);
}

TEST_F(ExecTest, ThePresentationVideoSettingsLeaveTheDefaultRouting) {
  // A routing change made before must not survive the settings' rebuild.
  sm_keyoption('a', KEY_ROUTING, 0);
  const inq_state display = *inq_display_state();
  const int masks[] = {sm_inquire(I_LMASK), sm_inquire(I_AMASK), sm_inquire(I_AFLAGS), sm_inquire(I_LFLAGS)};
  ASSERT_EQ(rt_gui_video_defaults(), 0);
  EXPECT_EQ(video_string(20), nullptr) << "no routing table of its own";
  EXPECT_EQ(key_routing(' '), 21);
  EXPECT_EQ(key_routing('a'), KEY_EXECUTE);
  EXPECT_EQ(key_routing(KEY_EXIT), 3);
  EXPECT_EQ(key_routing(KEY_CLWIN), KEY_RETURN);
  EXPECT_EQ(key_translated(KEY_XMIT), KEY_XMIT);
  *inq_display_state() = display;
  const int codes[] = {I_LMASK, I_AMASK, I_AFLAGS, I_LFLAGS};
  for (int i = 0; i < 4; ++i) sm_iset(codes[i], masks[i]);
}

TEST_F(ExecTest, InsertKeyActsAtOnceAndReachesTheLoopOnlyWhenRoutedReturn) {
  terminal_bytes().assign({KEY_INS, 'a'});
  EXPECT_EQ(sm_getkey(), 'a');
  EXPECT_EQ(key_insert_mode(), 1);
  sm_keyoption(KEY_INS, KEY_ROUTING, 3);
  terminal_bytes().assign({KEY_INS});
  EXPECT_EQ(sm_getkey(), KEY_INS);
  EXPECT_EQ(key_insert_mode(), 0);
}

// The inquiry's insert and add modes are the key reader's: the INS key shows
// in sm_inquire, and sm_iset toggles the reader (which tells the cursor hook).
int g_inscrsr_calls = 0;
int count_inscrsr(int) { return ++g_inscrsr_calls; }

TEST_F(ExecTest, InquiryInsertAndAddModesAreTheKeyReaders) {
  g_inscrsr_calls = 0;
  ASSERT_EQ(reg_install_single(INSCRSR_FUNC, fw::script::reg_fn(&count_inscrsr)), 0);
  terminal_bytes().assign({KEY_INS, 'a'});
  EXPECT_EQ(sm_getkey(), 'a');
  EXPECT_EQ(sm_inquire(I_INSMODE), 1) << "the INS key";
  EXPECT_EQ(sm_iset(I_INSMODE, 0), 1);
  EXPECT_EQ(key_insert_mode(), 0) << "toggled in the key reader";
  EXPECT_EQ(g_inscrsr_calls, 2) << "the cursor hook heard both toggles";
  EXPECT_EQ(sm_iset(I_INSMODE, 2), 0) << "more than bit 0 differs: nothing changes";
  EXPECT_EQ(key_insert_mode(), 0);
  EXPECT_EQ(sm_iset(I_ADDMODE, 1), 0);
  EXPECT_EQ(key_add_mode(), 1);
  EXPECT_EQ(sm_inquire(I_ADDMODE), 1);
  EXPECT_EQ(sm_iset(I_ADDMODE, 0), 1);
  EXPECT_EQ(key_add_mode(), 0);
}

TEST_F(ExecTest, AbortFlag) {
  // Disabled at start: ABORT is dropped.
  terminal_bytes().assign({KEY_ABORT, 'a'});
  EXPECT_EQ(sm_getkey(), 'a');
  EXPECT_EQ(sm_isabort(ABT_OFF), ABT_DISABLE);
  sm_ungetkey('q');
  terminal_bytes().assign({KEY_ABORT});
  EXPECT_EQ(sm_keyhit(1), 1);
  EXPECT_EQ(sm_getkey(), 'q');
  EXPECT_EQ(sm_getkey(), KEY_ABORT);
  EXPECT_EQ(sm_isabort(ABT_NOCHANGE), ABT_ON);
  sm_ungetkey('w');
  EXPECT_EQ(sm_getkey(), KEY_ABORT) << "while on, every read is ABORT";
  sm_isabort(ABT_OFF);
  EXPECT_EQ(sm_getkey(), 'w');
}

TEST_F(ExecTest, IdleTimerFiresInsideTheKeyWait) {
  g_timer_calls = 0;
  reg_func_entry row{"t", fw::script::reg_fn(&idle_timer), REG_IMPL_NATIVE, 0, 2, 0};
  int count = 1;
  sm_install(TIMEOUT_FUNC, &row, &count);
  // A timed wait of 10 tenths with an idle timer of 2 tenths: it runs at 2,
  // 4 and 6, and its third answer is pushed as a key that ends the wait.
  EXPECT_EQ(sm_keyhit(10), 1);
  EXPECT_EQ(g_timer_calls, 3);
  EXPECT_EQ(sm_getkey(), 'T');
  // Without a key from the timer, the wait runs out.
  g_timer_calls = 10;
  EXPECT_EQ(sm_keyhit(5), 0);
  EXPECT_EQ(g_timer_calls, 12);
}

// While the engine runs a loop of its own (a menu, the file box) the timers
// rest for the wait; afterwards they run again.
TEST_F(ExecTest, TimersRestWhileTheEngineRunsALoopOfItsOwn) {
  g_timer_calls = 10;
  reg_func_entry row{"t", fw::script::reg_fn(&idle_timer), REG_IMPL_NATIVE, 0, 2, 0};
  int count = 1;
  sm_install(TIMEOUT_FUNC, &row, &count);
  for (int word : {EXE_MODAL_MENU, EXE_MODAL_FILE_BOX}) {
    const int old = exe_modal_input_set(word);
    EXPECT_EQ(sm_keyhit(5), 0);
    EXPECT_EQ(g_timer_calls, 10) << word;
    exe_modal_input_set(old);
  }
  EXPECT_EQ(sm_keyhit(5), 0);
  EXPECT_EQ(g_timer_calls, 12);
}

TEST_F(ExecTest, AsyncFunctionAnsweringMinusOneIsOffForTheWait) {
  static int calls;
  calls = 0;
  reg_func_entry row{"a", fw::script::reg_fn(+[]() { ++calls; return -1; }), REG_IMPL_NATIVE, 0, 1, 0};
  int count = 1;
  sm_install(ASYNC_FUNC, &row, &count);
  EXPECT_EQ(sm_keyhit(6), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(ExecTest, PlaybackFileHandsOutNamedKeysAndTexts) {
  char path[] = "/tmp/fwplayXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char text[] = "# a comment\n\"ab\" XMIT\nNOSUCHKEY EXIT\n";
  ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
  close(fd);
  ASSERT_EQ(exe_playback_file(path), 0);
  EXPECT_EQ(sm_getkey(), 'a');
  EXPECT_EQ(sm_getkey(), 'b');
  EXPECT_EQ(sm_getkey(), KEY_XMIT);
  EXPECT_EQ(sm_getkey(), KEY_EXIT);
  EXPECT_EQ(sm_getkey(), KEY_LEAVE);
  unlink(path);
  EXPECT_EQ(exe_playback_file("/nonexistent/keys"), -1);
}

TEST_F(ExecTest, KeySequenceTimeOutComesFromTheVideoFileUnlessSet) {
  TestTable t;
  const char five[] = {5, 0};
  struct Case {
    const char *video73;
    int set;  // -1: none, the video file's
    std::vector<int> keys;
  } cases[] = {
      // The video file's time-out lets an escape alone be a key of its own.
      {five, -1, {K_ESCAPE_KEY}},
      // Without one the escape waits for the next byte, and none comes.
      {"", -1, {}},
      // A time-out set by the program wins over the video file's.
      {five, 0, {}},
  };
  for (const Case &c : cases) {
    fw::exe::reset_keys();
    fw::exe::set_key_tables(&t.table);
    if (c.set >= 0) fw::exe::set_key_timeout(c.set);
    video_set_string(73, c.video73);
    terminal_bytes().assign({ESC});
    EXPECT_EQ(read_all(), c.keys) << "video time-out " << int(c.video73[0]) << ", set " << c.set;
  }
  video_set_string(73, "");
}
