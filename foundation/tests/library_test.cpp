// Library containers in the current format: the empty file byte by byte,
// member round trips, compaction, error codes and damaged files.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/lock_file.h"
#include "foundation/streams/record_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes file_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put_bytes(const fs::path &p, const Bytes &b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The empty library as the format describes it, built here independently.
Bytes golden_empty(unsigned char lock_mode) {
  Bytes b(2806, 0);
  auto set = [&](size_t at, std::initializer_list<int> v) {
    for (int x : v) b[at++] = static_cast<unsigned char>(x);
  };
  set(0, {'Q', 'V', 0, 0x0C, 0, 0, 0x07, 0x54, 0x06, lock_mode, 0x02, 0x01});
  set(12, {0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0, 0});
  set(24, {0, 0, 0, 1, 0, 0, 0x09, 0xE0, 0, 4, 0, 0x52, 0, 0, 0, 1});
  set(48, {2, 0, 0, 0, 0, 0, 0, 0, 0x09, 0xB0, 0, 0});
  set(2528, {1, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x10, 0, 0});
  set(2540, {0, 0, 0x0A, 0xF0, 0, 0, 0, 0x32, 0, 0, 0x09, 0xE1});
  set(2800, {0xFF, 0, 0, 6, 0, 0});
  return b;
}

std::string content_for(int i) {
  std::string s = "QV";  // not a file header: too short a length field
  s.clear();
  const int n = (i * 37) % 500 + (i % 7 == 0 ? 40000 : 0);
  for (int k = 0; k < n; ++k) s.push_back(static_cast<char>('a' + (i + k) % 26));
  return s;
}

std::string name_for(int i) {
  std::string n = "member-" + std::to_string(i);
  if (i % 5 == 0) n += std::string(40 - n.size(), 'x');  // 40 characters: longer than the directory keeps
  return n;
}

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::library::reset();
    lib6_register();
    lib8_register();
    fw::streams::set_lock_timing({300, 20, 50});
    dir = fs::temp_directory_path() / ("fw-lib-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fw::library::reset();
    fw::streams::reset_lock_timing();
    fs::remove_all(dir);
  }
  klib *create(const std::string &name, int extra = 0) {
    lib_error_info e{};
    klib *lib = lib_open_path((dir / name).string().c_str(), CF_MODE_CREATE | extra, &e);
    EXPECT_NE(lib, nullptr) << e.code;
    return lib;
  }
  klib *open(const std::string &name, int mode, lib_error_info *e) {
    return lib_open_path((dir / name).string().c_str(), mode, e);
  }
  static int put(klib *lib, const std::string &name, const std::string &data) {
    cfile *m = cf_open_memory();
    if (!data.empty()) cf_write(m, data.data(), static_cast<int>(data.size()));
    cf_seek(m, 0, SEEK_SET);
    int r = lib_put_member(lib, name.c_str(), m);
    cf_close(m, 0);
    return r;
  }
  static bool get(klib *lib, const std::string &name, std::string *out) {
    cfile *m = cf_open_memory();
    int r = lib_get_member(lib, name.c_str(), m);
    long n = cf_size(m);
    out->assign(static_cast<size_t>(n > 0 ? n : 0), '\0');
    cf_seek(m, 0, SEEK_SET);
    if (n > 0) cf_read(m, out->data(), static_cast<int>(n));
    cf_close(m, 0);
    return r == 0;
  }
  fs::path dir;
};

TEST_F(Library, NewEmptyLibraryIsTheGoldenFileInBothLockModes) {
  struct Case {
    int mode;
    unsigned char lock_mode;
  };
  for (Case c : {Case{0, 0}, Case{CF_MODE_LOCKFILE, 4}}) {
    const std::string name = "empty" + std::to_string(c.lock_mode) + ".lib";
    klib *lib = create(name, c.mode);
    ASSERT_NE(lib, nullptr);
    lib_release(lib);
    EXPECT_EQ(file_bytes(dir / name), golden_empty(c.lock_mode)) << "lock mode " << int(c.lock_mode);
    lib_error_info e{};
    lib = open(name, CF_MODE_READ, &e);
    ASSERT_NE(lib, nullptr);
    keiter *it = lib_keiter_new(lib, -1);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(lib_keiter_next(it), nullptr);
    lib_keiter_free(it);
    long space[5];
    ASSERT_EQ(lib_space_info(lib, space), 0);
    EXPECT_EQ(space[0] + space[1], 0);  // no content, no free space
    lib_release(lib);
  }
}

