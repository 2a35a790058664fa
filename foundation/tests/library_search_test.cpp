// The older library format, the sm_l_ open and close API, and the search for
// files and objects.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/hooks/messages.h"
#include "foundation/library.h"
#include "foundation/library/file_search.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Truncates first, so a path written twice holds just the latest bytes. Binary mode keeps a 0x0A
// byte from becoming two bytes on Windows, which would shift every later offset.
void put_bytes(const fs::path &p, const Bytes &b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Builds a 12-byte file header: "QV", a 16-bit 12 that equals the header's own size, the product
// version at offset 6, the file type at 8 and the format at 10. The 16-bit fields are big-endian,
// so product 0x0603 is stored as the bytes 06 03.
Bytes file_header(int product, int type, int format) {
  Bytes b = {'Q', 'V', 0, 12, 0, 0, 0, 0, static_cast<unsigned char>(type), 0, 0, 0};
  fw::be::put_u16(b.data() + 6, static_cast<uint16_t>(product));
  fw::be::put_u16(b.data() + 10, static_cast<uint16_t>(format));
  return b;
}

// Appends a record with a 6-byte head: type, subtype, a 16-bit length that counts the head too,
// and a 16-bit count. A 6-byte body such as "screen" therefore gets length 12. The length is cut
// to 16 bits, so a body must not exceed 65529 bytes; use long_record beyond that.
void short_record(Bytes &b, int type, int subtype, const Bytes &body, int count = 0) {
  Bytes h(6, 0);
  h[0] = static_cast<unsigned char>(type);
  h[1] = static_cast<unsigned char>(subtype);
  fw::be::put_u16(h.data() + 2, static_cast<uint16_t>(body.size() + 6));
  fw::be::put_u16(h.data() + 4, static_cast<uint16_t>(count));
  b.insert(b.end(), h.begin(), h.end());
  b.insert(b.end(), body.begin(), body.end());
}

// Same idea with a 12-byte head and a 32-bit length at offset 6, again counting the head. It
// carries content that may pass 64 KB.
void long_record(Bytes &b, int type, int subtype, const Bytes &body) {
  Bytes h(12, 0);
  h[0] = static_cast<unsigned char>(type);
  h[1] = static_cast<unsigned char>(subtype);
  fw::be::put_u32(h.data() + 6, static_cast<uint32_t>(body.size() + 12));
  b.insert(b.end(), h.begin(), h.end());
  b.insert(b.end(), body.begin(), body.end());
}

// An end record is a bare 6-byte head of type 0xFF whose length field is 6, so it has no body.
void end_record(Bytes &b) { b.insert(b.end(), {0xFF, 0, 0, 6, 0, 0}); }

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A member of the record layout: the header record, then the content record.
void old_member(Bytes &b, const std::string &user, const std::string &date, const std::string &name,
                int type, const std::string &content) {
  // The fixed part is 50 bytes: user from offset 25, date from 34, and the name straight after it
  // with no terminator, so its length follows from the record length. "screen1" gives a body of 57
  // and a record length of 63. A user longer than 9 characters would run into the date. The
  // member's type travels as the subtype of the content record.
  Bytes body(50, 0);
  std::copy(user.begin(), user.end(), body.begin() + 25);
  std::copy(date.begin(), date.end(), body.begin() + 34);
  body.insert(body.end(), name.begin(), name.end());
  short_record(b, 40, 0, body);
  long_record(b, 41, type, text(content));
}

// Sizes the result by the whole stream but reads from the current position, so the caller must
// pass a stream that stands at its start. An empty stream is not read at all.
std::string read_all(cfile *s) {
  std::string out(static_cast<size_t>(cf_size(s)), '\0');
  if (!out.empty()) cf_read(s, out.data(), static_cast<int>(out.size()));
  return out;
}

std::vector<std::string> g_errors;
// One message may arrive in several pieces. Pieces are joined until one comes with line_end set,
// which adds the newline; the next call sees that newline and starts a new entry. Expected texts
// in the tests therefore end in "\n", and g_errors.size() counts messages, not calls.
int capture(const char *text, int line_end) {
  if (g_errors.empty() || g_errors.back().find('\n') != std::string::npos) g_errors.emplace_back();
  g_errors.back() += text;
  if (line_end) g_errors.back() += '\n';
  return 0;
}

std::map<std::string, std::string> g_env;
// Names missing from g_env read as unset, so the real environment cannot influence a test through
// this hook. The returned pointer belongs to the map and lasts until that entry is changed or
// cleared.
const char *env(const char *name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

class LibrarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::library::reset();
    fw::filesearch::reset();
    lib6_register();
    lib8_register();
    // The process id and the test name keep tests that run at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() / ("fw-libsearch-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    g_errors.clear();
    g_env.clear();
    g_env["USER"] = "tester";
    cfg_set_getenv_hook(env);
    rt_set_err_print_hook(capture);
    cwd = fs::current_path();
    // The tests open libraries by bare names such as "app.lib", which resolve against the current
    // directory. The old directory is saved first for TearDown.
    fs::current_path(dir);
  }
  void TearDown() override {
    // Leave the directory before removing it: Windows refuses to delete a process's current
    // directory.
    fs::current_path(cwd);
    fw::library::reset();
    fw::filesearch::reset();
    cfg_set_getenv_hook(nullptr);
    // The search path is global state; without this, the path set by one test would still name
    // deleted directories in the next.
    sm_soption(SO_PATH, nullptr);
    rt_set_err_print_hook(nullptr);
    fs::remove_all(dir);
  }
  // Creates a library file and releases it again, so a test that opens it goes through a load from
  // disk. A failed ASSERT here ends just this helper, not the calling test. The map hands members
  // over in name order.
  void make_library(const fs::path &p, const std::map<std::string, Bytes> &members) {
    lib_error_info e{};
    klib *lib = lib_open_path(p.string().c_str(), CF_MODE_CREATE, &e);
    ASSERT_NE(lib, nullptr);
    for (auto &[name, bytes] : members) {
      cfile *m = cf_open_memory_data(bytes.data(), static_cast<int>(bytes.size()));
      ASSERT_EQ(lib_put_member(lib, name.c_str(), m), 0);
      cf_close(m, 0);
      lib_checkin(lib, name.c_str());
    }
    lib_release(lib);
  }
  // A minimal typed file: 12 bytes of file header, a 6-byte record head, the payload, and a 6-byte
  // end record. The payload thus starts at offset 18 and the total is its length plus 24, numbers
  // that ObjectSearchOrder relies on.
  static Bytes typed(int type, const std::string &payload) {
    Bytes b = file_header(CF_PRODUCT_VERSION, type, 0);
    short_record(b, 1, 0, text(payload));
    end_record(b);
    return b;
  }
  fs::path dir, cwd;
};

