// The report writer's Windows half under Wine: the services callback
// (resolution, text measures, pictures held by the image cache), the
// printer driver's device-mode reconciliation, scale, origin and fonts, the
// choice of printer, printing on a PostScript printer added to the Wine
// prefix, and the clipboard's metafile picture.
#include "report/tests/device_support.h"

#include <windows.h>

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/os/os.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_globals.h"
#include "mswin/report/gdi_driver.h"
#include "mswin/tests/tools/wine_printer.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/gui_services.h"
#include "report/output/output_object.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"
#include "screen/fonts.h"

namespace fwreport {
namespace {

// The name has blanks in it, so option strings that use it must put it in single quotes.
constexpr const char *kPrinter = "FW Test PostScript";

// A path for an invocation: forward slashes, which Windows takes too.
std::string slashed(std::string path) {
  for (char &ch : path)
    if (ch == '\\') ch = '/';
  return path;
}

// The type behind argument depends on the request: a double for the two scale requests, a query or
// picture record for others, and nullptr where a request takes nothing.
int services(int request, int object, void *argument) { return rwv_gui_services(request, object, argument); }

// The context is made on first use and kept in the shared globals, so a caller must not delete it;
// later calls return the same one.
HDC screen_dc() {
  mw_globals *g = mw_globals_get();
  // An information context is enough here: it answers metric and font queries but is not meant for
  // drawing.
  if (!g->info_dc) g->info_dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  return static_cast<HDC>(g->info_dc);
}

// Fixture for whatever goes through the services callback. The callback, the driver table and the
// picture readers are process-wide, so they are set up before any test body sends a request.
class WindowsServicesTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // A fatal check: without the callback none of the requests below would reach the Windows half,
    // so the rest of the set-up is skipped.
    ASSERT_EQ(rwv_gui_services_install(), 1);
    rwd_drivers_init();
    img_readers_builtin();
  }
  // A BMP file of a 24-bit picture, width x height, every pixel one colour.
  std::string bmp(const std::string &name, int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    // BMP rows are padded to a multiple of four bytes. A width of 2 needs 6 bytes, and (6 + 3) / 4
    // * 4 gives 8.
    const int stride = (width * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill supplies the row
    // padding and the fields not set below, such as compression and image size. A 2 x 2 picture
    // takes 54 + 8 * 2 = 70 bytes.
    std::vector<unsigned char> f(54 + stride * height, 0);
    // Header numbers are little-endian: the lowest byte goes first, whatever the host's order.
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height means the rows are stored from the bottom up; with one colour for the
    // whole picture the row order makes no difference.
    put32(22, static_cast<uint32_t>(height));
    // Planes and bit depth are 16-bit fields; writing the low byte is enough, as the high byte is
    // already zero.
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A 24-bit BMP pixel is stored blue, green, red, the reverse of the parameter order.
        f[54 + y * stride + x * 3] = b;
        f[54 + y * stride + x * 3 + 1] = g;
        f[54 + y * stride + x * 3 + 2] = r;
      }
    const std::string path = dir_ / name;
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
  }
  fw::test::TempDir dir_{"rwwin"};
};

TEST_F(WindowsServicesTest, PixelsPerTwipComeFromTheScreen) {
  double x = 0, y = 0;
  EXPECT_EQ(services(RW_WS_PX_PER_TWIP_X, 0, &x), 0);
  EXPECT_EQ(services(RW_WS_PX_PER_TWIP_Y, 0, &y), 0);
  // The expected values come from the same screen the service measures, so the test holds at any
  // resolution. There are 1440 twips to the inch.
  const int dpi = GetDeviceCaps(screen_dc(), LOGPIXELSX);
  EXPECT_DOUBLE_EQ(x, dpi / 1440.0);
  EXPECT_DOUBLE_EQ(y, GetDeviceCaps(screen_dc(), LOGPIXELSY) / 1440.0);
  // At 96 dots an inch the factor is 96 / 1440 = 0.0667; other screens skip this fixed number.
  if (dpi == 96) { EXPECT_NEAR(x, 0.0666, 0.0001); }
}

// Each font is measured twice, once directly through GDI and once by the service, and the
// service's answer must be the GDI size turned into twips.
TEST_F(WindowsServicesTest, TextMeasuresInTwipsAndEightyPercentForTheDefaultSize) {
  struct Case {
    const char *spec;
    bool default_size;
  } cases[] = {{"Tahoma", true}, {"Tahoma-12", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spec);
    const int font = obj_font_new();
    obj_font_set_attr(font, FONT_A_DEVICE, 0, c.spec);
    mw_logfont lf{};
    ASSERT_EQ(mw_font_spec_to_logfont(&lf, c.spec), 1);
    // A spec without a size leaves the height at 0, which lets GDI choose its default size. That
    // is the case the eighty percent applies to.
    EXPECT_EQ(lf.height == 0, c.default_size);
    // The cast relies on mw_logfont having the same layout as LOGFONTA.
    HFONT f = CreateFontIndirectA(reinterpret_cast<const LOGFONTA *>(&lf));
    HDC dc = screen_dc();
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    GetTextExtentPoint32A(dc, "Invoice", 7, &size);
    // The font has to be selected out of the device context before it is deleted, and the shared
    // context must be left as it was found.
    SelectObject(dc, old);
    DeleteObject(f);
    // The length 7 stops the measure after "Invoice", though the text goes on. The width starts as
    // an estimate, 1234, which a successful measure must replace.
    rw_ws_size_query q{"Invoice 3005", 7, 1234, 0};
    EXPECT_EQ(services(RW_WS_MEASURE, font, &q), 0);
    // Whole-number division, as in the expected width below. At 96 dots an inch a height of 16
    // pixels gives 16 * 1440 / 96 = 240 twips, and the default size then reports 240 * 8 / 10 =
    // 192.
    const int height = size.cy * 1440 / GetDeviceCaps(dc, LOGPIXELSY);
    EXPECT_EQ(q.width, size.cx * 1440 / GetDeviceCaps(dc, LOGPIXELSX));
    EXPECT_EQ(q.height, c.default_size ? height * 8 / 10 : height);
    obj_font_free(font);
  }
  // A face that is not installed keeps the estimate.
  const int font = obj_font_new();
  obj_font_set_attr(font, FONT_A_DEVICE, 0, "No Such Face-10");
  rw_ws_size_query q{"x", 1, 777, 0};
  services(RW_WS_MEASURE, font, &q);
  EXPECT_EQ(q.width, 777);
  obj_font_free(font);
}

