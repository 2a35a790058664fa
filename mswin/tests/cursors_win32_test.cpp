// Cursors, icons and the outside TIFF reader of the Windows driver, under
// Wine's null display driver.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/streams/record_file.h"
#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "foundation/memory.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_ops.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each test starts from reset globals with only the arrow cursor set, because mw_effective_cursor
// is compared with it when no other cursor is on. TearDown frees the outside reader for every
// test, whether or not that test loaded one.
class MwCursors : public ::testing::Test {
 protected:
  void SetUp() override {
    mw_globals_reset();
    mw_globals_get()->arrow_cursor = LoadCursor(nullptr, IDC_ARROW);
  }
  void TearDown() override {
    mw_outside_reader_free();
    mw_globals_reset();
  }
};

HCURSOR system_cursor(LPCSTR id) { return LoadCursor(nullptr, id); }

TEST_F(MwCursors, WaitCursorOpAnswersThePreviousState) {
  // The steps run in order on one state, so each answer is the state the step before left. Only 1
  // and 0 change it: 7 and -1 leave the cursor on, and 2 leaves it off.
  const struct {
    int arg, answer, state;
  } steps[] = {{1, 0, 1}, {1, 1, 1}, {7, 1, 1}, {-1, 1, 1}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.arg);
    EXPECT_EQ(mw_driver_entry(PI_OP_WAIT_CURSOR, s.arg, nullptr), s.answer);
    mw_globals *g = mw_globals_get();
    EXPECT_EQ((g->flags & MW_F_WAIT_CURSOR) ? 1 : 0, s.state);
    // Comparing handles works because LoadCursor gives the same shared handle each time for a
    // system cursor.
    EXPECT_EQ(g->wait_cursor, s.state ? system_cursor(IDC_WAIT) : nullptr);
    EXPECT_EQ(mw_effective_cursor(), s.state ? system_cursor(IDC_WAIT) : system_cursor(IDC_ARROW));
  }
}

TEST_F(MwCursors, HelpCursorWinsOverTheWaitCursor) {
  EXPECT_EQ(mw_cursor_on_setcursor(), 0);  // neither: the window's own cursor
  ASSERT_EQ(mw_driver_entry(PI_OP_HELP_MODE, 1, nullptr), 0);
  // The handle is kept before the wait cursor is turned on, so the checks below show that this
  // same cursor still wins.
  void *help = mw_globals_get()->help_cursor;
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(mw_globals_get()->flags & MW_F_HELP_MODE);
  mw_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr);
  EXPECT_EQ(mw_effective_cursor(), help);
  // An answer of 1 means that the call has set the cursor itself; 0 leaves the choice to the
  // window.
  EXPECT_EQ(mw_cursor_on_setcursor(), 1);
  EXPECT_EQ(GetCursor(), static_cast<HCURSOR>(help));
  // Leaving help mode shows the wait cursor.
  mw_driver_entry(PI_OP_HELP_MODE, 0, nullptr);
  EXPECT_EQ(mw_globals_get()->help_cursor, nullptr);
  EXPECT_EQ(mw_effective_cursor(), system_cursor(IDC_WAIT));
  EXPECT_EQ(mw_cursor_on_setcursor(), 1);
  EXPECT_EQ(GetCursor(), system_cursor(IDC_WAIT));
  mw_driver_entry(PI_OP_WAIT_CURSOR, 0, nullptr);
  EXPECT_EQ(mw_cursor_on_setcursor(), 0);
  // The arrow is back although the last call answered 0, so the wait cursor does not linger once
  // its state is off.
  EXPECT_EQ(GetCursor(), system_cursor(IDC_ARROW));
}