// Member records of the older layout with a damaged length: the open fails
// with a format error instead of reading past the file or aborting.
TEST_F(LibrarySearch, OlderRecordLayoutWithADamagedLengthIsAFormatError) {
  // The first record claims a length of 2, less than its own 6-byte head. The second claims
  // 0xFFF0, or 65520, with three body bytes behind its head.
  struct Case {
    const char *name;
    Bytes record;
  } cases[] = {
      {"shorter than its header", {40, 0, 0, 2, 0, 0}},
      {"past the end of the file", {40, 0, 0xFF, 0xF0, 0, 0, 1, 2, 3}},
  };
  for (const Case &c : cases) {
    Bytes b = file_header(0x0603, CF_TYPE_LIBRARY, 0);
    // An intact member comes first, so the loader has already accepted an entry when it meets the
    // damaged record.
    old_member(b, "bob", "19991231 235959", "screen1", CF_TYPE_SCREEN, "first");
    b.insert(b.end(), c.record.begin(), c.record.end());
    end_record(b);
    put_bytes(dir / "damaged.lib", b);
    lib_error_info e{};
    klib *lib = lib_open_path((dir / "damaged.lib").string().c_str(), CF_MODE_READ, &e);
    EXPECT_EQ(lib, nullptr) << c.name;
    EXPECT_EQ(e.code, LIB_ERR_FORMAT) << c.name;
    if (lib) lib_release(lib);
  }
}