TEST_F(Library, ManyMembersRoundTripThroughReplaceDeleteAndCompaction) {
  klib *lib = create("many.lib");
  ASSERT_NE(lib, nullptr);
  const int count = 70;  // grows the directory past 30 and then 64 slots
  for (int i = 0; i < count; ++i) ASSERT_EQ(put(lib, name_for(i), content_for(i)), 0) << i;
  // Replacing with the same length puts the content in new space.
  ASSERT_EQ(put(lib, name_for(3), std::string(content_for(3).size(), 'R')), 0);
  lib_release(lib);

  lib_error_info e{};
  lib = open("many.lib", CF_MODE_UPDATE, &e);
  ASSERT_NE(lib, nullptr);
  std::string got;
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(get(lib, name_for(i), &got)) << i;
    EXPECT_EQ(got, i == 3 ? std::string(content_for(3).size(), 'R') : content_for(i)) << i;
    lib_member_entry *m = lib_find(lib, name_for(i).c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, name_for(i));  // the full 40-character name
    EXPECT_EQ(m->type, CF_TYPE_RAW);
  }
  for (int i = 0; i < count; i += 2) ASSERT_EQ(lib_delete_member(lib, name_for(i).c_str()), 0);
  const auto before = fs::file_size(dir / "many.lib");

  klib *target = create("compact.lib");
  ASSERT_EQ(lib_copy_compacted(lib, target), 0);
  lib_release(target);
  lib_release(lib);
  lib = open("compact.lib", CF_MODE_UPDATE, &e);
  ASSERT_NE(lib, nullptr);
  long space[5];
  ASSERT_EQ(lib_space_info(lib, space), 0);
  EXPECT_EQ(space[1], 0);  // no free space left
  EXPECT_LT(fs::file_size(dir / "compact.lib"), before);
  int seen = 0;
  keiter *it = lib_keiter_new(lib, -1);
  while (lib_member_entry *m = lib_keiter_next(it)) {
    (void)m;
    ++seen;
  }
  lib_keiter_free(it);
  EXPECT_EQ(seen, count / 2);
  for (int i = 1; i < count; i += 2) {
    ASSERT_TRUE(get(lib, name_for(i), &got)) << i;
    EXPECT_EQ(got, i == 3 ? std::string(content_for(3).size(), 'R') : content_for(i));
  }
  EXPECT_FALSE(get(lib, name_for(0), &got));
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_NOENTRY);  // reading it clears it
  // The compacted library takes new members as usual.
  ASSERT_EQ(put(lib, "after", "more"), 0);
  ASSERT_TRUE(get(lib, "after", &got));
  EXPECT_EQ(got, "more");
  lib_release(lib);
}

TEST_F(Library, MemberTypeComesFromTheContentsFileHeader) {
  klib *lib = create("types.lib");
  cfile *m = cf_open_memory();
  cf_file_header fh{CF_PRODUCT_VERSION, 0, CF_TYPE_MENU, 0};
  cf_write_file_header(m, &fh);
  cf_write_end_mark(m, -1);
  cf_seek(m, 0, SEEK_SET);
  ASSERT_EQ(lib_put_member(lib, "menu", m), 0);
  cf_close(m, 0);
  ASSERT_EQ(put(lib, "raw", "short"), 0);
  EXPECT_EQ(lib_find(lib, "menu")->type, CF_TYPE_MENU);
  EXPECT_EQ(lib_find(lib, "raw")->type, CF_TYPE_RAW);
  keiter *it = lib_keiter_new(lib, CF_TYPE_MENU);
  lib_member_entry *e = lib_keiter_next(it);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "menu");
  EXPECT_EQ(lib_keiter_next(it), nullptr);
  lib_keiter_free(it);
  lib_release(lib);
}

TEST_F(Library, DeletedMemberSpaceIsFreeAndReused) {
  klib *lib = create("del.lib");
  ASSERT_EQ(put(lib, "big", std::string(5000, 'b')), 0);
  ASSERT_EQ(lib_delete_member(lib, "big"), 0);
  lib_release(lib);
  lib_error_info e{};
  lib = open("del.lib", CF_MODE_READ, &e);
  long space[5];
  ASSERT_EQ(lib_space_info(lib, space), 0);
  EXPECT_EQ(space[0], 0);
  EXPECT_GE(space[1], 5000);  // the member's unit is free space now
  lib_release(lib);
  // The file ends with the end record, 6 bytes after the trailer.
  Bytes b = file_bytes(dir / "del.lib");
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(b[b.size() - 6], 0xFF);
  // A new member of the same size reuses that space instead of growing the file.
  const auto size = b.size();
  lib = open("del.lib", CF_MODE_UPDATE, &e);
  ASSERT_EQ(put(lib, "again", std::string(4900, 'c')), 0);
  lib_release(lib);
  EXPECT_LT(file_bytes(dir / "del.lib").size(), size + 1000);
}