TEST_F(WindowsServicesTest, RequestsForTheViewerAndPageSetupAnswerZero) {
  // The braces turn the enumerators into int, so that the list has one element type together with
  // the plain 99.
  for (int request : {int{RW_WS_VIEWER_IMAGE}, int{RW_WS_VIEWER_DONE}, int{RW_WS_PAGE_SETUP}, 99}) {
    int record[4] = {1, 2, 3, 4};
    EXPECT_EQ(services(request, 0, record), 0) << request;
    // The record must come back untouched: 1 + 2 + 3 + 4 is still 10.
    EXPECT_EQ(record[0] + record[1] + record[2] + record[3], 10) << request;
  }
  EXPECT_EQ(services(RW_WS_PAGE_SETUP, 0, nullptr), 0);
}

// Request 13 loads the resource library beside the program into the
// engine's list of shared libraries; asking again keeps the one entry.
void *find_library(const char *name, void *handle, int, void *data) {
  // Matches are gathered in a vector rather than noted in a flag, so that a library entered twice
  // shows up as a count of two.
  auto *found = static_cast<std::vector<void *> *>(data);
  if (_stricmp(name, "rwres32.dll") == 0) found->push_back(handle);
  return nullptr;
}

TEST_F(WindowsServicesTest, LoadsTheResourceLibrary) {
  EXPECT_EQ(services(RW_WS_LOAD_RESOURCES, 0, nullptr), 0);
  EXPECT_EQ(services(RW_WS_LOAD_RESOURCES, 0, nullptr), 0);
  std::vector<void *> found;
  rt_slib_each(find_library, &found);
  // Fatal, because the next line takes the first element.
  ASSERT_EQ(found.size(), 1u) << "rwres32.dll is not in the list of shared libraries";
  auto *module = static_cast<HMODULE>(found[0]);
  // The handle in the engine's list must be the module Windows itself knows by that name, not some
  // other value kept beside it.
  EXPECT_EQ(GetModuleHandleA("rwres32.dll"), module);
  char text[80] = {};
  // LoadStringA returns the number of characters copied, and 0 when the module has no such string.
  ASSERT_GT(LoadStringA(module, 1, text, sizeof text), 0);
  EXPECT_STREQ(text, "Quorvex Report Output");
  ASSERT_GT(LoadStringA(module, 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "Printer: ");
}

TEST_F(WindowsServicesTest, RegistersTheWindowsDrivers) {
  EXPECT_EQ(rwd_driver_handler("windows"), rwd_windows_driver);
  EXPECT_EQ(rwd_driver_handler("default"), rwd_windows_driver);
  EXPECT_EQ(rwd_driver_handler("clipboard"), rwd_clipboard_driver);
}

// A white 2 x 2 picture held by the image cache: described, dumped as grey
// values, written and read back through a stream, written as a BMP file,
// unpacked and released.
TEST_F(WindowsServicesTest, APictureHeldByTheImageCache) {
  // White keeps the expected data simple: each colour byte is 255, so neither channel order nor
  // row order can change the result.
  const std::string path = bmp("white.bmp", 2, 2, 255, 255, 255);
  rwd_image_data image{};
  image.name = rw_strndup(path.c_str(), -1);
  image.image = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  // The record comes from rw_malloc with undefined contents; it has to be zeroed so that the load
  // starts with no pixels and no flags.
  std::memset(image.image, 0, sizeof(rw_pixmap));
  rw_ws_picture_load load{nullptr, &image};
  ASSERT_EQ(services(RW_WS_PICTURE_LOAD, 0, &load), 0);
  rw_pixmap *p = image.image;
  // With this flag pixels does not point to rows of colour but to the cache's entry, so code must
  // look at the flags before it reads pixels.
  ASSERT_EQ(p->flags, RW_PIXMAP_HELD);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(p->height, 2);
  EXPECT_EQ(p->bits, 24);
  // Two pixels of three bytes, without the padding that makes the same row 8 bytes long in the
  // file.
  EXPECT_EQ(p->row_bytes, 6);
  EXPECT_EQ(p->ncolors, 0);

  FILE *grey = std::tmpfile();
  rw_ws_picture_dump dump{grey, p};
  // This request answers 1 when it has written the picture, while the load, file and stream
  // requests here answer 0 for success.
  EXPECT_EQ(services(RW_WS_PICTURE_PS, 0, &dump), 1);
  std::rewind(grey);
  char text[32] = {};
  // One newline and two hexadecimal digits for each of the four pixels: 1 + 4 * 2 = 9. Reading one
  // byte less than the buffer holds keeps the terminating zero.
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, grey), 9u);
  EXPECT_STREQ(text, "\nffffffff");
  std::fclose(grey);

  const std::string copy = dir_ / "copy.bmp";
  rw_ws_picture_file file{copy.c_str(), &image};
  EXPECT_EQ(services(RW_WS_PICTURE_BMP, 0, &file), 0);
  // The cache's bitmap: the same header but for its image size, the same rows.
  const std::string written = fw::test::slurp(copy), read = fw::test::slurp(path);
  ASSERT_EQ(written.size(), read.size());
  // The first 34 bytes run up to the image size field. Bytes 34 to 53 are left out of the
  // comparison, and the rows start at 54.
  EXPECT_EQ(written.substr(0, 34), read.substr(0, 34));
  EXPECT_EQ(written.substr(54), read.substr(54));
  // The folder does not exist, so the file cannot be created and the request must report 1.
  const std::string missing = dir_ / "no/such/dir.bmp";
  rw_ws_picture_file nowhere{missing.c_str(), &image};
  EXPECT_EQ(services(RW_WS_PICTURE_BMP, 0, &nowhere), 1);

  // Through a stream into a new picture of the cache, as the metafile does.
  FILE *stream = std::tmpfile();
  rw_ws_picture_stream out{stream, &image};
  ASSERT_EQ(services(RW_WS_PICTURE_WRITE, 0, &out), 0);
  // The stream gets bare rows without header or padding: 2 * 2 * 3 = 12 bytes.
  EXPECT_EQ(std::ftell(stream), 12);
  std::rewind(stream);
  rwd_image_data back{};
  back.image = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  *back.image = *p;
  // The stream carries no size, so the reader needs width, height and depth from the copied
  // record. The pointer and the flags are cleared because they belong to the first picture's
  // entry, which the new picture must not share.
  back.image->pixels = nullptr;
  back.image->flags = 0;
  rw_ws_picture_stream in{stream, &back};
  ASSERT_EQ(services(RW_WS_PICTURE_READ, 0, &in), 0);
  std::fclose(stream);
  // A picture read from a stream also carries the release flag, which the one loaded by name does
  // not have.
  EXPECT_EQ(back.image->flags, RW_PIXMAP_HELD | RW_PIXMAP_RELEASE);
  ASSERT_NE(back.image->pixels, nullptr);
  auto *entry = reinterpret_cast<img_cache_entry *>(back.image->pixels);
  EXPECT_EQ(entry->width, 2);
  // A count of one shows that the new picture is the sole holder of its entry.
  EXPECT_EQ(entry->uses, 1);

  // Unpacked: rows of white, the entry given back.
  ASSERT_EQ(services(RW_WS_PICTURE_UNPACK, 0, back.image), 0);
  // Once the flags are clear, pixels is an ordinary block of rows, 12 bytes here. The entry
  // pointer taken above must not be used any more.
  EXPECT_EQ(back.image->flags, 0);
  EXPECT_EQ(std::vector<unsigned char>(back.image->pixels, back.image->pixels + 12), std::vector<unsigned char>(12, 255));
  rw_pixmap_free(back.image);

  // Release detaches the cache entry and clears the pointer; the record itself stays and is freed
  // separately below. A null picture is accepted as well.
  EXPECT_EQ(services(RW_WS_PICTURE_RELEASE, 0, p), 0);
  EXPECT_EQ(p->pixels, nullptr);
  EXPECT_EQ(services(RW_WS_PICTURE_RELEASE, 0, nullptr), 0);
  rw_pixmap_free(p);
  rw_free(image.name);
}