TEST_F(LibrarySearch, OlderRecordLayoutOpensReadOnlyWithTheDowngradeNote) {
  Bytes b = file_header(0x0603, CF_TYPE_LIBRARY, 0);
  old_member(b, "bob", "19991231 235959", "screen1", CF_TYPE_SCREEN, "first");
  old_member(b, "", "", "screen1", CF_TYPE_SCREEN, "duplicate");  // the first one stays
  old_member(b, "ann", "not a date", "other", CF_TYPE_RAW, "raw bytes");
  end_record(b);
  put_bytes(dir / "old.lib", b);

  lib_error_info e{};
  // Taken before the open, because a member with an unreadable date gets the time of loading;
  // comparing with "not earlier than this" holds even if the clock ticks in between.
  const std::time_t before = std::time(nullptr);
  klib *lib = lib_open_path((dir / "old.lib").string().c_str(), CF_MODE_UPDATE, &e);
  ASSERT_NE(lib, nullptr);
  // The open succeeds and still fills in an error code: a caller that asked for update must look
  // at e as well as at the returned pointer to learn that it got a read-only library.
  EXPECT_EQ(e.code, LIB_ERR_ROVERS);
  EXPECT_EQ(e.err_no, 1);
  EXPECT_EQ(lib->format_code, LIB_FORMAT_OLD);
  EXPECT_EQ(lib_flags(lib, 0, 0) & LIB_ST_WRITABLE, 0);

  std::vector<std::string> names;
  keiter *it = lib_keiter_new(lib, -1);
  while (lib_member_entry *m = lib_keiter_next(it)) names.push_back(m->name);
  lib_keiter_free(it);
  // The listing is in name order, not file order, since "screen1" was stored first. The duplicate
  // adds no second entry.
  EXPECT_EQ(names, (std::vector<std::string>{"other", "screen1"}));

  lib_member_entry *s1 = lib_find(lib, "screen1");
  ASSERT_NE(s1, nullptr);
  // The stored date is local time. tm_year counts from 1900 and tm_mon from 0, so 99 and 11 mean
  // December 1999; tm_isdst of -1 lets mktime work out daylight saving itself.
  std::tm t{};
  t.tm_year = 99, t.tm_mon = 11, t.tm_mday = 31, t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 59, t.tm_isdst = -1;
  EXPECT_EQ(s1->modified.time, static_cast<int32_t>(std::mktime(&t)));
  EXPECT_STREQ(s1->modified.user, "bob");
  EXPECT_GE(lib_find(lib, "other")->modified.time, static_cast<int32_t>(before));  // unreadable date: now

  lib_member_stream *ms = lib_open_member(lib, "screen1", 0, -1);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(read_all(&ms->hdr), "first");
  cf_close(&ms->hdr, 0);
  // The same member opened for writing is refused, although reading it has just worked.
  EXPECT_EQ(lib_open_member(lib, "screen1", 1, -1), nullptr);
  lib_release(lib);
}