TEST_F(MwCursors, CursorAndIconTextsOfForms) {
  // Names match exactly: a trailing space is enough to lose the cursor. An empty or null text is
  // no failure and gives the arrow.
  const struct {
    const char *text;
    LPCSTR system;  // null: no cursor
  } cursors[] = {{"IDC_HAND", IDC_HAND}, {"IDC_IBEAM", IDC_IBEAM}, {"IDC_HELP", IDC_HELP}, {"idc_hand", nullptr},
                 {"IDC_HAND ", nullptr}, {"", IDC_ARROW},          {nullptr, IDC_ARROW}};
  for (const auto &c : cursors) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // 'idc_hand' is looked up as the name of a resource, which the program
    // does not have.
    EXPECT_EQ(mw_cursor_from_text(c.text), c.system ? system_cursor(c.system) : nullptr);
  }
  // An empty text gives no icon, unlike the cursor texts above, where it gives the arrow. "CON" is
  // a Windows device name and must not be opened as a file.
  const struct {
    const char *text;
    bool icon;
  } icons[] = {{"IDI_WARNING", true}, {"zuvicon", true}, {"idi_warning", false}, {"", false}, {"CON", false}};
  for (const auto &c : icons) {
    SCOPED_TRACE(c.text);
    void *icon = mw_icon_from_text(c.text);
    EXPECT_EQ(icon != nullptr, c.icon);
    if (icon) {
      EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon)));  // the caller's own copy
    }
  }
}