TEST_F(WindowsServicesTest, APictureWithoutAnEntryIsNotWritten) {
  rw_pixmap p{};
  // The picture lives on the stack with null pixels and no flags, so nothing has to be freed at
  // the end.
  rwd_image_data image{nullptr, &p, nullptr};
  FILE *stream = std::tmpfile();
  rw_ws_picture_stream out{stream, &image};
  EXPECT_EQ(services(RW_WS_PICTURE_WRITE, 0, &out), 1);
  // A refusal must come before the first byte is written; in the same way the BMP request below
  // must leave no file behind.
  EXPECT_EQ(std::ftell(stream), 0);
  std::fclose(stream);
  const std::string none = dir_ / "none.bmp";
  rw_ws_picture_file file{none.c_str(), &image};
  EXPECT_EQ(services(RW_WS_PICTURE_BMP, 0, &file), 1);
  EXPECT_FALSE(std::filesystem::exists(none));
}

// ---- the printer driver's pieces on records in memory ----

DEVMODEA a4_devmode() {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  // Only paper size and orientation are marked as valid. The missing DM_DUPLEX matters to the
  // duplex test, and the width and length below are filled in without being marked.
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = DMPAPER_A4;
  // Device modes give paper in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm.
  dm.dmPaperWidth = 2100;
  dm.dmPaperLength = 2970;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  return dm;
}

// Builds a page setup with a size in twips and the other settings at -1, which stands for not
// given. Eight inches become 8 * 1440 = 11520.
rwd_page_setup inches(int width, int height, int orientation = -1) {
  rwd_page_setup p{0, orientation, -1, width * 1440, height * 1440, -1, -1, -1, -1, -1, -1, nullptr, nullptr};
  return p;
}

TEST(WindowsPrinterDevmode, PageSetupsReconcileWithThePaperTable) {
  DEVMODEA dm = a4_devmode();
  // 8.5 by 11 inches in twips: 8.5 * 1440 = 12240 and 11 * 1440 = 15840.
  rwd_page_setup letter{0, -1, -1, 12240, 15840, -1, -1, -1, -1, -1, -1, nullptr, nullptr};
  EXPECT_EQ(rwd_devmode_apply(&dm, &letter), 1);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
  // A size found in the table is passed on by its code alone; the A4 width and length stay in the
  // record as they were.
  EXPECT_EQ(dm.dmPaperWidth, 2100);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_EQ(rwd_devmode_apply(&dm, &letter), 0) << "nothing changes the second time";

  dm = a4_devmode();
  // 8 by 10 inches has no row in the table, so the size has to travel as width and length.
  rwd_page_setup odd = inches(8, 10);
  EXPECT_EQ(rwd_devmode_apply(&dm, &odd), 1);
  EXPECT_EQ(dm.dmPaperSize, 0);
  // From twips to tenths of a millimetre: 8 inches * 254 = 2032, and 10 * 254 = 2540.
  EXPECT_EQ(dm.dmPaperWidth, 2032);
  EXPECT_EQ(dm.dmPaperLength, 2540);
  // The paper code's mark has to go, otherwise a driver could still follow the code rather than
  // the measures.
  EXPECT_EQ(dm.dmFields & DM_PAPERSIZE, 0u);
  EXPECT_NE(dm.dmFields & DM_PAPERWIDTH, 0u);

  dm = a4_devmode();
  rwd_page_setup land = inches(8, 10, SM_RW_LANDSCAPE);
  land.width = 11906;  // A4 within 5 twips
  land.height = 16838;
  // The paper was A4 already, so the change reported here is the orientation.
  EXPECT_EQ(rwd_devmode_apply(&dm, &land), 1);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);

  // Duplex only where the device mode has it.
  dm = a4_devmode();
  land.duplex = PV_RW_DUPLEX_VERTICAL;
  rwd_devmode_apply(&dm, &land);
  EXPECT_EQ(dm.dmDuplex, 0);
  dm.dmFields |= DM_DUPLEX;
  dm.dmDuplex = DMDUP_SIMPLEX;
  // The call before this one has already set landscape, so the 1 now comes from the duplex alone.
  EXPECT_EQ(rwd_devmode_apply(&dm, &land), 1);
  EXPECT_EQ(dm.dmDuplex, DMDUP_VERTICAL);
}