// Random puts, replaces and deletes across reopenings, against a plain map
// of names to contents: every member reads back, the space counters add up
// to the file, and free space stays within what was once held.
TEST_F(Library, RandomChangesKeepEveryMemberAndCountTheSpace) {
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    const std::string file = "random" + std::to_string(seed) + ".lib";
    klib *lib = create(file);
    ASSERT_NE(lib, nullptr);
    const auto empty = fs::file_size(dir / file);
    std::mt19937 rng(seed);
    std::map<std::string, std::string> model;
    size_t largest = 0;
    for (int step = 0; step < 250; ++step) {
      const std::string name = "m" + std::to_string(rng() % 40);
      if (rng() % 4 == 0) {
        const bool held = model.erase(name) == 1;
        EXPECT_EQ(lib_delete_member(lib, name.c_str()) == 0, held) << step;
        lib_error_info missing{};
        if (!held) {
          EXPECT_EQ(lib_get_error(lib, &missing), LIB_ERR_NOENTRY);  // read, so it blocks no more
        }
      } else {
        std::string data(rng() % (rng() % 10 == 0 ? 20000 : 600), static_cast<char>('a' + step % 26));
        ASSERT_EQ(put(lib, name, data), 0) << step;
        model[name] = data;
      }
      if (step % 50 == 49) {
        lib_release(lib);
        lib_error_info e{};
        lib = open(file, CF_MODE_UPDATE, &e);
        ASSERT_NE(lib, nullptr) << e.code;
        size_t held = 0;
        for (const auto &[n, d] : model) {
          std::string got;
          ASSERT_TRUE(get(lib, n, &got)) << n;
          EXPECT_EQ(got, d) << n;
          held += d.size() + n.size() + 31;
        }
        long c[5];
        ASSERT_EQ(lib_space_info(lib, c), 0);
        const auto size = fs::file_size(dir / file);
        EXPECT_EQ(c[0] + c[1] + c[2] + c[3] + c[4], static_cast<long>(size));
        largest = std::max(largest, held);
        // Free space is what was held at most once more, never all that was ever written.
        EXPECT_LE(size, empty + 2 * largest + 8192) << step;
      }
    }
    lib_release(lib);
  }
}

