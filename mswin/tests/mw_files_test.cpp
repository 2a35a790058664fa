// Files the driver reads by name: names that open devices are refused, files
// are found as given, with an extension, or as library members, and icon
// files are read with every size checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mw_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(MwFiles, DeviceNamesAreRefused) {
  const struct {
    const char *name;
    int refused;
  } cases[] = {
      {"CON", 1},
      {"con", 1},
      {"con.ico", 1},
      {"C:\\pics\\Com1.bmp", 1},
      {"lpt9", 1},
      {"NUL ", 1},
      {"aux . gif", 1},
      {"CONOUT$", 1},
      {"prn:", 1},
      {"dir/nul/x.bmp", 1},
      {"\\\\.\\PhysicalDrive0", 1},
      {"//./pipe/x", 1},
      {"\\\\?\\C:\\x.bmp", 1},
      {"\\??\\C:\\x.bmp", 1},
      {"\\\\server\\pipe\\name", 1},
      {"\\\\server\\MailSlot\\name", 1},
      {"", 1},
      {"\\\\server\\share\\logo.bmp", 0},
      {"console.ico", 0},
      {"com10.bmp", 0},
      {"lpt", 0},
      {"icons/logo.ico", 0},
      {"C:\\pics\\convoy.gif", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(mw_name_is_device(c.name), c.refused) << c.name;
  EXPECT_EQ(mw_name_is_device(nullptr), 1);
}

#ifndef _WIN32
TEST(MwFiles, PipesAndDirectoriesAreNoPictures) {
  fw::test::TempDir dir("mwfiles");
  std::string fifo = dir / "logo.ico";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir / "plain.ico") << "x";
  EXPECT_EQ(mw_name_is_device(fifo.c_str()), 1);
  EXPECT_EQ(mw_name_is_device(dir.path().c_str()), 1);
  EXPECT_EQ(mw_name_is_device((dir / "plain.ico").c_str()), 0);
  int temporary = 5;
  EXPECT_EQ(mw_find_file((dir / "logo").c_str(), ".ico", &temporary), nullptr);  // never opened
  EXPECT_EQ(temporary, 0);
}
#endif

// ---- icon files ----

// An icon file of one image: the colour rows hold (x + y) per pixel in their
// bit depth, the AND mask is set where x == y (transparent diagonal).
struct Icon {
  Bytes file;
  size_t image_offset = 0;
};