TEST(WindowsPrinterDevmode, DeviceModesReadAsRequestValues) {
  struct Case {
    short code, width, length, orientation, duplex;
    const char *paper;
    // Requests count portrait as 0 and landscape as 1. Their duplex numbers are not those of
    // Windows: DMDUP_VERTICAL is 2 but reads as 3, and DMDUP_HORIZONTAL is 3 but reads as 2, so
    // the value cannot simply be copied.
    int want_orientation, want_duplex;
  } cases[] = {
      {0, 2159, 2794, DMORIENT_PORTRAIT, 0, "215.9 x 279.4 mm (Printer)", 0, -1},
      {DMPAPER_A4, 0, 0, DMORIENT_LANDSCAPE, DMDUP_VERTICAL, "210 x 297mm (A4)", 1, 3},
      {DMPAPER_ENV_MONARCH, 0, 0, DMORIENT_PORTRAIT, DMDUP_HORIZONTAL, "3.875 x 7.5in (Env. Monarch)", 0, 2},
      {DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, DMDUP_SIMPLEX, "8.5 x 11in (Letter)", 0, 1},
  };
  for (const Case &c : cases) {
    DEVMODEA dm{};
    dm.dmPaperSize = c.code;
    // Width and length count when the paper code is 0: 2159 tenths then read as "215.9" mm. The
    // rows with a code leave them at 0 and get their text from the paper table.
    dm.dmPaperWidth = c.width;
    dm.dmPaperLength = c.length;
    dm.dmOrientation = c.orientation;
    dm.dmDuplex = c.duplex;
    // Without this mark the device mode has no duplex setting, and the result is -1.
    if (c.duplex) dm.dmFields = DM_DUPLEX;
    char *paper = nullptr;
    // The 9 is no valid orientation, so a call that left it alone would show.
    int orientation = 9, duplex = -1;
    rwd_devmode_read(&dm, &paper, &orientation, &duplex);
    EXPECT_STREQ(paper, c.paper);
    EXPECT_EQ(orientation, c.want_orientation) << c.paper;
    EXPECT_EQ(duplex, c.want_duplex) << c.paper;
    // The paper text is allocated for the caller, who frees it with rw_free.
    rw_free(paper);
  }
  // Written back: the name's size, the orientation and the duplex.
  DEVMODEA dm = a4_devmode();
  // The opposite direction with the same numbering: orientation 1 is landscape and duplex 2 is
  // horizontal.
  rwd_devmode_write(&dm, "8.5 x 14in (Legal)", 1, 2);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_LEGAL);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
}

TEST(WindowsPrinterDevmode, PaperTableAndCodePages) {
  EXPECT_EQ(rwd_paper_code(12240, 15840), 1);
  EXPECT_EQ(rwd_paper_code(12240, 20160), 5);
  // 8 by 10 inches again: a size without a row gives 0, the same value the device mode gets for
  // it.
  EXPECT_EQ(rwd_paper_code(11520, 14400), 0);
  for (const rwd_paper_size &row : rwd_paper_sizes) {
    // A fresh setup for each row, so that nothing parsed from one name can help the next. Each
    // name in the table must be readable as a paper size, since names read from a device mode are
    // parsed again later.
    rwd_page_setup s{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, nullptr, nullptr};
    EXPECT_EQ(rwd_page_setup_parse(&s, -1, -1, row.name, nullptr, nullptr, nullptr, nullptr), 0) << row.name;
  }
  EXPECT_EQ(rwd_codepage_charset(1251), 204);
  EXPECT_EQ(rwd_codepage_charset(1252), 0);
  EXPECT_EQ(rwd_codepage_charset(932), 128);
  // A code page without a character set of its own falls back to 1, DEFAULT_CHARSET.
  EXPECT_EQ(rwd_codepage_charset(437), 1);
}

// Fixture with a hand-made driver context on a memory device context. No printer is involved, and
// the scale is set by hand to that of 600 dots an inch.
class GdiContext : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeroes give an empty font list, no device mode, no clipboard flag and no margins, which is
    // the state the tests build on.
    std::memset(&c_, 0, sizeof c_);
    c_.dc = CreateCompatibleDC(nullptr);
    c_.x_scale = c_.y_scale = static_cast<float>(600 / 1440.0);
  }
  void TearDown() override {
    // The context's font list owns both the GDI font and the node, so each needs its own release.
    // The next pointer is read before the node is freed.
    for (rwd_gdi_font *f = c_.fonts; f;) {
      rwd_gdi_font *next = f->next;
      DeleteObject(f->font);
      rw_free(f);
      f = next;
    }
    DeleteDC(c_.dc);
  }
  // The record borrows the face name, here a string literal; the const_cast serves the field's
  // type, and the name must not be freed through it. The size is in twips, so 240 is 12 points.
  rwd_text_data text(const char *face, int size, uint32_t attributes = 0) {
    rwd_text_data t{};
    t.font_name = const_cast<char *>(face);
    t.font_size = size;
    t.attributes = attributes;
    return t;
  }
  rwd_gdi_context c_;
};

TEST_F(GdiContext, SixHundredDotsAnInchGiveOriginAndFontHeight) {
  c_.x_origin = static_cast<int>(1440 * static_cast<double>(c_.x_scale));
  // 600 / 1440 as a float lies just below the true value, so 1440 times it is 599.99999 and the
  // cast drops the fraction.
  EXPECT_EQ(c_.x_origin, 599);
  c_.x_origin = 0;
  EXPECT_EQ(rwd_gdi_x(&c_, 1440), 599);
  rwd_text_data t = text("Tahoma", 240);
  ASSERT_NE(rwd_gdi_font_get(&c_, &t, 1252), nullptr);
  // 240 twips at this scale are 100 dots: the font height does not lose a dot as the positions do.
  // The minus sign asks GDI for character height rather than cell height.
  EXPECT_EQ(c_.fonts->description.lfHeight, -100);
  EXPECT_EQ(c_.fonts->description.lfQuality, PROOF_QUALITY);
}