// A large member deleted leaves one free unit before the map. Each later
// change takes a piece of it and writes a new map: the map must go into
// that space too, and the old one at the end be cut off, or every change
// grows the file by a map or two.
TEST_F(Library, AFreedEndIsCutOffAtTheNextChange) {
  klib *lib = create("end.lib");
  ASSERT_EQ(put(lib, "big", std::string(20000, 'b')), 0);
  ASSERT_EQ(lib_delete_member(lib, "big"), 0);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(put(lib, "small", std::string(1 + i % 3, 's')), 0) << i;
  lib_release(lib);
  EXPECT_LT(fs::file_size(dir / "end.lib"), 4096u);
  // The cut file still loads, with its member.
  lib_error_info e{};
  lib = open("end.lib", CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  std::string got;
  ASSERT_TRUE(get(lib, "small", &got));
  EXPECT_EQ(got, "ss");
  lib_release(lib);
}

// A memory stream that keeps the whole content after every write and cut:
// each copy is the file as a stop at that moment would leave it.
struct SnapStream {
  cfile hdr;
  cfile *inner;
  std::vector<Bytes> *copies;
};

SnapStream *snap(cfile *s) { return reinterpret_cast<SnapStream *>(s); }

void keep_copy(cfile *s) {
  cfile *in = snap(s)->inner;
  const long at = cf_seek(in, 0, SEEK_CUR);
  Bytes b(static_cast<size_t>(cf_size(in)));
  cf_seek(in, 0, SEEK_SET);
  if (!b.empty()) cf_read(in, b.data(), static_cast<int>(b.size()));
  cf_seek(in, at, SEEK_SET);
  snap(s)->copies->push_back(std::move(b));
}

const cfile_ops kSnapOps = {
    [](cfile *s, int mode) { return cf_reopen(snap(s)->inner, mode) ? 0 : -1; },
    [](cfile *s) { return cf_mode(snap(s)->inner); },
    [](cfile *s, void *b, int n) { return cf_read(snap(s)->inner, b, n); },
    [](cfile *s, const void *b, int n) {
      const int r = cf_write(snap(s)->inner, b, n);
      keep_copy(s);
      return r;
    },
    [](cfile *s, long o, int w) { return cf_seek(snap(s)->inner, o, w); },
    [](cfile *s) { return cf_size(snap(s)->inner); },
    [](cfile *, int) { return 0; },
    [](cfile *s) { return cf_flush(snap(s)->inner); },
    [](cfile *s, int) { return cf_close(snap(s)->inner, 0); },
    [](cfile *, char *b) {
      std::snprintf(b, CF_NAME_MAX, "%s", "*SNAPSHOTS*");
      return b;
    },
    [](cfile *s, long n) {
      const int r = cf_truncate(snap(s)->inner, n);
      keep_copy(s);
      return r;
    },
    [](cfile *, cfile *) { return 0; },
};

// Every write of a change keeps the file loadable, whatever moment a stop
// comes at: each copy opens, and each member reads as one of the contents
// it ever had. Shrinking is where this is at risk: the old map at the end
// is cut off and its place taken while the info record still names it.
TEST_F(Library, EveryWriteOfAChangeLeavesALoadableFile) {
  std::vector<Bytes> copies;
  auto *st = static_cast<SnapStream *>(mem_zalloc(sizeof(SnapStream)));
  ASSERT_NE(st, nullptr);
  cf_init_header(&st->hdr, &kSnapOps, CF_CLASS_MEMORY);
  st->inner = cf_open_memory();
  st->copies = &copies;
  lib_error_info e{};
  klib *lib = lib_open_stream(&st->hdr, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  std::map<std::string, std::set<std::string>> ever;
  // A stop inside the first write of a member may leave it empty: it did
  // not exist before, and its directory record is written before the map.
  auto change = [&](const std::string &name, const std::string &data) {
    if (!lib_find(lib, name.c_str())) ever[name].insert("");
    ASSERT_EQ(put(lib, name, data), 0) << name;
    ever[name].insert(data);
  };
  change("keep", "kept all along");
  change("big", std::string(5000, 'b'));
  const size_t from = copies.size();
  ASSERT_EQ(lib_delete_member(lib, "big"), 0);
  for (int i = 0; i < 6; ++i) change("small", std::string(1 + i, static_cast<char>('0' + i)));
  change("big", std::string(300, 'B'));
  lib_release(lib);
  ASSERT_GT(copies.size(), from + 20);
  for (size_t i = from; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    cfile *m = cf_open_memory();
    cf_write(m, copies[i].data(), static_cast<int>(copies[i].size()));
    klib *at = lib_open_stream(m, &e);
    ASSERT_NE(at, nullptr) << "error " << e.code;
    for (const auto &[name, contents] : ever) {
      std::string got;
      if (get(at, name, &got)) {
        EXPECT_EQ(contents.count(got), 1u) << name << " read as " << got.size() << " bytes";
      } else {
        lib_error_info none{};
        EXPECT_EQ(lib_get_error(at, &none), LIB_ERR_NOENTRY) << name;
        EXPECT_NE(name, "keep");
      }
    }
    EXPECT_EQ(lib_get_error(at, nullptr), LIB_ERR_NONE);
    lib_release(at);
  }
}

// A damaged directory that holds one name twice: listing the members still
// ends, each name given once.
TEST_F(Library, DirectoryWithANameTwiceStillListsToTheEnd) {
  klib *lib = create("twice.lib");
  ASSERT_EQ(put(lib, "aaaa", "1"), 0);
  ASSERT_EQ(put(lib, "bbbb", "2"), 0);
  ASSERT_EQ(put(lib, "cccc", "3"), 0);
  lib_release(lib);
  Bytes b = file_bytes(dir / "twice.lib");
  const std::string from = "bbbb", to = "aaaa";
  int renamed = 0;
  for (size_t i = 0; i + from.size() <= b.size(); ++i)
    if (std::equal(from.begin(), from.end(), b.begin() + static_cast<long>(i))) {
      std::copy(to.begin(), to.end(), b.begin() + static_cast<long>(i));
      ++renamed;
    }
  ASSERT_GT(renamed, 0);
  put_bytes(dir / "twice.lib", b);
  lib_error_info e{};
  lib = open("twice.lib", CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  std::vector<std::string> names;
  keiter *it = lib_keiter_new(lib, -1);
  ASSERT_NE(it, nullptr);
  while (lib_member_entry *m = lib_keiter_next(it)) {
    names.push_back(m->name);
    if (names.size() > 10) break;
  }
  lib_keiter_free(it);
  lib_release(lib);
  EXPECT_EQ(names, (std::vector<std::string>{"aaaa", "cccc"}));
}

TEST_F(Library, ErrorCodesAndWhenTheyBlock) {
  put_bytes(dir / "text.lib", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  lib_error_info e{};
  EXPECT_EQ(open("text.lib", CF_MODE_READ, &e), nullptr);
  EXPECT_EQ(e.code, LIB_ERR_NOTLIB);

  Bytes v8 = golden_empty(0);
  fw::be::put_u16(v8.data() + 6, 0x0801);
  put_bytes(dir / "v8.lib", v8);
  EXPECT_EQ(open("v8.lib", CF_MODE_READ, &e), nullptr);
  EXPECT_EQ(e.code, LIB_ERR_BADVERS);
  EXPECT_EQ(e.err_no, 0x0801);

  Bytes type5 = golden_empty(0);
  type5[8] = CF_TYPE_MESSAGES;
  put_bytes(dir / "msg.lib", type5);
  EXPECT_EQ(open("msg.lib", CF_MODE_READ, &e), nullptr);
  EXPECT_EQ(e.code, LIB_ERR_NOTLIB);

  EXPECT_EQ(open("missing.lib", CF_MODE_READ, &e), nullptr);
  EXPECT_EQ(e.code, LIB_ERR_FILE);
  EXPECT_EQ(e.err_no, ENOENT);

  // 103 is cleared by reading it; the library then works again.
  klib *lib = create("ok.lib");
  EXPECT_EQ(lib_delete_member(lib, "nothing"), -1);
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_NOENTRY);
  EXPECT_EQ(lib_get_error(lib, nullptr), 0);
  EXPECT_EQ(put(lib, "a", "x"), 0);
  char text[600];
  EXPECT_NE(std::string(lib_error_text(&e, text)).find(" -> "), std::string::npos);
  // A code below 100 stays until the library is closed.
  lib_set_error(lib, LIB_ERR_FORMAT);
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_FORMAT);
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_FORMAT);
  EXPECT_EQ(lib_find(lib, "a"), nullptr);
  EXPECT_EQ(lib_flags(lib, 0, 0), 0x08);
  lib_release(lib);
}

TEST_F(Library, WritingAReadOnlyLibraryIsRefused) {
  lib_release(create("ro.lib"));
  lib_error_info e{};
  klib *lib = open("ro.lib", CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(put(lib, "a", "x"), -1);
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_READONLY);
  EXPECT_EQ(lib_flags(lib, 0, 0) & LIB_ST_WRITABLE, 0);
  lib_release(lib);
}

TEST_F(Library, NumbersAreNeverReusedAndClosingIsDeferredWhileInUse) {
  klib *a = create("a.lib");
  klib *b = create("b.lib");
  const int na = lib_number(a);
  EXPECT_EQ(lib_number(b), na + 1);
  ASSERT_EQ(put(a, "m", "content"), 0);
  lib_member_stream *ms = lib_open_member(a, "m", 0, -1);
  ASSERT_NE(ms, nullptr);
  // A second open of the same member is busy.
  EXPECT_EQ(lib_open_member(a, "m", 0, -1), nullptr);
  lib_error_info e{};
  EXPECT_EQ(lib_get_error(a, &e), LIB_ERR_BUSY);
  lib_release(a);  // close pending: the member stream still reads
  char buf[16] = {};
  EXPECT_EQ(cf_read(&ms->hdr, buf, sizeof buf), 7);
  EXPECT_EQ(cf_read(&ms->hdr, buf, sizeof buf), 0);
  EXPECT_EQ(lib_by_number(na), nullptr);
  cf_close(&ms->hdr, 0);  // frees the library
  klib *c = create("c.lib");
  EXPECT_EQ(lib_number(c), na + 2);

  // Closing during a library iteration only marks it; the iteration still returns it.
  kliter *it = lib_kliter_new();
  lib_release(b);
  std::vector<klib *> seen;
  while (klib *l = lib_kliter_next(it)) seen.push_back(l);
  EXPECT_EQ(seen.size(), 2u);
  lib_kliter_free(it);
  EXPECT_EQ(lib_by_number(na + 1), nullptr);
  it = lib_kliter_new();
  EXPECT_EQ(lib_kliter_next(it), c);
  EXPECT_EQ(lib_kliter_next(it), nullptr);
  lib_kliter_free(it);
}

// A write that fails part-way leaves the member as it was, and the close
// reports the failure; the entry, the lock and the count are released.
TEST_F(Library, FailedWritesKeepTheOldMember) {
  klib *lib = create("safe.lib");
  ASSERT_EQ(put(lib, "keep", "the old content"), 0);

  lib_member_stream *ms = lib_open_member(lib, "keep", 1, 4);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(cf_write(&ms->hdr, "abcdefgh", 8), -1);  // more than the size given
  EXPECT_EQ(cf_error(&ms->hdr), EINVAL);
  EXPECT_EQ(cf_close(&ms->hdr, 0), -1);
  std::string got;
  ASSERT_TRUE(get(lib, "keep", &got));
  EXPECT_EQ(got, "the old content");

  // Fewer bytes than the size given: the rest of the new storage holds
  // whatever it held before, so it never becomes the member.
  ms = lib_open_member(lib, "keep", 1, 10);
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(cf_write(&ms->hdr, "abcd", 4), 4);
  ASSERT_EQ(cf_seek(&ms->hdr, 0, SEEK_SET), 0);
  ASSERT_EQ(cf_write(&ms->hdr, "AB", 2), 2);
  EXPECT_EQ(cf_close(&ms->hdr, 0), -1);
  ASSERT_TRUE(get(lib, "keep", &got));
  EXPECT_EQ(got, "the old content");
  // Written out of order but whole, it is stored.
  ms = lib_open_member(lib, "keep", 1, 6);
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(cf_seek(&ms->hdr, 2, SEEK_SET), 2);
  ASSERT_EQ(cf_write(&ms->hdr, "cdef", 4), 4);
  ASSERT_EQ(cf_seek(&ms->hdr, 0, SEEK_SET), 0);
  ASSERT_EQ(cf_write(&ms->hdr, "ab", 2), 2);
  EXPECT_EQ(cf_close(&ms->hdr, 0), 0);
  ASSERT_TRUE(get(lib, "keep", &got));
  EXPECT_EQ(got, "abcdef");
  ASSERT_EQ(put(lib, "keep", "the old content"), 0);

  // Buffered: a pending library error at close is reported, not swallowed.
  ms = lib_open_member(lib, "keep", 1, -1);
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(cf_write(&ms->hdr, "new", 3), 3);
  lib_set_error(lib, LIB_ERR_LOCK);
  EXPECT_EQ(cf_close(&ms->hdr, 0), -1);
  EXPECT_EQ(lib->open_members, 0);
  EXPECT_EQ(cf_lock(lib->stream, LOCK_QUERY), 0);
  lib_error_info e{};
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_LOCK);
  ASSERT_TRUE(get(lib, "keep", &got));
  EXPECT_EQ(got, "the old content");
  EXPECT_EQ(lib_find(lib, "keep")->flags & LME_OPEN, 0u);

  // A stream left with a pending error stores nothing and says so.
  ms = lib_open_member(lib, "keep", 1, -1);
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(cf_write(&ms->hdr, "newer", 5), 5);
  char none[1];
  EXPECT_EQ(cf_read(&ms->hdr, none, 0), -1);
  EXPECT_EQ(cf_close(&ms->hdr, 0), -1);
  ASSERT_TRUE(get(lib, "keep", &got));
  EXPECT_EQ(got, "the old content");
  EXPECT_EQ(lib->open_members, 0);
  lib_release(lib);

  // And the file still loads cleanly in a fresh handle.
  fw::library::reset();
  lib8_register();
  lib = open("safe.lib", CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr);
  ASSERT_TRUE(get(lib, "keep", &got));
  EXPECT_EQ(got, "the old content");
}