Icon make_icon(int width, int height, int bits, uint16_t type = 1) {
  Bytes image(40, 0);
  auto put32 = [](Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(image, 0, 40);
  put32(image, 4, static_cast<uint32_t>(width));
  put32(image, 8, static_cast<uint32_t>(2 * height));
  image[12] = 1;
  image[14] = static_cast<unsigned char>(bits);
  uint32_t colours = bits <= 8 ? 1u << bits : 0;
  for (uint32_t i = 0; i < colours; ++i) image.insert(image.end(), {static_cast<unsigned char>(i), 0, 255, 0});
  size_t xor_row = (static_cast<size_t>(bits) * width + 31) / 32 * 4;
  size_t and_row = (static_cast<size_t>(width) + 31) / 32 * 4;
  for (int y = 0; y < height; ++y) {
    Bytes row(xor_row, 0);
    for (int x = 0; x < width && bits == 8; ++x) row[x] = static_cast<unsigned char>(x + y);
    for (size_t i = 0; i < row.size() && bits != 8; ++i) row[i] = static_cast<unsigned char>(i * 3 + y);
    image.insert(image.end(), row.begin(), row.end());
  }
  for (int y = 0; y < height; ++y) {  // bottom-up: row y is pixel row height-1-y
    Bytes row(and_row, 0);
    int diagonal = height - 1 - y;
    if (diagonal < width) row[diagonal / 8] |= static_cast<unsigned char>(0x80 >> (diagonal % 8));
    image.insert(image.end(), row.begin(), row.end());
  }
  Icon icon;
  icon.file = {0, 0, static_cast<unsigned char>(type), 0, 1, 0};
  Bytes entry(16, 0);
  entry[0] = static_cast<unsigned char>(width);
  entry[1] = static_cast<unsigned char>(height);
  entry[4] = 1;
  entry[6] = static_cast<unsigned char>(bits);
  put32(entry, 8, static_cast<uint32_t>(image.size()));
  put32(entry, 12, 22);
  icon.file.insert(icon.file.end(), entry.begin(), entry.end());
  icon.image_offset = icon.file.size();
  icon.file.insert(icon.file.end(), image.begin(), image.end());
  return icon;
}

void write_file(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(MwFiles, IconImagesOfEverySizeAreLaidOut) {
  fw::test::TempDir dir("mwicon");
  const struct {
    int width, height, bits;
  } cases[] = {{16, 16, 4}, {32, 32, 8}, {48, 48, 8}, {48, 48, 32}, {33, 20, 24}, {64, 64, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
    Icon icon = make_icon(c.width, c.height, c.bits);
    std::string path = dir / "icon.ico";
    write_file(path, icon.file);
    std::vector<unsigned char> image;
    ASSERT_TRUE(mw_icon_file_read(path.c_str(), &image));
    ASSERT_EQ(image.size(), icon.file.size() - icon.image_offset);
    mw_icon_layout l;
    ASSERT_TRUE(mw_icon_parse(image.data(), image.size(), &l));
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
    EXPECT_EQ(l.bits, c.bits);
    size_t and_row = (static_cast<size_t>(c.width) + 31) / 32 * 4;
    EXPECT_EQ(l.and_row, and_row);
    EXPECT_EQ(l.and_offset + and_row * c.height, image.size());  // the mask ends the image
    // Top-down rows, 2-byte aligned as a device bitmap has them: the
    // diagonal's bit in row y is pixel y.
    size_t device_row = (static_cast<size_t>(c.width) + 15) / 16 * 2;
    std::vector<unsigned char> mask = mw_icon_and_mask(image.data(), l, device_row);
    ASSERT_EQ(mask.size(), device_row * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        bool set = mask[device_row * y + x / 8] & (0x80 >> (x % 8));
        ASSERT_EQ(set, x == y) << x << "," << y;
      }
  }
}

TEST(MwFiles, DamagedIconFilesAreRefused) {
  fw::test::TempDir dir("mwicon");
  const struct {
    const char *name;
    void (*damage)(Icon &);
    bool reads;  // the file reads; the image does not parse
  } cases[] = {
      {"a cursor file", [](Icon &i) { i.file[2] = 2; }, false},
      {"short header", [](Icon &i) { i.file.resize(10); }, false},
      {"image past the end", [](Icon &i) { put32(i.file, 6 + 12, static_cast<uint32_t>(i.file.size())); }, false},
      {"image longer than the file", [](Icon &i) { put32(i.file, 6 + 8, static_cast<uint32_t>(i.file.size())); },
       false},
      {"image over 65535 bytes", [](Icon &i) { put32(i.file, 6 + 8, 70000); }, false},
      {"image shorter than a header", [](Icon &i) { put32(i.file, 6 + 8, 12); }, false},
      {"wrong header size", [](Icon &i) { put32(i.file, i.image_offset, 12); }, true},
      {"odd height", [](Icon &i) { put32(i.file, i.image_offset + 8, 95); }, true},
      {"no width", [](Icon &i) { put32(i.file, i.image_offset + 4, 0); }, true},
      {"negative width", [](Icon &i) { put32(i.file, i.image_offset + 4, 0xFFFFFFD0u); }, true},
      {"huge width", [](Icon &i) { put32(i.file, i.image_offset + 4, 0x10000000u); }, true},
      {"three bits", [](Icon &i) { i.file[i.image_offset + 14] = 3; }, true},
      {"compressed", [](Icon &i) { i.file[i.image_offset + 16] = 1; }, true},
      {"more colours than bits", [](Icon &i) { put32(i.file, i.image_offset + 32, 300); }, true},
      // The AND mask of a 48-pixel row takes 8 bytes, not one 32-bit word: an
      // image cut to 4 bytes a row does not parse.
      {"mask rows of one word",
       [](Icon &i) {
         i.file.resize(i.file.size() - 4 * 48);
         put32(i.file, 6 + 8, static_cast<uint32_t>(i.file.size() - i.image_offset));
       },
       true},
      {"taller than its bytes", [](Icon &i) { put32(i.file, i.image_offset + 8, 2 * 60); }, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Icon icon = make_icon(48, 48, 8);
    c.damage(icon);
    std::string path = dir / "bad.ico";
    write_file(path, icon.file);
    std::vector<unsigned char> image;
    ASSERT_EQ(mw_icon_file_read(path.c_str(), &image), c.reads);
    if (!c.reads) {
      EXPECT_TRUE(image.empty());
      continue;
    }
    mw_icon_layout l;
    EXPECT_FALSE(mw_icon_parse(image.data(), image.size(), &l));
  }
}

// An icon image is read up to 65,535 bytes, not one byte more, and only
// when the file holds all of it.
TEST(MwFiles, IconImagesAreReadUpTo65535Bytes) {
  fw::test::TempDir dir("mwicon");
  const struct {
    uint32_t bytes;
    size_t short_by;  // bytes the file lacks
    bool reads;
  } cases[] = {{65534, 0, true}, {65535, 0, true}, {65535, 1, false}, {65536, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " short by " + std::to_string(c.short_by));
    Icon icon = make_icon(48, 48, 8);
    put32(icon.file, 6 + 8, c.bytes);
    icon.file.resize(icon.image_offset + c.bytes - c.short_by, 0);
    const std::string path = dir / "big.ico";
    write_file(path, icon.file);
    std::vector<unsigned char> image;
    EXPECT_EQ(mw_icon_file_read(path.c_str(), &image), c.reads);
    EXPECT_EQ(image.size(), c.reads ? c.bytes : 0u);
    if (c.reads) {
      // The image parses as the icon it starts with; the rest is padding.
      mw_icon_layout l;
      EXPECT_TRUE(mw_icon_parse(image.data(), image.size(), &l));
      EXPECT_EQ(l.width, 48);
    }
  }
}

// ---- finding files ----

class MwFindFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::library::reset();
    lib8_register();
  }
  void TearDown() override { fw::library::reset(); }
  // A library holding `member` with `bytes`, opened for the lookup.
  void open_library(const std::string &name, const std::string &member, const Bytes &bytes) {
    lib_error_info e{};
    std::string path = dir / name;
    klib *lib = lib_open_path(path.c_str(), CF_MODE_CREATE, &e);
    ASSERT_NE(lib, nullptr) << e.code;
    cfile *m = cf_open_memory();
    cf_write(m, bytes.data(), static_cast<int>(bytes.size()));
    cf_seek(m, 0, SEEK_SET);
    ASSERT_EQ(lib_put_member(lib, member.c_str(), m), 0);
    cf_close(m, 0);
    lib_release(lib);
    ASSERT_GT(sm_l_open(path.c_str()), 0);
  }
  fw::test::TempDir dir{"mwfind"};
};

TEST_F(MwFindFile, AFileAsGivenOrWithTheExtension) {
  write_file(dir / "logo.ico", {1, 2, 3});
  write_file(dir / "plain", {4});
  const struct {
    std::string name;
    std::string found;  // empty: none
  } cases[] = {
      {dir / "logo", dir / "logo.ico"},
      {dir / "logo.ico", dir / "logo.ico"},
      {dir / "plain", dir / "plain"},
      {dir / "missing", ""},
      {dir.path(), ""},  // a directory
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int temporary = 7;
    const char *path = mw_find_file(c.name.c_str(), ".ico", &temporary);
    EXPECT_EQ(temporary, 0);
    if (c.found.empty()) {
      EXPECT_EQ(path, nullptr);
    } else {
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(std::string(path), c.found);
    }
  }
  // A name longer than 255 characters is cut, and then found nowhere.
  EXPECT_EQ(mw_find_file((dir / std::string(300, 'a')).c_str(), ".ico", nullptr), nullptr);
}

// The found path lies in a buffer of 256 characters: paths of up to 255
// are found, longer ones are not; a name is cut to 255 characters before
// it is looked for.
TEST_F(MwFindFile, PathsAtTheBoundOfTheBuffer) {
  const std::string base = dir / "";
  auto path_of = [&base](size_t length, const std::string &end) {
    return base + std::string(length - base.size() - end.size(), 'n') + end;
  };
  ASSERT_LT(base.size() + 8, 240u);
  const struct {
    size_t length;     // of the file's path
    const char *name_end;  // the name looked for: the path less this ending
    bool found;
  } cases[] = {
      {254, "", true},   {255, "", true},
      {254, ".ico", true}, {255, ".ico", true}, {256, ".ico", false},  // found with the extension added
  };
  for (const auto &c : cases) {
    const std::string file = path_of(c.length, c.name_end);
    SCOPED_TRACE(std::to_string(c.length) + c.name_end);
    ASSERT_EQ(file.size(), c.length);
    write_file(file, {1});
    const std::string name = file.substr(0, file.size() - std::strlen(c.name_end));
    const char *found = mw_find_file(name.c_str(), ".ico", nullptr);
    if (c.found) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(std::string(found), file);
    } else {
      EXPECT_EQ(found, nullptr);
    }
    std::remove(file.c_str());
  }
  // A name of 256 characters is looked for as its first 255.
  const std::string file = path_of(255, "");
  write_file(file, {1});
  const char *found = mw_find_file((file + "x").c_str(), nullptr, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), file);
  std::remove(file.c_str());
}

TEST_F(MwFindFile, ALibraryMemberComesAsAPrivateTemporaryFile) {
  Icon icon = make_icon(32, 32, 8);
  open_library("icons.lib", "applogo.ico", icon.file);
  int temporary = 0;
  const char *path = mw_find_file("applogo", ".ico", &temporary);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(temporary, 1);
  std::string copy = path;
  EXPECT_EQ(fw::test::slurp(copy), std::string(icon.file.begin(), icon.file.end()));
  std::vector<unsigned char> image;
  EXPECT_TRUE(mw_icon_file_read(copy.c_str(), &image));
  std::remove(copy.c_str());
  // A member with a device's name is not looked up at all.
  open_library("devices.lib", "con.ico", icon.file);
  EXPECT_EQ(mw_find_file("con", ".ico", &temporary), nullptr);
  EXPECT_EQ(temporary, 0);
}

}  // namespace