// A printer context is scaled by its device context even without a device
// mode; the clipboard's recording stays in twips.
TEST_F(GdiContext, APrinterIsScaledByItsDeviceContextTheClipboardIsNot) {
  const double per_twip = GetDeviceCaps(c_.dc, LOGPIXELSX) / 1440.0;
  c_.page.left = 1440;
  c_.page.top = 720;
  // Replaces the scale put in by the set-up with that of the memory context, which has the
  // screen's resolution. At 96 dots an inch the margins of 1440 and 720 twips become 96 and 48.
  rwd_gdi_scale(&c_);
  EXPECT_FLOAT_EQ(c_.x_scale, static_cast<float>(per_twip));
  EXPECT_EQ(c_.x_origin, static_cast<int>(1440 * static_cast<double>(c_.x_scale)));
  EXPECT_EQ(c_.y_origin, static_cast<int>(720 * static_cast<double>(c_.y_scale)));
  EXPECT_GT(c_.x_origin, 0);
  c_.clipboard = 1;
  // The margins are still set, so the zero origins below show that a recording ignores them and
  // that the old origins are not kept.
  rwd_gdi_scale(&c_);
  EXPECT_EQ(c_.x_scale, 1.0f);
  EXPECT_EQ(c_.y_scale, 1.0f);
  EXPECT_EQ(c_.x_origin, 0);
  EXPECT_EQ(c_.y_origin, 0);
}

TEST_F(GdiContext, OneFontForTwoTextsAnotherForUnderline) {
  rwd_text_data a = text("Tahoma", 200), b = text("Tahoma", 200), u = text("Tahoma", 200, 0x10);
  HFONT fa = rwd_gdi_font_get(&c_, &a, 1252);
  // The same face, size and attributes must give back the same handle; a second font would be a
  // cache miss.
  EXPECT_EQ(rwd_gdi_font_get(&c_, &b, 1252), fa);
  HFONT fu = rwd_gdi_font_get(&c_, &u, 1252);
  EXPECT_NE(fu, fa);
  // A new font goes to the head of the list, which is why the tests can read the latest
  // description there.
  EXPECT_EQ(c_.fonts->description.lfUnderline, 1);
  rwd_text_data bold = text("Tahoma", 200, 0x01);
  rwd_gdi_font_get(&c_, &bold, 1252);
  EXPECT_EQ(c_.fonts->description.lfWeight, 700);
}

TEST_F(GdiContext, CharacterSetOfTheCodePageWhenTheFaceHasIt) {
  // Enumeration needs a printer or screen DC: the font cache asks the
  // context's DC when it holds a device mode, the screen otherwise.
  rwd_text_data t = text("Tahoma", 200), m = text("Marlett", 200);
  rwd_gdi_font_get(&c_, &t, 1251);
  EXPECT_EQ(c_.fonts->description.lfCharSet, 204);
  // Marlett is a symbol face without Cyrillic, so the character set falls back to DEFAULT_CHARSET
  // instead of the 204 that Tahoma gets.
  rwd_gdi_font_get(&c_, &m, 1251);
  EXPECT_EQ(c_.fonts->description.lfCharSet, 1);
}

// ---- printers and the clipboard ----

// The Wine prefix gets a PostScript printer printing to FILE: and the
// profile's "devices" entry for it.
std::string &printer_step() {
  // Kept for the whole process, so the text that adding the printer leaves here can be shown when
  // the set-up fails.
  static std::string step;
  return step;
}

bool add_printer() { return fw::wine_printer::add(kPrinter, "FILE:", &printer_step()); }

class WindowsPrinterTest : public WindowsServicesTest {
 protected:
  void SetUp() override {
    WindowsServicesTest::SetUp();
    // The set-up runs before each test, so adding the printer must also succeed when an earlier
    // test has already added it.
    ASSERT_TRUE(add_printer()) << printer_step();
  }
  // Opens a device from an option string the way a report does: split into words, parse, open,
  // then turn the page setup into twips. Returns 0 when the device cannot be opened.
  rw_handle open(const std::string &options, rw_handle parent = 0) {
    int count = 0;
    char **words = nullptr;
    // The leading word takes the place of the program name, so the options start at the second
    // word.
    const std::string text = "r " + options;
    EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    // The words go before the device is opened, so the invocation must not depend on them; the
    // invocation in turn is freed once the device exists.
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(parent, &inv);
    rw_invocation_free(&inv);
    // One comparison covers two cases: a failed open without a parent, where both are 0, and an
    // open that hands back the parent, whose setup has been converted already and must not be
    // converted again.
    if (rwd_device *dev = d != parent ? fw::report::device_of(d) : nullptr) rwd_page_setup_to_twips(&dev->context.page_setup, 144, 240);
    return d;
  }
  // The pointer leads into the live device and is not valid after the device is closed.
  static const rwd_page_setup *setup(rw_handle d) { return &fw::report::device_of(d)->context.page_setup; }
  static int end(rw_handle d, TestLine &l) {
    // Each text has to be prepared for the device before the line that holds it is ended.
    for (rwd_output_object *o = l.line.first; o; o = o->next) rwd_device_prepare_text(d, o);
    return rwd_device_end_line(d, &l.line, setup(d));
  }
  std::string shown_text() const {
    std::string all;
    for (const Shown &s : shown()) all += s.text + "\n";
    return all;
  }
};

TEST_F(WindowsPrinterTest, APrinterNotInTheProfileCannotBeOpened) {
  const rw_handle d = open("driver=windows printer='No Such Printer' overwrite output=" + slashed(dir_ / "x.ps"));
  EXPECT_EQ(d, 0);
  EXPECT_NE(shown_text().find("Could not open printer."), std::string::npos) << shown_text();
  EXPECT_NE(shown_text().find("Printer: No Such Printer"), std::string::npos) << shown_text();
}

TEST_F(WindowsPrinterTest, AFilePortNeedsAnOutputFile) {
  // The printer itself exists, so the refusal comes from its FILE: port together with the absence
  // of an output option.
  const rw_handle d = open(std::string("driver=windows printer='") + kPrinter + "'");
  EXPECT_EQ(d, 0);
}