// A form whose display settings name its cursor and icon, with a window.
struct TestForm {
  // A null argument leaves that setting unset. Three pending bits are set so that a test can see
  // which of them a load clears.
  TestForm(const char *pointer, const char *icon) {
    form.display = pi_display_new();
    if (pointer) form.display->pointer = sm_strdup(pointer);
    if (icon) form.display->icon = sm_strdup(icon);
    form.pending = PI_FP_CURSOR | PI_FP_ICON | PI_FP_TITLE;
    record.form = &form;
    record.window = CreateWindowA("STATIC", "form", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  }
  // The window goes first, since it may still show the icon. The cursor is not destroyed: system
  // cursors are shared and do not belong to the form.
  ~TestForm() {
    if (record.window) DestroyWindow(static_cast<HWND>(record.window));
    if (record.icon) DestroyIcon(static_cast<HICON>(record.icon));
    pi_display_free(form.display);
  }
  // WM_GETICON lends the handle, so the caller must not destroy it.
  HICON window_icon(WPARAM which) const {
    return reinterpret_cast<HICON>(SendMessageA(static_cast<HWND>(record.window), WM_GETICON, which, 0));
  }
  // Both records are zeroed before the constructor's body runs; the destructor relies on null for
  // a window or icon that was never made.
  pi_form_rec form{};
  mw_form_rec record{};
};

// Measures the colour bitmap, or the mask for a black and white icon, which has no colour bitmap.
// The -1 of a failure equals no system icon size, so the comparing test fails.
int icon_width(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return -1;
  BITMAP bm{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  // GetIconInfo makes new bitmaps for the caller, so both are deleted here; the icon itself stays
  // valid.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bm.bmWidth;
}

TEST_F(MwCursors, FormsTakeTheirCursorAndIconFromTheirSettings) {
  // The second form below has no icon text and falls back on this icon.
  mw_globals_get()->app_icon = LoadIcon(nullptr, IDI_APPLICATION);
  {
    TestForm f("IDC_HAND", "IDI_WARNING");
    ASSERT_NE(f.record.window, nullptr);
    mw_form_cursor_load(&f.record);
    EXPECT_EQ(f.record.cursor, LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(f.form.pending, static_cast<uint32_t>(PI_FP_ICON | PI_FP_TITLE));  // the cursor's bit alone cleared
    mw_form_icon_load(&f.record);
    ASSERT_NE(f.record.icon, nullptr);
    HICON small = f.window_icon(ICON_SMALL), big = f.window_icon(ICON_BIG);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    // The window must hold two icons, each at its own system size, not one handle for both.
    EXPECT_EQ(icon_width(small), GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(icon_width(big), GetSystemMetrics(SM_CXICON));
    // Loading again replaces (and destroys) the window's icons.
    mw_form_icon_load(&f.record);
    EXPECT_NE(f.window_icon(ICON_BIG), nullptr);
  }
  {
    // A name in the wrong case is a resource name, which the program lacks:
    // no cursor of its own; no icon text: the application's icon is shown.
    TestForm f("idc_hand", nullptr);
    mw_form_cursor_load(&f.record);
    EXPECT_EQ(f.record.cursor, nullptr);
    mw_form_icon_load(&f.record);
    // The application's icon is not recorded as the form's own, so ~TestForm does not destroy it.
    EXPECT_EQ(f.record.icon, nullptr);
    EXPECT_EQ(icon_width(f.window_icon(ICON_BIG)), GetSystemMetrics(SM_CXICON));
  }
}

// ---- icon files in a library ----

// A 24-bit icon of `size` pixels: red where the AND mask is clear, and
// transparent (black colour bits, mask set) on the diagonal.
Bytes icon_file(int size) {
  // The 40 bytes are a BITMAPINFOHEADER; the fields left at zero include the compression, which
  // makes the rows plain RGB.
  Bytes image(40, 0);
  auto put32 = [](Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(image, 0, 40);
  put32(image, 4, static_cast<uint32_t>(size));
  // An icon's header counts the colour rows and the mask rows together, so 32 pixels give a height
  // of 64.
  put32(image, 8, static_cast<uint32_t>(2 * size));
  image[12] = 1;
  image[14] = 24;
  // Rows are padded to four bytes. Size 32 gives 96 colour and 4 mask bytes; size 48 gives 144 and
  // 8, where 6 mask bytes would do without padding.
  size_t xor_row = (24u * size + 31) / 32 * 4, and_row = (static_cast<size_t>(size) + 31) / 32 * 4;
  for (int row = 0; row < size; ++row) {  // bottom-up
    int y = size - 1 - row;
    Bytes r(xor_row, 0);
    // Pixels are stored blue, green, red, so 60, 30, 200 reads back as 0x00C81E3C in the drawing
    // test.
    for (int x = 0; x < size; ++x)
      if (x != y) r[3 * x + 2] = 200, r[3 * x + 1] = 30, r[3 * x] = 60;
    image.insert(image.end(), r.begin(), r.end());
  }
  for (int row = 0; row < size; ++row) {
    int y = size - 1 - row;
    Bytes r(and_row, 0);
    // The leftmost pixel is the highest bit of its byte: y = 10 sets 0x20 in byte 1.
    r[y / 8] |= static_cast<unsigned char>(0x80 >> (y % 8));
    image.insert(image.end(), r.begin(), r.end());
  }
  Bytes file = {0, 0, 1, 0, 1,  0, static_cast<unsigned char>(size), static_cast<unsigned char>(size),
                0, 0, 1, 0, 24, 0};
  // The directory's 6 bytes and its single 16-byte entry make 22. The last eight hold the image's
  // size and its offset, which is 22 because the image follows directly. Size 32 gives an image of
  // 40 + 3072 + 128 = 3240 bytes.
  file.resize(22);
  put32(file, 14, static_cast<uint32_t>(image.size()));
  put32(file, 18, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

TEST_F(MwCursors, IconsFromALibraryMember) {
  fw::test::TempDir dir("mwicons");
  fw::library::reset();
  lib8_register();
  lib_error_info e{};
  std::string lib_path = dir / "icons.lib";
  klib *lib = lib_open_path(lib_path.c_str(), CF_MODE_CREATE, &e);
  ASSERT_NE(lib, nullptr) << e.code;
  for (int size : {32, 48}) {
    Bytes bytes = icon_file(size);
    cfile *m = cf_open_memory();
    cf_write(m, bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end, so the file is rewound before it is handed over.
    cf_seek(m, 0, SEEK_SET);
    ASSERT_EQ(lib_put_member(lib, ("logo" + std::to_string(size) + ".ico").c_str(), m), 0);
    cf_close(m, 0);
  }
  // The creating handle is released before the finished library is opened again by its path for
  // the icon lookups.
  lib_release(lib);
  ASSERT_GT(sm_l_open(lib_path.c_str()), 0);

  for (int size : {32, 48}) {
    SCOPED_TRACE(size);
    // The name lacks the ".ico" that the member has, so the lookup must supply it.
    auto icon = static_cast<HICON>(mw_load_icon(("logo" + std::to_string(size)).c_str()));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, size);
    EXPECT_EQ(bm.bmHeight, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Drawn over green: the diagonal lets the green through, the rest is
    // the icon's colour.
    BITMAPINFO bi{};
    // The negative height makes the rows run top-down, so px[y * size + x] is the pixel at x, y.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    auto *px = static_cast<uint32_t *>(bits);
    for (int i = 0; i < size * size; ++i) px[i] = 0x0000FF00;
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
    // GDI may batch its drawing; without the flush the bits could be read before the icon is in
    // them.
    GdiFlush();
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        uint32_t want = x == y ? 0x0000FF00u : 0x00C81E3Cu;
        // The top byte of a 32-bit pixel is no colour, so it is masked off before comparing.
        if ((px[y * size + x] & 0xFFFFFF) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyIcon(icon);
  }
  // Names found nowhere, and names of devices, give no icon.
  EXPECT_EQ(mw_icon_from_file("nothing"), nullptr);
  EXPECT_EQ(mw_icon_from_file("\\\\.\\COM1"), nullptr);
  fw::library::reset();
}

// ---- the outside TIFF reader ----

struct Added {
  int calls = 0;
  mw_outside_reader_fn reader = nullptr;
  std::string key;
};
// Only the first reader test inspects this record, and it clears it first; the later ones merely
// need a callback to pass.
Added g_added;
void add_reader(mw_outside_reader_fn reader, const char *key) {
  ++g_added.calls;
  g_added.reader = reader;
  g_added.key = key;
}

// Cuts at the last separator of either kind. A name without one comes back whole, since npos makes
// substr take everything.
std::string dir_of(const std::string &file) { return file.substr(0, file.find_last_of("\\/")); }

TEST_F(MwCursors, OutsideReaderNeedsBothEntries) {
  g_added = {};
  EXPECT_EQ(mw_outside_reader_load(dir_of(FW_ZUVJPEG_NOREDUCE_DLL).c_str(), add_reader), 0);
  EXPECT_EQ(g_added.calls, 0);  // lacking "ReduceDIB": no reader
  EXPECT_EQ(mw_outside_reader_read(FW_ZUVJPEG_FIXTURES "/rgb_none_lsb.tif"), nullptr);
  fw::test::TempDir empty("mwreader");
  EXPECT_EQ(mw_outside_reader_load(empty.path().c_str(), add_reader), 0);  // no DLL there
  EXPECT_EQ(g_added.calls, 0);
  // From the program's own directory, where the build puts it.
  ASSERT_EQ(mw_outside_reader_load(nullptr, add_reader), 1);
  EXPECT_EQ(g_added.calls, 1);
  EXPECT_EQ(g_added.key, "tif");
  EXPECT_EQ(g_added.reader, &mw_outside_reader_read);
}

TEST_F(MwCursors, OutsideReaderGivesAtMost256Colours) {
  ASSERT_EQ(mw_outside_reader_load(dir_of(FW_ZUVJPEG_DLL).c_str(), add_reader), 1);
  // RGB files are reduced to 8 bits, while the 4-bit and 1-bit files keep their depth.
  const struct {
    const char *file;
    int bits;  // of the DIB given to the cache; 0: none
  } cases[] = {{"rgb_none_lsb", 8},      {"rgb_packbits_msb", 8}, {"palette8_packbits", 8},
               {"palette4_none_msb", 4}, {"bilevel_none", 1},     {"rgb_lzw_refused", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = FW_ZUVJPEG_FIXTURES "/";
    path += c.file;
    path += ".tif";
    img_handle h = mw_outside_reader_read(path.c_str());
    if (!c.bits) {
      EXPECT_EQ(h, nullptr);
      continue;
    }
    ASSERT_NE(h, nullptr);
    auto *dib = static_cast<const BITMAPINFOHEADER *>(GlobalLock(h));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, 61);
    EXPECT_EQ(dib->biHeight, 37);
    EXPECT_EQ(dib->biBitCount, c.bits);
    // A DIB may leave biClrUsed at 0 to mean a full table; here the count must be filled in.
    EXPECT_GE(dib->biClrUsed, 1u);
    EXPECT_LE(dib->biClrUsed, 256u);
    GlobalUnlock(h);
    // The caller owns the handle, and GlobalFree answers null on success.
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
  EXPECT_EQ(mw_outside_reader_read("CON"), nullptr);
}

// A packed DIB as an outside reader might give it: a 40-byte header, the
// colour table (USED entries, all of them at 8 bits and less when 0) and
// zeroed rows, CUT bytes short.
std::string outside_dib(int32_t width, int32_t height, int bits, uint32_t used, size_t cut = 0) {
  std::string b(40, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, 40, 4);
  put(4, static_cast<uint32_t>(width), 4);
  put(8, static_cast<uint32_t>(height), 4);
  put(12, 1, 2);
  put(14, static_cast<uint32_t>(bits), 2);
  put(32, used, 4);
  // Without a given count, 8 bits mean 256 colours and 24 bits mean no table.
  const uint64_t colours = used ? used : bits <= 8 ? 1u << bits : 0;
  const uint64_t row = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  // Widened before negating, because -2^31 has no positive 32-bit counterpart.
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // Everything behind the header is 0x7f bytes, and the size is capped at 1 MiB before the cut. A
  // 5 x 3 DIB of 8 bits and 2 colours takes 40 + 8 + 24 = 72 bytes, or 71 with a cut of 1.
  b.resize(static_cast<size_t>(std::min<uint64_t>(40 + colours * 4 + row * rows, 1 << 20)) - cut, '\x7f');
  return b;
}

// What the outside reader gives must fit its memory block and have sizes the
// built-in readers accept; else the file is refused.
TEST_F(MwCursors, OutsideReaderRefusesDibsThatDoNotFit) {
  ASSERT_EQ(mw_outside_reader_load(dir_of(FW_ZUVJPEG_RAW_DLL).c_str(), add_reader), 1);
  fw::test::TempDir dir("mwrawdib");
  // Works on a copy and overwrites four bytes, so one header field changes while the block keeps
  // its length.
  auto with = [](std::string b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    return b;
  };
  const struct {
    const char *name;
    std::string dib;
    bool read;
  } cases[] = {
      {"8 bits, 2 colours", outside_dib(5, 3, 8, 2), true},
      {"24 bits, reduced", outside_dib(5, 3, 24, 0), true},
      {"top-down 4 bits", outside_dib(7, -2, 4, 0), true},
      {"rows cut short", outside_dib(5, 3, 8, 2, 1), false},
      {"colour table cut short", outside_dib(1, 1, 8, 0).substr(0, 300), false},
      {"header of 12 bytes", with(outside_dib(5, 3, 8, 2), 0, 12), false},
      {"header past the block", with(outside_dib(5, 3, 8, 2), 0, 0x7FFFFFF0), false},
      {"40000 pixels wide", with(outside_dib(5, 3, 8, 2), 4, 40000), false},
      {"height -2^31", with(outside_dib(5, 3, 8, 2), 8, 0x80000000u), false},
      {"7 bits", with(outside_dib(5, 3, 8, 2), 14, 7), false},
      {"300 colours", with(outside_dib(5, 3, 8, 2), 32, 300), false},
      {"run-length coded", with(outside_dib(5, 3, 8, 2), 16, 1), false},
      {"shorter than a header", std::string(30, '\x28'), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "\\p.tif";
    {
      // The inner scope closes the stream, so the whole file is written before the reader opens
      // it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(c.dib.data(), static_cast<std::streamsize>(c.dib.size()));
    }
    img_handle h = mw_outside_reader_read(path.c_str());
    EXPECT_EQ(h != nullptr, c.read);
    if (!h) continue;
    auto *dib = static_cast<const BITMAPINFOHEADER *>(GlobalLock(h));
    ASSERT_NE(dib, nullptr);
    EXPECT_LE(dib->biBitCount, 8);
    // Byte 8 is the low byte of the height: 3 for the upright cases, 0xFE for -2. The absolute
    // value accepts rows in either direction.
    EXPECT_EQ(std::abs(dib->biHeight), c.dib[8] == 3 ? 3 : 2);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

}  // namespace