TEST_F(Library, BufferedWritesPastTheThresholdGoToATemporaryFile) {
  klib *lib = create("big.lib");
  lib_member_stream *ms = lib_open_member(lib, "big", 3, -1);
  ASSERT_NE(ms, nullptr);
  std::string chunk(1000, 'z');
  for (int i = 0; i < 50; ++i) ASSERT_EQ(cf_write(&ms->hdr, chunk.data(), 1000), 1000);
  EXPECT_EQ(ms->buffer->cid, CF_CLASS_DISK);
  // The overflow file is a new file only the user may read, gone after the close.
  char temp[CF_NAME_MAX] = "";
  ASSERT_NE(cf_name(ms->buffer, 0, temp), nullptr);
  ASSERT_TRUE(std::filesystem::exists(temp)) << temp;
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(temp, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << temp;
#endif
  EXPECT_EQ(cf_close(&ms->hdr, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(temp)) << temp;
  std::string got;
  ASSERT_TRUE(get(lib, "big", &got));
  EXPECT_EQ(got.size(), 50000u);
  // Closing a writable stream with remove deletes the member.
  ms = lib_open_member(lib, "big", 1, -1);
  ASSERT_NE(ms, nullptr);
  cf_close(&ms->hdr, 1);
  EXPECT_EQ(lib_find(lib, "big"), nullptr);
  lib_release(lib);
}

struct Damage {
  const char *what;
  void (*spoil)(Bytes &);
};

// Offsets inside a library with one member "m" (see the test below).
TEST_F(Library, DamagedLibrariesGiveAClearErrorAndAreNeverWritten) {
  klib *lib = create("good.lib");
  ASSERT_EQ(put(lib, "m", "member content"), 0);
  lib_release(lib);
  const Bytes good = file_bytes(dir / "good.lib");
  // Find the map and the directory through the info record and the map.
  const long map_at = static_cast<long>(fw::be::get_u32(good.data() + 28));
  const Damage cases[] = {
      {"map offset out of the file", [](Bytes &b) { fw::be::put_u32(b.data() + 28, 0x00ffff00); }},
      {"map record of the wrong type", [](Bytes &b) { b[fw::be::get_u32(b.data() + 28)] = 7; }},
      {"trailer beyond the file",
       [](Bytes &b) { fw::be::put_u32(b.data() + fw::be::get_u32(b.data() + 28) + 12, 0x00100000); }},
      {"two slots on one unit (overlap)",
       [](Bytes &b) {
         long m = fw::be::get_u32(b.data() + 28);
         std::memcpy(b.data() + m + 24, b.data() + m + 16, 4);  // slot 2 = slot 0
       }},
      {"first unit not after the info record",
       [](Bytes &b) {
         long m = fw::be::get_u32(b.data() + 28);
         fw::be::put_u32(b.data() + m + 16, static_cast<uint32_t>(64 | 2));
       }},
      {"directory used count above capacity", [](Bytes &b) { fw::be::put_u16(b.data() + 60, 500); }},
      {"directory entry naming a slot beyond the map", [](Bytes &b) { fw::be::put_u16(b.data() + 62 + 36, 4000); }},
      {"member longer than the file", [](Bytes &b) { fw::be::put_u32(b.data() + 62 + 38, 0x7ffffff0); }},
      {"truncated file", [](Bytes &b) { b.resize(b.size() - 40); }},
  };
  (void)map_at;
  for (const Damage &d : cases) {
    Bytes bad = good;
    d.spoil(bad);
    put_bytes(dir / "bad.lib", bad);
    lib_error_info e{};
    klib *l = open("bad.lib", CF_MODE_UPDATE, &e);
    if (l) {
      EXPECT_EQ(lib_find(l, "m"), nullptr) << d.what;
      EXPECT_EQ(put(l, "new", "x"), -1) << d.what;
      int code = lib_get_error(l, &e);
      EXPECT_TRUE(code == LIB_ERR_FORMAT || code == LIB_ERR_FILE) << d.what << " code " << code;
      lib_release(l);
    } else {
      EXPECT_NE(e.code, 0) << d.what;
    }
    EXPECT_EQ(file_bytes(dir / "bad.lib"), bad) << d.what;
  }
}

// A creation that never finished (type 255) is dropped at load, and the
// repair is written only under a write lock.
TEST_F(Library, UnfinishedCreationIsDroppedAtLoad) {
  klib *lib = create("unfinished.lib");
  ASSERT_NE(lib_create_entry(lib, "half"), nullptr);
  ASSERT_EQ(put(lib, "whole", "ok"), 0);
  lib_release(lib);
  fw::library::reset();
  lib8_register();
  lib_error_info e{};
  lib = open("unfinished.lib", CF_MODE_UPDATE, &e);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib_find(lib, "half"), nullptr);
  std::string got;
  ASSERT_TRUE(get(lib, "whole", &got));
  EXPECT_EQ(got, "ok");
  lib_release(lib);
}

TEST_F(Library, InfoTextsDescribeTheLibrary) {
  klib *lib = create("info.lib", CF_MODE_LOCKFILE);
  char buf[600];
  std::string line = lib_info(lib, 1, buf);
  EXPECT_NE(line.find("Quorvex Ver 7.84 Lib Ver 2.01"), std::string::npos) << line;
  EXPECT_NE(line.find(", Using Ext. Locks"), std::string::npos) << line;
  std::strcpy(buf, "info.lib");
  lib_info(lib, 3, buf);
  EXPECT_STREQ(lib_info(lib, 4, buf), "info.lib");
  // Without a configuration-management text the stored text is empty.
  std::strcpy(buf, "left over");
  EXPECT_STREQ(lib_info(lib, 2, buf), "");
  lib_release(lib);
}

// The user flags mirror the status: writable and stored configuration-
// management information.
TEST_F(Library, SyncCmModeMirrorsTheStatus) {
  klib *lib = create("mode.lib");
  lib->user_flags = LIB_UF_CM;
  lib_sync_cm_mode(lib);
  EXPECT_EQ(lib->user_flags, static_cast<uint32_t>(LIB_UF_WRITABLE));
  ASSERT_EQ(lib_cm_set_info(lib, "tool"), 0);
  lib_sync_cm_mode(lib);
  EXPECT_EQ(lib->user_flags, static_cast<uint32_t>(LIB_UF_WRITABLE | LIB_UF_CM));
  ASSERT_EQ(lib_make_readonly(lib), 0);
  lib_sync_cm_mode(lib);
  EXPECT_EQ(lib->user_flags, static_cast<uint32_t>(LIB_UF_CM));
  lib_release(lib);
}

// The five space counters split the whole file: content, free space,
// overhead, used and unused table bytes.
TEST_F(Library, SpaceCountersAddUpToTheFileSize) {
  klib *lib = create("space.lib");
  long c[5];
  ASSERT_EQ(lib_space_info(lib, c), 0);
  // Overhead: file header, info record and end record, the map's and the
  // directory's heads. Used table bytes: 2 of 64 map slots and the
  // directory's 6 bytes of fill; unused: 62 map slots, 30 empty records.
  EXPECT_EQ(std::vector<long>(c, c + 5), (std::vector<long>{0, 0, 84, 14, 2708}));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(put(lib, name_for(i), content_for(i)), 0);
  for (int i = 0; i < 40; i += 3) ASSERT_EQ(lib_delete_member(lib, name_for(i).c_str()), 0);
  ASSERT_EQ(lib_space_info(lib, c), 0);
  EXPECT_EQ(c[0] + c[1] + c[2] + c[3] + c[4], static_cast<long>(fs::file_size(dir / "space.lib")));
  lib_release(lib);
}

// A member unit that no directory record names is free space once loaded.
// When the map has no empty slot, an allocation grows the map first; the
// new map may take the free unit picked for the allocation, or the old map,
// freed, may absorb it. Either way the member must go elsewhere.
TEST_F(Library, AllocationThatGrowsTheMapKeepsTheMapWhole) {
  // A unit smaller than the grown map (merged into the freed old map), and
  // one larger (split for the new map).
  for (size_t dropped_size : {size_t{40}, size_t{3000}}) {
    SCOPED_TRACE(dropped_size);
    lib_error_info e{};
    klib *src = lib_open_stream(cf_open_memory(), &e);
    ASSERT_NE(src, nullptr) << e.code;
    ASSERT_EQ(put(src, "aaaa", std::string(dropped_size, 'a')), 0);
    ASSERT_EQ(put(src, "bbbb", "the b member"), 0);
    klib *compact = lib_open_stream(cf_open_memory(), &e);
    ASSERT_EQ(lib_copy_compacted(src, compact), 0);  // its map has no empty slot
    lib_release(src);
    cfile *bytes = lib_detach(compact);
    lib_release(compact);
    ASSERT_NE(bytes, nullptr);
    Bytes b(static_cast<size_t>(cf_size(bytes)));
    ASSERT_EQ(cf_seek(bytes, 0, SEEK_SET), 0);
    ASSERT_EQ(cf_read(bytes, b.data(), static_cast<int>(b.size())), static_cast<int>(b.size()));
    cf_close(bytes, 0);
    // Drop the directory record of "aaaa": its unit becomes free space.
    bool dropped = false;
    for (size_t at = 62; at + 82 <= b.size() && !dropped; at += 82)
      if (std::memcmp(b.data() + at + 2, "aaaa", 4) == 0) {
        std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 82, 0);
        dropped = true;
      }
    ASSERT_TRUE(dropped);
    cfile *m = cf_open_memory();
    ASSERT_EQ(cf_write(m, b.data(), static_cast<int>(b.size())), static_cast<int>(b.size()));
    klib *lib = lib_open_stream(m, &e);
    ASSERT_NE(lib, nullptr) << e.code;
    ASSERT_EQ(put(lib, "cccc", "the c member"), 0);
    std::string got;
    ASSERT_TRUE(get(lib, "bbbb", &got));
    EXPECT_EQ(got, "the b member");
    long c[5];
    ASSERT_EQ(lib_space_info(lib, c), 0);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3] + c[4], cf_size(lib->stream));
    // The file as written loads afresh with both members.
    cfile *written = lib_detach(lib);
    lib_release(lib);
    klib *again = lib_open_stream(written, &e);
    ASSERT_NE(again, nullptr) << e.code;
    ASSERT_TRUE(get(again, "cccc", &got));
    EXPECT_EQ(got, "the c member");
    ASSERT_TRUE(get(again, "bbbb", &got));
    EXPECT_EQ(got, "the b member");
    EXPECT_EQ(lib_find(again, "aaaa"), nullptr);
    EXPECT_EQ(lib_get_error(again, nullptr), LIB_ERR_NONE);
    lib_release(again);
  }
}