// "!" takes the default printer without a dialog; the page setup is
// completed from it and the document goes to the output file.
TEST_F(WindowsPrinterTest, TheDefaultPrinterPrintsToTheOutputFile) {
  // The variable lets the printed document be written to a chosen path; an empty value counts as
  // not set.
  const char *to = std::getenv("FW_PRINT_OUT");
  const std::string file = slashed(to && *to ? std::string(to) : dir_ / "default.ps");
  const rw_handle d = open("driver=windows printer=! output=" + file + " leftmargin=1in");
  ASSERT_NE(d, 0) << shown_text();
  rwd_gdi_context *c = nullptr;
  // The driver's context belongs to the device, so it may be used up to the close and not after
  // it.
  rwd_device_attr(d, RWD_A_DRIVER_DATA, &c);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->devmode, nullptr);
  EXPECT_STREQ(c->doc_output, file.c_str());
  EXPECT_EQ(setup(d)->left, 1440);
  EXPECT_EQ(setup(d)->right, 360) << "a margin not given is a quarter inch";
  for (int page = 0; page < 2; ++page) {
    TestLine l;
    l.text(2, 20, page == 0 ? "Invoice 3005" : "Total 42.00");
    l.piece(2, 20, RWD_LINE_HORIZONTAL);
    ASSERT_EQ(end(d, l), 0);
    // One break between two pages and none after the last, so the document must count exactly two.
    if (page == 0) { ASSERT_EQ(rwd_device_new_page(d), 0); }
  }
  EXPECT_EQ(c->x_origin, static_cast<int>(1440 * static_cast<double>(c->x_scale)));
  rwd_device_close(d);
  // The file is read after the close, since the document has to be ended before its page total is
  // complete.
  const std::string ps = fw::test::slurp(file);
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 100);
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
}

// A printer at 600 dots an inch (its device mode asks Wine's PostScript
// driver for it) through rwd_gdi_scale: one inch of margin is 599 dots, the
// scale being a single-precision float (0.41666666) and the product
// truncated.
TEST_F(WindowsPrinterTest, SixHundredDotsAnInchGiveOrigin599) {
  DEVMODEA dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmPrintQuality = 600;
  dm.dmYResolution = 600;
  rwd_gdi_context c{};
  c.dc = CreateDCA("WINSPOOL", kPrinter, nullptr, &dm);
  ASSERT_NE(c.dc, nullptr);
  // Fatal, because the numbers below hold only if the driver took the resolution from the device
  // mode.
  ASSERT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 600);
  ASSERT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 600);
  c.page.left = 1440;
  c.page.top = 2880;
  rwd_gdi_scale(&c);
  EXPECT_EQ(c.x_scale, static_cast<float>(600 / 1440.0));
  EXPECT_EQ(c.x_origin, 599);
  // 2880 * 0.41666666 is 1199.99997, which is cut to 1199.
  EXPECT_EQ(c.y_origin, 1199);
  c.page.left = c.page.top = 0;
  rwd_gdi_scale(&c);
  EXPECT_EQ(c.x_origin, 0);
  EXPECT_EQ(c.y_origin, 0);
  DeleteDC(c.dc);
}

// A nested report without output of its own draws into its parent's
// document: one document (one header, one title), the pages of both.
TEST_F(WindowsPrinterTest, ANestedReportPrintsInItsParentsDocument) {
  const std::string file = slashed(dir_ / "nested.ps");
  const rw_handle parent = open("driver=windows printer=! output=" + file);
  ASSERT_NE(parent, 0) << shown_text();
  rwd_gdi_context *outer = nullptr;
  rwd_device_attr(parent, RWD_A_DRIVER_DATA, &outer);
  ASSERT_NE(outer, nullptr);
  {
    TestLine l;
    l.text(2, 20, "Outer 1");
    ASSERT_EQ(end(parent, l), 0);
  }
  EXPECT_EQ(outer->doc_pending, 0) << "the first page starts the document";
  const std::string cap = devfile("gdichild.bin", "page_columns 80\n");
  // The child names a device file but no driver and no output, which is what makes it draw into
  // the parent's document.
  const rw_handle child = open("device=" + slashed(cap), parent);
  ASSERT_NE(child, 0) << shown_text();
  ASSERT_NE(child, parent);
  rwd_gdi_context *inner = nullptr;
  rwd_device_attr(child, RWD_A_DRIVER_DATA, &inner);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, outer);
  EXPECT_EQ(inner->dc, outer->dc) << "the child draws on its parent's device context";
  for (int page = 0; page < 2; ++page) {
    TestLine l;
    l.text(2, 20, page == 0 ? "Inner 1" : "Inner 2");
    ASSERT_EQ(end(child, l), 0);
    if (page == 0) {
      ASSERT_EQ(rwd_device_new_page(child), 0);
    }
  }
  // Closing a nested device returns the handle of its parent, and closing the outermost one
  // returns 0.
  EXPECT_EQ(rwd_device_close(child), parent);
  EXPECT_EQ(outer->doc_pending, 0);
  ASSERT_NE(outer->dc, nullptr) << "the parent's device context stays";
  ASSERT_EQ(rwd_device_new_page(parent), 0);
  {
    TestLine l;
    l.text(2, 20, "Outer 2");
    ASSERT_EQ(end(parent, l), 0);
  }
  EXPECT_EQ(rwd_device_close(parent), 0);
  const std::string ps = fw::test::slurp(file);
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 100);
  auto count = [&](const std::string &what) {
    size_t n = 0;
    for (size_t at = ps.find(what); at != std::string::npos; at = ps.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("%!PS-Adobe"), 1u);
  EXPECT_EQ(count("%%Title:"), 1u);
  EXPECT_NE(ps.find("%%Title: Quorvex Report Output"), std::string::npos);
  // The blank after the colon keeps the "%%Pages:" line out of the count. Two page breaks, one in
  // the child and one in the parent, make three pages for four texts, so "Outer 1" and "Inner 1"
  // share the first.
  EXPECT_EQ(count("%%Page: "), 3u);
  EXPECT_NE(ps.find("%%Pages: 3"), std::string::npos);
}