// This layout keeps names, positions and types in separate records, matched by index. Sizes are
// split: the low 16 bits sit in the table record and the high half in the types record. The two
// members test both halves.
TEST_F(LibrarySearch, OlderTableLayoutReadsUnsignedAndHighHalfSizes) {
  // 6.1: a size field with its top bit set, and a high half adding 65536.
  const std::string big(0x8001, 'x');
  const std::string huge(65536 + 3, 'y');
  // Names are NUL-terminated and found by byte offset: "big" starts at 0 and "huge" at 4. The last
  // NUL is added by hand because appending a literal leaves its terminator out.
  Bytes pool = text(std::string("big") + '\0' + "huge" + '\0');
  // Two entries of 8 bytes: name offset (16 bits), content offset (32 bits), low half of the size
  // (16 bits). The first size is 0x8001, which is 32769 but would be -32767 if read as signed. The
  // second entry's content starts right after the first's.
  Bytes table(16, 0);
  fw::be::put_u16(table.data(), 0);
  fw::be::put_u32(table.data() + 2, 0);
  fw::be::put_u16(table.data() + 6, 0x8001);
  fw::be::put_u16(table.data() + 8, 4);
  fw::be::put_u32(table.data() + 10, static_cast<uint32_t>(big.size()));
  fw::be::put_u16(table.data() + 14, 3);
  // Two entries of 4 bytes: a type, then the high half of the size. For "huge" the high half is 1,
  // so its size is 1 * 65536 + 3 = 65539; for "big" it stays 0.
  Bytes types(8, 0);
  fw::be::put_u16(types.data(), 0xFFFF);
  fw::be::put_u16(types.data() + 4, CF_TYPE_RAW);
  fw::be::put_u16(types.data() + 6, 1);
  Bytes b = file_header(0x0601, CF_TYPE_LIBRARY, 0);
  short_record(b, 10, 0, pool);
  short_record(b, 11, 0, table, 2);
  // Both contents lie back to back in one record of 32769 + 65539 = 98308 bytes, too long for a
  // 16-bit record length.
  long_record(b, 20, 0, text(big + huge));
  short_record(b, 30, 0, types);
  end_record(b);
  put_bytes(dir / "table.lib", b);
  lib_error_info e{};
  klib *lib = lib_open_path((dir / "table.lib").string().c_str(), CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  EXPECT_EQ(lib_find(lib, "big")->size, 0x8001);
  EXPECT_EQ(lib_find(lib, "huge")->size, 65539);
  lib_member_stream *ms = lib_open_member(lib, "huge", 0, -1);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(read_all(&ms->hdr), huge);
  cf_close(&ms->hdr, 0);
  lib_release(lib);

  // 1538 is 0x0602. This version is refused although 0x0601 and 0x0603 load, and err_no reports
  // the version that was found.
  Bytes v62 = file_header(1538, CF_TYPE_LIBRARY, 0);
  end_record(v62);
  put_bytes(dir / "v62.lib", v62);
  EXPECT_EQ(lib_open_path((dir / "v62.lib").string().c_str(), CF_MODE_READ, &e), nullptr);
  EXPECT_EQ(e.code, LIB_ERR_BADVERS);
  EXPECT_EQ(e.err_no, 1538);
}

TEST_F(LibrarySearch, OpenAndCloseByName) {
  make_library(dir / "app.lib", {{"s", typed(0, "screen")}});
  const int n = sm_l_open("app.lib");
  ASSERT_GT(n, 0);
  EXPECT_EQ(sm_l_open("app.lib"), n);  // already open: the same number, no message
  EXPECT_TRUE(g_errors.empty());
  // A library already open as an ordinary one cannot also become the system library; the refusal
  // leaves one message and the first open intact.
  EXPECT_EQ(sm_l_open_syslib("app.lib"), -1);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(lopen_number_of("app.lib"), n);
  // The name with the current directory in front names the same library.
  EXPECT_EQ(lopen_number_of((fs::current_path() / "app.lib").string().c_str()), n);
  // The whole path is compared, so an equal file name in another directory does not match.
  EXPECT_EQ(lopen_number_of((fs::current_path() / "one" / "app.lib").string().c_str()), -1);
  EXPECT_EQ(sm_l_close(n), 0);
  // A number that is no longer open gives -2, and the close above does not free it for reuse: the
  // next open gets a higher one.
  EXPECT_EQ(sm_l_close(n), -2);

  const int s = sm_l_open_syslib("app.lib");
  ASSERT_GT(s, n);
  EXPECT_EQ(sm_l_open_syslib("app.lib"), s);
  EXPECT_NE(lib_by_number(s)->user_flags & LIB_UF_SYSTEM, 0u);

  // The refusal above is still in the list, and the check below looks at entry 0.
  g_errors.clear();
  EXPECT_EQ(sm_l_open_syslib("zuvrun5.lib"), -1);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_EQ(g_errors[0], "Error: library zuvrun5.lib could not be opened.\n");

  put_bytes(dir / "junk.lib", text("not a library at all"));
  EXPECT_EQ(sm_l_open("junk.lib"), -1);  // the search only takes library files
  // A proper library file by its type, but with a product version the loader does not accept. The
  // result -3 tells "found but unusable" apart from -1, "not found".
  Bytes v8 = file_header(0x0801, CF_TYPE_LIBRARY, 0x0201);
  end_record(v8);
  put_bytes(dir / "v8.lib", v8);
  EXPECT_EQ(sm_l_open("v8"), -3);  // found with its extension, but not usable
  EXPECT_EQ(sm_l_close_all(), 0);
  EXPECT_EQ(lib_by_number(s), nullptr);
  // Closing with nothing open also counts as success.
  EXPECT_EQ(sm_l_close_all(), 0);
}

// Catalog texts are outside input: one with other conversions than its one
// "%s" is shown as it stands, never used as a format.
std::vector<std::string> g_boxes;
TEST_F(LibrarySearch, RefusalTextsAreFormattedOnlyWhenTheyFit) {
  make_library(dir / "app.lib", {});
  const int n = sm_l_open("app.lib");
  ASSERT_GT(n, 0);
  const msg_show_hooks saved = msg_hooks;
  const int started = rt_started;
  // The hook is a plain function pointer, so the lambda can capture nothing and has to collect
  // into the global g_boxes.
  msg_hooks.message_box = [](const char *text, const char *, int, const char *) {
    g_boxes.push_back(text);
    return 1;
  };
  msg_hooks.suppressed = nullptr;
  // With this set, the test expects refusals in the message box instead of at the print hook that
  // OpenAndCloseByName reads. The old value is put back at the end.
  rt_started = 1;
  // The second text has no place for the name, yet its "%%" still comes out as a single "%". The
  // last two must appear unchanged: formatting "%s%n%s" with one argument would write through a
  // pointer that was not passed.
  struct Case {
    const char *text, *shown;
  } cases[] = {
      {"Reopen %s as the system library", "Reopen app.lib as the system library"},
      {"Reopen 100%% as system", "Reopen 100% as system"},
      {"Reopen %s%n%s", "Reopen %s%n%s"},
      {"Reopen %d", "Reopen %d"},
  };
  for (const Case &c : cases) {
    g_boxes.clear();
    ASSERT_EQ(sm_msg_set(33101, c.text), 0);
    EXPECT_EQ(sm_l_open_syslib("app.lib"), -1);
    ASSERT_EQ(g_boxes.size(), 1u) << c.text;
    EXPECT_EQ(g_boxes[0], c.shown);
  }
  rt_started = started;
  msg_hooks = saved;
  // Takes back the replaced text, since message 33101 is shared with the other tests in the
  // process.
  sm_msg_set(33101, nullptr);
}

TEST_F(LibrarySearch, WriteOpenOfAReadOnlyFileWarnsAndOpensReadOnly) {
  make_library(dir / "ro.lib", {});
#ifdef _WIN32
  fs::permissions(dir / "ro.lib", fs::perms::owner_read | fs::perms::group_read);
  // Whether a write open is refused is the system's answer, not access()'s:
  // Wine run by root, for one, says "read-only" and writes all the same.
  if (FILE *probe = std::fopen((dir / "ro.lib").string().c_str(), "r+b")) {
    std::fclose(probe);
    fs::permissions(dir / "ro.lib", fs::perms::owner_write, fs::perm_options::add);
    GTEST_SKIP() << "running with rights that ignore file modes";
  }
  const int n = sm_l_open_write("ro.lib");
  ASSERT_GT(n, 0);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_EQ(g_errors[0], "Warning: library ro.lib opened read-only.\n");
  EXPECT_EQ(lib_by_number(n)->user_flags & LIB_UF_WRITABLE, 0u);
  sm_l_close_all();
  fs::permissions(dir / "ro.lib", fs::perms::owner_write, fs::perm_options::add);  // removable again
#else
  fs::permissions(dir / "ro.lib", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Reports by number instead of by EXPECT, because it may run in a child process whose exit code
  // is all the parent sees: 1 for not opened, 2 for a missing warning, 3 for a library still
  // marked writable, 0 for success. It needs the current directory from SetUp, as the library name
  // is relative.
  auto check = [] {
    const int n = sm_l_open_write("ro.lib");
    if (n <= 0) return 1;
    if (g_errors.empty() || g_errors[0] != "Warning: library ro.lib opened read-only.\n") return 2;
    return (lib_by_number(n)->user_flags & LIB_UF_WRITABLE) ? 3 : 0;
  };
  // An ordinary user is really denied here, so the check can run in this process. Otherwise the
  // child below gives up its rights, the group before the user, because after setuid it could no
  // longer change its group.
  if (access((dir / "ro.lib").c_str(), W_OK) != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  // Root writes read-only files: check as an unprivileged user in a child.
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(10);
        std::_Exit(check());
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(LibrarySearch, DiskSearchFollowsThePathAndChecksTheType) {
  put_bytes(dir / "one" / "main", typed(CF_TYPE_MENU, "menu in one"));
  put_bytes(dir / "two" / "main.scr", typed(CF_TYPE_SCREEN, "screen in two"));
  // Mixes both separators, ";" and "|", with spaces around the entries and an empty last entry,
  // none of which may keep "two" from being found.
  std::string path = " " + (dir / "one").string() + " ; " + (dir / "two").string() + " |";
  sm_soption(SO_PATH, path.c_str());
  // "one" comes first on the path and holds an exact "main", but that is a menu. The search has to
  // pass over it and go on to "two", where the name matches once the screen extension is added.
  cfile *s = cf_find_on_path("main", CF_TYPE_SCREEN, CF_MODE_READ);
  ASSERT_NE(s, nullptr);
  char name[300];
  EXPECT_STREQ(cf_name(s, 2, name), "main.scr");
  cf_file_header fh{};
  // The search looked at the header to learn the type, yet the caller can still read it from the
  // returned stream without seeking.
  EXPECT_EQ(cf_read_file_header(s, &fh), 0);
  EXPECT_EQ(fh.file_type, CF_TYPE_SCREEN);
  cf_close(s, 0);
  s = cf_find_on_path("main", CF_TYPE_MENU, CF_MODE_READ);
  ASSERT_NE(s, nullptr);
  cf_close(s, 0);
  EXPECT_EQ(cf_find_on_path("main", CF_TYPE_REPORT, CF_MODE_READ), nullptr);
  EXPECT_EQ(cf_find_on_path("", CF_TYPE_SCREEN, CF_MODE_READ), nullptr);
}

const Bytes *g_resident = nullptr;
// Answers just for the name with its extension, while the test asks for "form", so the search must
// try the extended name here too. The bytes stay owned by g_resident's vector, which has to
// outlive a stream opened on them.
const void *resident(const char *name, int *length) {
  if (!g_resident || std::string(name) != "form.scr") return nullptr;
  *length = static_cast<int>(g_resident->size());
  return g_resident->data();
}

// Resident forms first, then the libraries in opening order, then the disk.
TEST_F(LibrarySearch, ObjectSearchOrder) {
  put_bytes(dir / "form.scr", typed(CF_TYPE_SCREEN, "disk"));
  make_library(dir / "first.lib", {{"form.scr", typed(CF_TYPE_SCREEN, "first library")}});
  make_library(dir / "second.lib", {{"form.scr", typed(CF_TYPE_SCREEN, "second library")},
                                    {"only2", typed(CF_TYPE_SCREEN, "only in second")}});
  // Closes the stream and strips the wrapping that typed() adds: 12 + 6 bytes in front and 6
  // behind. For "disk" that is 28 bytes in all, so substr(18, 4).
  auto payload = [](cfile *s) {
    std::string all = read_all(s);
    cf_close(s, 0);
    return all.substr(18, all.size() - 24);
  };
  // No library is open yet, so the file on disk is found; later the same call has to give a
  // different answer.
  cfile *s = cf_open_object("form", CF_TYPE_SCREEN, CF_MODE_READ);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(payload(s), "disk");

  // Opened against the order of their names and of their creation, so that opening order alone
  // explains which member wins.
  ASSERT_GT(sm_l_open("second.lib"), 0);
  ASSERT_GT(sm_l_open("first.lib"), 0);
  s = cf_open_object("form", CF_TYPE_SCREEN, CF_MODE_READ);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cid, CF_CLASS_MEMBER);
  char name[300];
  EXPECT_STREQ(cf_name(s, 2, name), "form.scr");
  // A member is named as the library's path and its own name, joined as
  // this system joins a directory and a file.
#ifdef _WIN32
  const std::string member_tail = "second.lib\\form.scr";
#else
  const std::string member_tail = "second.lib/form.scr";
#endif
  const std::string member_name = cf_name(s, 0, name);
  ASSERT_GE(member_name.size(), member_tail.size());
  EXPECT_EQ(member_name.substr(member_name.size() - member_tail.size()), member_tail);
  EXPECT_EQ(payload(s), "second library");  // opened first
  s = cf_open_object("only2", CF_TYPE_SCREEN, CF_MODE_READ);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(payload(s), "only in second");
  // The name exists in a library, but as a screen; a name match with the wrong type counts as not
  // found.
  EXPECT_EQ(cf_open_object("only2", CF_TYPE_MENU, CF_MODE_READ), nullptr);

  Bytes image = typed(CF_TYPE_SCREEN, "resident");
  g_resident = &image;
  cf_set_memory_lookup(resident);
  s = cf_open_object("form", CF_TYPE_SCREEN, CF_MODE_READ);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(payload(s), "resident");
  // The lookup function stays installed, so it is made to decline every name before the local
  // image goes away.
  g_resident = nullptr;

  // Returns the name of a temporary file. The caller owns both parts: the file is removed with
  // sm_file_remove and the name freed with sm_ffree.
  char *temp = lib_extract_member("only2", CF_TYPE_SCREEN);
  ASSERT_NE(temp, nullptr);
  std::ifstream in(temp, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(all.find("only in second"), std::string::npos);
  sm_file_remove(temp);
  sm_ffree(temp);
  EXPECT_EQ(lib_extract_file_member("only2"), nullptr);  // a screen, not a raw file
}

// A member copy is a new file only the user may use: names somebody created
// meanwhile (a file, a link to elsewhere) are passed over, neither emptied
// nor followed.
TEST_F(LibrarySearch, MemberCopiesAreNewPrivateFiles) {
  make_library(dir / "pics.lib", {{"logo", typed(CF_TYPE_SCREEN, "the member's bytes")}});
  ASSERT_GT(sm_l_open("pics.lib"), 0);
  // The temporary names run on a counter: plant files at the next ones.
  const std::string probe = sm_tmpnam();
  ASSERT_GT(probe.size(), 5u);
  // Splits the name into a fixed stem and its last five characters, the counter in hexadecimal.
  const std::string stem = probe.substr(0, probe.size() - 5);
  const unsigned long counter = std::stoul(probe.substr(probe.size() - 5), nullptr, 16);
  // Predicts the k-th name after the probe: a probe ending in 0001A gives 0001B plus ".scr" for k
  // = 1. The mask keeps five digits, so FFFFF is followed by 00000.
  auto next = [&](unsigned long k) {
    char leaf[8];
    std::snprintf(leaf, sizeof leaf, "%05lX", (counter + k) & 0xFFFFF);
    return stem + leaf + ".scr";
  };
  put_bytes(next(1), text("keep"));
  unsigned long expected = 2;
#ifndef _WIN32
  // The link's target does not exist. A plain existence check follows the link and would call the
  // name free, and an ordinary creating open would then make the file "planted" at the other end.
  fs::create_symlink(dir / "planted", next(2));
  expected = 3;
#endif
  char *temp = lib_extract_member("logo", CF_TYPE_SCREEN);
  ASSERT_NE(temp, nullptr);
  const std::string copy = temp;
  sm_ffree(temp);
  // Exactly the planted names were skipped: one where there is just the file, two where the link
  // exists as well.
  EXPECT_EQ(copy, next(expected));
  std::ifstream in(copy, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(all.find("the member's bytes"), std::string::npos);
  std::ifstream kept(next(1), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "keep");
  EXPECT_FALSE(fs::exists(dir / "planted"));
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  fs::remove(next(2));
#endif
  // These names come from sm_tmpnam's stem, not from dir, so the test removes them itself instead
  // of relying on TearDown.
  sm_file_remove(copy.c_str());
  sm_file_remove(next(1).c_str());
}

}  // namespace