// A library whose file-info records are wider than ours is read with its
// own stride and never written.
TEST_F(Library, WiderDirectoryRecordsAreReadButNotWritten) {
  klib *lib = create("wide.lib");
  ASSERT_EQ(put(lib, "m", "member content"), 0);
  lib_release(lib);
  Bytes b = file_bytes(dir / "wide.lib");
  fw::be::put_u16(b.data() + 34, 86);  // file-info record size
  put_bytes(dir / "wide.lib", b);
  lib_error_info e{};
  lib = open("wide.lib", CF_MODE_UPDATE, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  std::string got;
  ASSERT_TRUE(get(lib, "m", &got));
  EXPECT_EQ(got, "member content");
  EXPECT_EQ(lib_flags(lib, 0, 0) & LIB_ST_UPDATABLE, 0);
  EXPECT_EQ(put(lib, "new", "x"), -1);
  EXPECT_EQ(lib_get_error(lib, &e), LIB_ERR_FORMAT);
  lib_release(lib);
  EXPECT_EQ(file_bytes(dir / "wide.lib"), b);
}

// Pairs are matched by full names; an entry whose full name cannot be read
// is dropped and the rest of the library stays usable.
TEST_F(Library, PairEntryWithAnUnreadableNameIsDropped) {
  const std::string long_name(40, 'L');
  klib *lib = create("pairs.lib");
  ASSERT_EQ(put(lib, "short", "kept"), 0);
  ASSERT_EQ(put(lib, long_name, "lost"), 0);
  lib_release(lib);
  Bytes b = file_bytes(dir / "pairs.lib");
  const long map_at = static_cast<long>(fw::be::get_u32(b.data() + 28));
  bool spoiled = false;
  for (size_t at = 62; at + 82 <= b.size() && !spoiled; at += 82) {
    if (fw::be::get_u16(b.data() + at) != 40) continue;
    b[at + 35] = LME_BASE;  // a base entry: its pair is checked by full name
    const int slot = fw::be::get_u16(b.data() + at + 36);
    const long unit = static_cast<long>(fw::be::get_u32(b.data() + map_at + 16 + slot * 4) & ~15u);
    b[static_cast<size_t>(unit + 15 + 5)] = 0;  // a NUL inside the stored name
    spoiled = true;
  }
  ASSERT_TRUE(spoiled);
  put_bytes(dir / "pairs.lib", b);
  lib_error_info e{};
  lib = open("pairs.lib", CF_MODE_READ, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  std::string got;
  ASSERT_TRUE(get(lib, "short", &got));
  EXPECT_EQ(got, "kept");
  EXPECT_EQ(lib_find(lib, long_name.c_str()), nullptr);
  EXPECT_EQ(lib_get_error(lib, nullptr), LIB_ERR_NONE);
  lib_release(lib);
}

}  // namespace