// Request 10 with "take the default printer": no dialog, the driver named,
// the printer's blocks become the request's selection, the page range is
// capped and marked as all pages, the paper and orientation read back from
// the device mode. A device given the selection prints on a private copy of
// its device mode to the output file; a release frees the selection.
TEST_F(WindowsPrinterTest, TheDefaultPrinterRequestGivesASelectionToPrintWith) {
  rwd_print_request r{};
  r.flags = RWD_PR_PRINT | RWD_PR_DEFAULT;
  r.page_count = 5;
  // The values are out of range on purpose. First page 9 is cut to the count of 5, last page 2
  // then lies below it and is raised to 5, and the orientation 7 and duplex 9 are there to be
  // overwritten.
  r.from_page = 9;
  r.to_page = 2;
  r.orientation = 7;
  r.duplex = 9;
  ASSERT_EQ(services(RW_WS_PRINT_DIALOG, 0, &r), 1);
  ASSERT_NE(r.driver, nullptr);
  EXPECT_STREQ(r.driver, "windows");
  ASSERT_NE(r.selection, nullptr);
  ASSERT_NE(r.selection->devmode, nullptr);
  ASSERT_NE(r.selection->devnames, nullptr);
  EXPECT_EQ(r.from_page, 5) << "capped at the page count";
  EXPECT_EQ(r.to_page, 5) << "not above the first page: the first page";
  EXPECT_NE(r.flags & RWD_PR_ALL_PAGES, 0);
  EXPECT_EQ(r.flags & RWD_PR_TO_FILE, 0);
  {
    // The selection holds the device mode as a global memory handle, which must be locked to be
    // read and unlocked afterwards.
    auto *dm = static_cast<DEVMODEA *>(GlobalLock(r.selection->devmode));
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(r.orientation, dm->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0);
    char *paper = nullptr;
    int orientation = -1, duplex = -1;
    rwd_devmode_read(dm, &paper, &orientation, &duplex);
    ASSERT_NE(r.paper, nullptr);
    EXPECT_STREQ(r.paper, paper);
    rw_free(paper);
    GlobalUnlock(r.selection->devmode);
  }
  // Parses the returned paper name to get the size in twips that the device must show further
  // down.
  rwd_page_setup wanted{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, nullptr, nullptr};
  EXPECT_EQ(rwd_page_setup_parse(&wanted, -1, -1, r.paper, nullptr, nullptr, nullptr, nullptr), 0) << r.paper;
  rwd_page_setup_to_twips(&wanted, 1, 1);

  const std::string file = slashed(dir_ / "chosen.ps");
  // With nothing given, the size and the margins of the device must come from the printer and the
  // defaults.
  rwd_page_setup unset{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, nullptr, nullptr};
  const rw_handle d = rwd_device_create("windows", file.c_str(), nullptr, 0, &unset, r.selection, nullptr);
  ASSERT_NE(d, 0) << shown_text();
  rwd_gdi_context *c = nullptr;
  rwd_device_attr(d, RWD_A_DRIVER_DATA, &c);
  ASSERT_NE(c, nullptr);
  // The context refers to the caller's selection itself, so the selection must outlive the device.
  EXPECT_EQ(c->selection, r.selection);
  ASSERT_NE(c->devmode, nullptr);
  // A copy of its own keeps changes to the device's page setup out of the selection; the equal
  // size shows that the whole block was copied.
  EXPECT_NE(c->devmode, r.selection->devmode) << "a private copy";
  EXPECT_EQ(GlobalSize(c->devmode), GlobalSize(r.selection->devmode));
  EXPECT_STREQ(c->doc_output, file.c_str());
  EXPECT_EQ(setup(d)->width, wanted.width) << "the paper of the printer";
  EXPECT_EQ(setup(d)->height, wanted.height);
  EXPECT_EQ(setup(d)->top, 360) << "a quarter inch";
  {
    TestLine l;
    l.text(2, 20, "Chosen printer");
    l.piece(2, 20, RWD_LINE_HORIZONTAL);
    ASSERT_EQ(end(d, l), 0);
  }
  rwd_device_close(d);
  const std::string ps = fw::test::slurp(file);
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 100);
  EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);

  r.flags = RWD_PR_RELEASE;
  // Closing the device left the selection alone, so it is released here by its own request. The
  // pointer is cleared, which makes a second release harmless.
  EXPECT_EQ(services(RW_WS_PRINT_DIALOG, 0, &r), 0);
  EXPECT_EQ(r.selection, nullptr);
  EXPECT_EQ(services(RW_WS_PRINT_DIALOG, 0, &r), 0) << "nothing left to release";
  // The release covers the selection; the driver and paper strings remain the caller's to free.
  rw_free(r.driver);
  rw_free(r.paper);
}

// The page that ends goes on the clipboard at once, in place of the one
// before; after the report the last page is there.
TEST_F(WindowsPrinterTest, EachEndedPageReplacesTheClipboardsPicture) {
  // Returns the raw bytes of the metafile on the clipboard. Text records hold their characters as
  // they are, so a plain search finds a page's words.
  auto clipboard_text = []() {
    std::string text;
    if (!OpenClipboard(nullptr)) return std::string("(not open)");
    if (HANDLE h = GetClipboardData(CF_METAFILEPICT)) {
      if (auto *pict = static_cast<METAFILEPICT *>(GlobalLock(h))) {
        // Called without a buffer, the function returns the size needed; the second call fetches
        // the bits.
        const UINT size = GetMetaFileBitsEx(pict->hMF, 0, nullptr);
        std::vector<char> bits(size);
        GetMetaFileBitsEx(pict->hMF, size, bits.data());
        text.assign(bits.begin(), bits.end());
        // The clipboard owns the handle, so it is unlocked and not freed.
        GlobalUnlock(h);
      }
    }
    CloseClipboard();
    return text;
  };
  const rw_handle d = open("driver=clipboard paper_size='8.5 x 11 in'");
  ASSERT_NE(d, 0) << shown_text();
  const char *pages[] = {"First page", "Second page", "Third page"};
  for (int page = 0; page < 3; ++page) {
    TestLine l;
    l.text(1, 20, pages[page]);
    ASSERT_EQ(end(d, l), 0);
    // The break is made when the next page's first line comes: the page
    // before is on the clipboard then, and only it.
    if (page > 0) {
      const std::string now = clipboard_text();
      EXPECT_NE(now.find(pages[page - 1]), std::string::npos) << page;
      EXPECT_EQ(now.find(pages[page]), std::string::npos) << page;
      if (page > 1) {
        EXPECT_EQ(now.find(pages[page - 2]), std::string::npos) << page;
      }
    }
    if (page < 2) {
      // This asks for the break; the page reaches the clipboard when the next line is ended, or at
      // the close for the last page.
      ASSERT_EQ(rwd_device_new_page(d), 0);
    }
  }
  rwd_device_close(d);
  const std::string last = clipboard_text();
  EXPECT_NE(last.find("Third page"), std::string::npos);
  EXPECT_EQ(last.find("Second page"), std::string::npos);
}

// The colour records of the clipboard's metafile: each text or background
// colour set, as a COLORREF, in order.
std::vector<std::pair<int, uint32_t>> colour_records(const std::vector<char> &bits) {
  std::vector<std::pair<int, uint32_t>> out;
  // Metafile words are little-endian. The bytes go through unsigned char, as a plain char of 0xFF
  // could be widened to a negative number and spoil the upper bits.
  auto word = [&bits](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bits[at]) |
                                 static_cast<unsigned char>(bits[at + 1]) << 8);
  };
  for (size_t at = 18; at + 6 <= bits.size();) {  // after the 18-byte header
    // The first two words of a record give its length, counted in 16-bit words with the header
    // included; the third is the function.
    const size_t words = word(at) | word(at + 2) << 16;
    const int function = static_cast<int>(word(at + 4));
    // Three words are the least a record can have. A smaller length would stop the loop from
    // advancing, and a larger one than the data would read past the end.
    if (words < 3 || at + words * 2 > bits.size()) break;
    // A colour takes two words after the three of the header.
    if ((function == META_SETTEXTCOLOR || function == META_SETBKCOLOR) && words >= 5)
      out.emplace_back(function, word(at + 6) | word(at + 8) << 16);
    at += words * 2;
  }
  return out;
}

// A text's web colours: a foreground other than black becomes the text
// colour, a background other than white the background colour, each put
// back after the text; "nocolor" sets none.
TEST_F(WindowsPrinterTest, TextsTakeTheirWebColoursAndPutThemBack) {
  struct Colours {
    // The fourth byte tells whether the colour is given: with 0 there the colour is ignored, as
    // the third and fourth cases show. A COLORREF has red in its lowest byte, so 1, 2, 3 becomes
    // 0x030201 and pure red 0x0000FF.
    unsigned char fg[4], bg[4];
  };
  struct Case {
    const char *options;
    Colours colours;
    std::vector<std::pair<int, uint32_t>> want;
  } cases[] = {
      {"", {{255, 0, 0, 1}, {0, 0, 255, 1}},
       {{META_SETTEXTCOLOR, 0x0000FF}, {META_SETBKCOLOR, 0xFF0000}, {META_SETTEXTCOLOR, 0},
        {META_SETBKCOLOR, 0xFFFFFF}}},
      {"", {{0, 0, 0, 1}, {255, 255, 255, 1}}, {}},
      {"", {{0, 128, 0, 1}, {0, 0, 255, 0}}, {{META_SETTEXTCOLOR, 0x008000}, {META_SETTEXTCOLOR, 0}}},
      {"", {{0, 128, 0, 0}, {1, 2, 3, 1}}, {{META_SETBKCOLOR, 0x030201}, {META_SETBKCOLOR, 0xFFFFFF}}},
      {"nocolor", {{255, 0, 0, 1}, {0, 0, 255, 1}}, {}},
  };
  for (const Case &c : cases) {
    const rw_handle d = open(std::string("driver=clipboard paper_size='8.5 x 11 in' ") + c.options);
    ASSERT_NE(d, 0) << shown_text();
    {
      TestLine l;
      rwd_output_object *coloured = l.text(1, 10, "Coloured");
      auto *w = new rwd_webdata;
      std::memcpy(w->foreground, c.colours.fg, 4);
      std::memcpy(w->background, c.colours.bg, 4);
      coloured->webdata = w;
      // A second text without web colours follows, so colours that were not put back, or were set
      // again for it, would change the list of records.
      l.text(20, 10, "Plain");
      ASSERT_EQ(end(d, l), 0);
    }
    rwd_device_close(d);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(h, nullptr);
    auto *pict = static_cast<METAFILEPICT *>(GlobalLock(h));
    ASSERT_NE(pict, nullptr);
    std::vector<char> bits(GetMetaFileBitsEx(pict->hMF, 0, nullptr));
    GetMetaFileBitsEx(pict->hMF, static_cast<UINT>(bits.size()), bits.data());
    GlobalUnlock(h);
    CloseClipboard();
    // Compared as an ordered list, so a missing reset, an extra record or a swapped pair fails.
    EXPECT_EQ(colour_records(bits), c.want) << c.options << " " << int(c.colours.fg[1]);
    EXPECT_NE(std::string(bits.begin(), bits.end()).find("Plain"), std::string::npos);
  }
}

TEST_F(WindowsPrinterTest, ThreePagesLeaveTheLastOnTheClipboard) {
  const rw_handle d = open("driver=clipboard paper_size='8.5 x 11 in' leftmargin=1in rightmargin=1in topmargin=0.5in "
                              "bottommargin=0.5in");
  ASSERT_NE(d, 0) << shown_text();
  for (int page = 0; page < 3; ++page) {
    TestLine l;
    l.text(1, 10, "Page");
    ASSERT_EQ(end(d, l), 0);
    if (page < 2) { ASSERT_EQ(rwd_device_new_page(d), 0); }
  }
  // Copied by value, because the device and its page setup are gone after the close.
  const rwd_page_setup p = *setup(d);
  rwd_device_close(d);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(h, nullptr);
  auto *pict = static_cast<METAFILEPICT *>(GlobalLock(h));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  // The picture covers the area inside the margins: 8.5 - 2 inches wide and 11 - 1 high, that is
  // 9360 by 14400 twips.
  const int width = p.width - p.left - p.right, height = p.height - p.top - p.bottom;
  ASSERT_EQ(width, 6.5 * 1440);
  ASSERT_EQ(height, 10 * 1440);
  // The extents are in hundredths of a millimetre, 2540 to the inch, and 2540 / 1440 is 127 / 72.
  // A width of 9360 twips gives 16510, or 165.1 mm.
  EXPECT_EQ(pict->xExt, width * 127 / 72);
  EXPECT_EQ(pict->yExt, height * 127 / 72);
  EXPECT_NE(pict->hMF, nullptr);
  // The metafile holds the page's text.
  const UINT size = GetMetaFileBitsEx(pict->hMF, 0, nullptr);
  std::vector<char> bits(size);
  GetMetaFileBitsEx(pict->hMF, size, bits.data());
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_NE(std::string(bits.begin(), bits.end()).find("Page"), std::string::npos);
}

}  // namespace
}  // namespace fwreport
