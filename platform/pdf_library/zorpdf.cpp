// The PDF library the PDF output driver loads at run time: one entry,
// rw_pdf_hook(block, operation), over libhpdf. It keeps the whole document in
// memory and hands the finished bytes back in parts. Every text font is
// embedded: the standard PostScript names (and the common Windows names) are
// answered with metric-compatible TrueType fonts, Symbol and ZapfDingbats
// with Type 1 fonts; Type 1 outlines are read in any of their three forms
// (segmented binary, hexadecimal or plain binary after eexec).
#include <hpdf.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define FW_PDF_EXPORT extern "C" __declspec(dllexport)
#else
#include <unistd.h>
#define FW_PDF_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#include "platform/pdf_library/zorpdf.h"

#ifndef FW_PDF_TRUETYPE_DIR
#define FW_PDF_TRUETYPE_DIR "/usr/share/fonts/truetype/liberation2"
#endif
#ifndef FW_PDF_TYPE1_DIR
#define FW_PDF_TYPE1_DIR "/usr/share/fonts/type1/urw-base35"
#endif

// The report writer's picture as operation 15 receives it (24 bits per
// pixel, rows top first).
struct rw_pixmap {
  int row_bytes;
  int height, width;
  int ncolors;
  int bits;
  unsigned char *palette;
  unsigned char *pixels;
  int flags;
};

namespace {

struct Document {
  HPDF_Doc pdf = nullptr;
  std::string encoding;                    // empty until operation 23
  std::map<std::string, int> underline;    // font name -> thousandths of the size
  std::set<std::string> loaded;            // names of the fonts loaded from files
  std::set<std::string> symbolic;          // of those, fonts with their own encoding
  std::map<std::string, std::string> standard;  // standard name -> loaded font name
  bool in_path = false;
  bool saved = false;
};

// The block of the operation running (its handler receives the errors).
rwd_pdf_block *g_block = nullptr;
// A document prepared by operation 11, taken by operation 1.
Document *g_prepared = nullptr;
// Operation 20 reaching the end of the stream is not an error.
bool g_reading = false;

void HPDF_STDCALL on_error(HPDF_STATUS error, HPDF_STATUS detail, void *) {
  if (g_reading && error == HPDF_STREAM_EOF) return;
  if (g_block && g_block->error_handler)
    g_block->error_handler(static_cast<uint32_t>(error), static_cast<int32_t>(detail), g_block->user_data);
}

bool read_file(const std::string &path, std::string &out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

unsigned be16(const std::string &d, size_t at) {
  return at + 2 <= d.size() ? (static_cast<unsigned char>(d[at]) << 8 | static_cast<unsigned char>(d[at + 1])) : 0;
}
unsigned long be32(const std::string &d, size_t at) {
  return static_cast<unsigned long>(be16(d, at)) << 16 | be16(d, at + 2);
}

// `n` bytes of a file from `at`; empty when they cannot be read.
std::string read_part(FILE *f, unsigned long at, size_t n) {
  std::string d(n, '\0');
  if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fread(&d[0], 1, n, f) != n) return {};
  return d;
}

// The underline position of a TrueType file from its head and post tables
// (only the table directory and those two tables are read).
int truetype_underline(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return -100;
  int position = -100;
  const std::string header = read_part(f, 0, 12);
  const unsigned tables = header.empty() ? 0 : be16(header, 4);
  const std::string directory = tables ? read_part(f, 12, tables * 16u) : std::string();
  unsigned long head = 0, post = 0;
  for (unsigned i = 0; i < tables && !directory.empty(); ++i) {
    const size_t e = i * 16;
    const std::string tag = directory.substr(e, 4);
    if (tag == "head") head = be32(directory, e + 8);
    if (tag == "post") post = be32(directory, e + 8);
  }
  const std::string head_table = head ? read_part(f, head, 20) : std::string();
  const std::string post_table = post ? read_part(f, post, 10) : std::string();
  const unsigned units = head_table.empty() ? 0 : be16(head_table, 18);
  if (units && !post_table.empty()) position = static_cast<int16_t>(be16(post_table, 8)) * 1000 / static_cast<int>(units);
  std::fclose(f);
  return position;
}

// The AFM's UnderlinePosition, and whether it uses its own encoding.
int afm_underline(const std::string &path, bool *symbolic) {
  std::string d;
  int position = -100;
  if (symbolic) *symbolic = false;
  if (!read_file(path, d)) return position;
  size_t at = d.find("UnderlinePosition");
  if (at != std::string::npos) position = std::atoi(d.c_str() + at + 17);
  at = d.find("EncodingScheme");
  if (symbolic && at != std::string::npos) {
    const size_t end = d.find_first_of("\r\n", at);
    *symbolic = d.substr(at, end - at).find("FontSpecific") != std::string::npos;
  }
  return position;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A Type 1 outline in the form libhpdf reads: the clear text, "eexec", the
// encrypted part in binary, then the trailer of zeros and cleartomark.
// Segmented binary files lose their segment headers; a hexadecimal
// encrypted part is decoded. False when the data is no Type 1 outline.
bool plain_type1(const std::string &in, std::string &out) {
  out.clear();
  if (!in.empty() && static_cast<unsigned char>(in[0]) == 0x80) {
    size_t at = 0;
    while (at + 2 <= in.size() && static_cast<unsigned char>(in[at]) == 0x80) {
      const int type = static_cast<unsigned char>(in[at + 1]);
      if (type == 3) break;
      if (at + 6 > in.size()) return false;
      const size_t n = static_cast<unsigned char>(in[at + 2]) | static_cast<unsigned char>(in[at + 3]) << 8 |
                       static_cast<unsigned char>(in[at + 4]) << 16 |
                       static_cast<size_t>(static_cast<unsigned char>(in[at + 5])) << 24;
      if (n > in.size() - at - 6) return false;
      out.append(in, at + 6, n);
      at += 6 + n;
    }
    return out.find("eexec") != std::string::npos;
  }
  const size_t eexec = in.find("eexec");
  if (eexec == std::string::npos) return false;
  size_t at = eexec + 5;
  while (at < in.size() && (in[at] == '\r' || in[at] == '\n' || in[at] == ' ' || in[at] == '\t')) ++at;
  out.assign(in, 0, at);
  // Hexadecimal when the first four bytes are hex digits.
  bool hex = at + 4 <= in.size();
  for (size_t i = at; hex && i < at + 4; ++i) hex = hex_value(in[i]) >= 0;
  if (!hex) {
    out.append(in, at, std::string::npos);
    return true;
  }
  // The encrypted part ends where a run of 64 zeros begins (the trailer).
  const size_t trailer = in.find(std::string(64, '0'), at);
  const size_t end = trailer == std::string::npos ? in.size() : trailer;
  int high = -1;
  for (size_t i = at; i < end; ++i) {
    const int v = hex_value(in[i]);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  out += '\n';
  if (trailer != std::string::npos) out.append(in, trailer, std::string::npos);
  return true;
}

// A new temporary file holding the data; its name, or empty.
std::string temporary_copy(const std::string &data) {
#ifdef _WIN32
  char dir[260], name[260];
  if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "pdf", 0, name)) return {};
  FILE *f = std::fopen(name, "wb");
  if (!f) return {};
  std::string path = name;
#else
  const char *tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorpdfXXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    std::remove(path.c_str());
    return {};
  }
#endif
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path.c_str());
    return {};
  }
  return path;
}

// Loads a Type 1 font: its name, or null (the error went to the handler).
// The FontName of an AFM file, or empty.
std::string afm_font_name(const char *afm) {
  std::string d;
  if (!read_file(afm, d)) return {};
  const size_t at = d.find("\nFontName ");
  if (at == std::string::npos) return {};
  const size_t start = at + 10, end = d.find_first_of("\r\n", start);
  return d.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const char *load_type1(Document *doc, const char *afm, const char *outline) {
  // A font loaded already (from either half of its pair) is not loaded again.
  const std::string known = afm_font_name(afm);
  auto it = doc->loaded.find(known);
  if (!known.empty() && it != doc->loaded.end()) return it->c_str();
  std::string raw, plain;
  if (!read_file(outline, raw) || !plain_type1(raw, plain)) {
    on_error(HPDF_UNSUPPORTED_TYPE1_FONT, 0, nullptr);
    return nullptr;
  }
  const std::string temp = temporary_copy(plain);
  if (temp.empty()) {
    on_error(HPDF_FILE_IO_ERROR, 0, nullptr);
    return nullptr;
  }
  const char *name = HPDF_LoadType1FontFromFile(doc->pdf, afm, temp.c_str());
  std::remove(temp.c_str());
  if (!name) return nullptr;
  bool symbolic = false;
  doc->underline[name] = afm_underline(afm, &symbolic);
  doc->loaded.insert(name);
  if (symbolic) doc->symbolic.insert(name);
  return name;
}

const char *load_truetype(Document *doc, const char *path) {
  const char *name = HPDF_LoadTTFontFromFile(doc->pdf, path, HPDF_TRUE);
  if (!name) return nullptr;
  doc->underline[name] = truetype_underline(path);
  doc->loaded.insert(name);
  return name;
}

// The standard names and the Windows names of the same faces: the file that
// answers them (a TrueType file, or the base of a Type 1 pair).
struct StandardFont {
  const char *name;
  const char *file;
  bool type1;
};
const StandardFont kStandard[] = {
    {"Courier", "LiberationMono-Regular", false},
    {"Courier-Bold", "LiberationMono-Bold", false},
    {"Courier-Oblique", "LiberationMono-Italic", false},
    {"Courier-BoldOblique", "LiberationMono-BoldItalic", false},
    {"Helvetica", "LiberationSans-Regular", false},
    {"Helvetica-Bold", "LiberationSans-Bold", false},
    {"Helvetica-Oblique", "LiberationSans-Italic", false},
    {"Helvetica-BoldOblique", "LiberationSans-BoldItalic", false},
    {"Times-Roman", "LiberationSerif-Regular", false},
    {"Times-Bold", "LiberationSerif-Bold", false},
    {"Times-Italic", "LiberationSerif-Italic", false},
    {"Times-BoldItalic", "LiberationSerif-BoldItalic", false},
    {"Symbol", "StandardSymbolsPS", true},
    {"ZapfDingbats", "D050000L", true},
    {"Courier New", "LiberationMono-Regular", false},
    {"Courier New-Bold", "LiberationMono-Bold", false},
    {"Courier New-Italic", "LiberationMono-Italic", false},
    {"Courier New-BoldItalic", "LiberationMono-BoldItalic", false},
    {"Arial", "LiberationSans-Regular", false},
    {"Arial-Bold", "LiberationSans-Bold", false},
    {"Arial-Italic", "LiberationSans-Italic", false},
    {"Arial-BoldItalic", "LiberationSans-BoldItalic", false},
    {"Times New Roman", "LiberationSerif-Regular", false},
    {"Times New Roman-Bold", "LiberationSerif-Bold", false},
    {"Times New Roman-Italic", "LiberationSerif-Italic", false},
    {"Times New Roman-BoldItalic", "LiberationSerif-BoldItalic", false},
};

// The folder of the fonts answering standard names. The Windows program
// carries them: "fonts" beside this library, else "share/fonts" beside the
// folder this library is in (the build's layout); elsewhere the system's
// folder of that kind.
std::string font_dir(const char *system_dir) {
#ifdef _WIN32
  (void)system_dir;
  static const std::string dir = [] {
    HMODULE self = nullptr;
    char path[MAX_PATH];
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&font_dir), &self)) {
      return std::string(".");
    }
    const DWORD n = GetModuleFileNameA(self, path, sizeof path);
    if (n == 0 || n >= sizeof path) return std::string(".");
    std::string here(path, n);
    const size_t slash = here.find_last_of("\\/");
    here = slash == std::string::npos ? std::string(".") : here.substr(0, slash);
    const std::string beside = here + "\\fonts";
    const DWORD attributes = GetFileAttributesA(beside.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return beside;
    return here + "\\..\\share\\fonts";
  }();
  return dir;
#else
  return system_dir;
#endif
}

// The font of a name: a font loaded from a file under that name, or a
// standard name (its file loaded on first use). Null when there is none.
HPDF_Font find_font(Document *doc, const char *name) {
  if (!name || !*name) return nullptr;
  std::string loaded;
  if (doc->loaded.count(name)) {
    loaded = name;
  } else {
    auto known = doc->standard.find(name);
    if (known != doc->standard.end()) {
      loaded = known->second;
    } else {
      for (const StandardFont &s : kStandard) {
        if (std::strcmp(s.name, name) != 0) continue;
        const char *got;
        if (s.type1) {
          const std::string base = font_dir(FW_PDF_TYPE1_DIR) + "/" + s.file;
          got = load_type1(doc, (base + ".afm").c_str(), (base + ".t1").c_str());
        } else {
          got = load_truetype(doc, (font_dir(FW_PDF_TRUETYPE_DIR) + "/" + s.file + ".ttf").c_str());
        }
        if (!got) return nullptr;
        loaded = got;
        doc->standard[name] = loaded;
        break;
      }
    }
  }
  if (loaded.empty()) return nullptr;
  const char *encoding = doc->symbolic.count(loaded) || doc->encoding.empty() ? nullptr : doc->encoding.c_str();
  return HPDF_GetFont(doc->pdf, loaded.c_str(), encoding);
}

int read_part(Document *doc, rwd_pdf_block *b) {
  if (!doc->saved) {
    if (HPDF_SaveToStream(doc->pdf) != HPDF_OK) return -1;
    doc->saved = true;
  }
  HPDF_UINT32 size = b->length > 0 ? static_cast<HPDF_UINT32>(b->length) : 0;
  g_reading = true;
  const HPDF_STATUS r = HPDF_ReadFromStream(doc->pdf, b->buffer, &size);
  g_reading = false;
  b->length = static_cast<int>(size);
  if (r == HPDF_STREAM_EOF) {
    HPDF_ResetError(doc->pdf);
    return RWD_PDF_READ_LAST;
  }
  return r == HPDF_OK ? 0 : static_cast<int>(r);
}

HPDF_Image load_image(Document *doc, const rw_pixmap *p) {
  if (!p || !p->pixels || p->width <= 0 || p->height <= 0 || p->bits != 24) return nullptr;
  const size_t row = static_cast<size_t>(p->width) * 3;
  const size_t stride = p->row_bytes >= static_cast<int>(row) ? static_cast<size_t>(p->row_bytes) : row;
  std::vector<HPDF_BYTE> rgb(row * static_cast<size_t>(p->height));
  for (int y = 0; y < p->height; ++y) std::memcpy(&rgb[y * row], p->pixels + y * stride, row);
  return HPDF_LoadRawImageFromMem(doc->pdf, rgb.data(), static_cast<HPDF_UINT>(p->width),
                                  static_cast<HPDF_UINT>(p->height), HPDF_CS_DEVICE_RGB, 8);
}

int operation(rwd_pdf_block *b, int op) {
  auto *doc = static_cast<Document *>(b->document);
  auto page = static_cast<HPDF_Page>(b->page);
  switch (op) {
    case RWD_PDF_PREPARE: {
      delete g_prepared;
      g_prepared = nullptr;
      auto *d = new (std::nothrow) Document;
      if (!d) return 1;
      d->pdf = HPDF_New(on_error, nullptr);
      if (!d->pdf) {
        delete d;
        return 1;
      }
      g_prepared = d;
      return 0;
    }
    case RWD_PDF_NEW_DOCUMENT:
      b->document = g_prepared;
      b->page = nullptr;
      b->length = 0;
      g_prepared = nullptr;
      return b->document ? 0 : 1;
    case RWD_PDF_SET_HANDLER: return 0;
    case RWD_PDF_READ: return doc ? read_part(doc, b) : -1;
    case RWD_PDF_FREE:
      if (doc) {
        HPDF_Free(doc->pdf);
        delete doc;
      }
      b->document = nullptr;
      b->page = nullptr;
      return 0;
    default: break;
  }
  if (!doc) return -1;
  switch (op) {
    case RWD_PDF_DOCUMENT_SETTINGS:
      HPDF_SetCompressionMode(doc->pdf, HPDF_COMP_ALL);
      if (b->engine_release) HPDF_SetInfoAttr(doc->pdf, HPDF_INFO_PRODUCER, b->engine_release);
      return 0;
    case RWD_PDF_ADD_PAGE:
      page = HPDF_AddPage(doc->pdf);
      if (!page) return 1;
      b->page = page;
      b->length = 1;
      doc->in_path = false;
      return 0;
    case RWD_PDF_PAGE_SIZE:
      if (!page) return -1;
      HPDF_Page_SetWidth(page, b->width);
      HPDF_Page_SetHeight(page, b->height);
      return 0;
    case RWD_PDF_LINK: {
      if (!page || !b->link_target) return -1;
      const HPDF_Rect r = {b->x, b->y, b->x2, b->y2};
      HPDF_Annotation a = HPDF_Page_CreateURILinkAnnot(page, r, b->link_target);
      if (a) HPDF_LinkAnnot_SetBorderStyle(a, 0, 0, 0);
      return a ? 0 : -1;
    }
    case RWD_PDF_UNDERLINE_POSITION: {
      auto font = static_cast<HPDF_Font>(b->found_font);
      const char *name = font ? HPDF_Font_GetFontName(font) : nullptr;
      auto it = name ? doc->underline.find(name) : doc->underline.end();
      b->underline_position = it != doc->underline.end() ? it->second : -100;
      return 0;
    }
    case RWD_PDF_FIND_FONT:
      b->found_font = find_font(doc, b->font_name);
      return b->found_font ? 0 : -1;
    case RWD_PDF_LINE_WIDTH: return page ? static_cast<int>(HPDF_Page_SetLineWidth(page, b->line_width)) : -1;
    case RWD_PDF_LOAD_TRUETYPE:
      b->font_name = b->font_file ? load_truetype(doc, b->font_file) : nullptr;
      return b->font_name ? 0 : -1;
    case RWD_PDF_LOAD_TYPE1:
      b->font_name = b->font_file && b->font_outline_file ? load_type1(doc, b->font_file, b->font_outline_file)
                                                           : nullptr;
      return b->font_name ? 0 : -1;
    case RWD_PDF_MEASURE: {
      b->measured_width = 0;
      if (!page || !b->text || !HPDF_Page_GetCurrentFont(page)) return -1;
      HPDF_REAL real = 0;
      HPDF_Page_MeasureText(page, b->text, b->width, HPDF_FALSE, &real);
      b->measured_width = real;
      return 0;
    }
    case RWD_PDF_DRAW_IMAGE:
      if (!page || !b->image) return -1;
      return static_cast<int>(HPDF_Page_DrawImage(page, static_cast<HPDF_Image>(b->image), b->x, b->y, b->width,
                                                  b->height));
    case RWD_PDF_LOAD_IMAGE:
      b->image = load_image(doc, b->picture);
      return b->image ? 0 : -1;
    case RWD_PDF_MOVE_TO:
      if (!page) return -1;
      doc->in_path = true;
      return static_cast<int>(HPDF_Page_MoveTo(page, b->path_x, b->path_y));
    case RWD_PDF_LINE_TO:
      if (!page || !doc->in_path) return -1;
      return static_cast<int>(HPDF_Page_LineTo(page, b->path_x, b->path_y));
    case RWD_PDF_STROKE:
      if (!page || !doc->in_path) return 0;
      doc->in_path = false;
      return static_cast<int>(HPDF_Page_Stroke(page));
    case RWD_PDF_SET_FONT:
      if (!page || !b->current_font) return -1;
      return static_cast<int>(
          HPDF_Page_SetFontAndSize(page, static_cast<HPDF_Font>(b->current_font), b->current_size / 20.0f));
    case RWD_PDF_RESET_ERROR: HPDF_ResetError(doc->pdf); return 0;
    case RWD_PDF_CREATION_DATE: {
      const int *d = b->creation_date;
      HPDF_Date date = {d[0], d[1], d[2], d[3], d[4], d[5], static_cast<char>(d[6] & 0xFF), d[7], d[8]};
      return static_cast<int>(HPDF_SetInfoDateAttr(doc->pdf, HPDF_INFO_CREATION_DATE, date));
    }
    case RWD_PDF_ENCODING:
      if (!b->encoding || !HPDF_GetEncoder(doc->pdf, b->encoding)) return -1;
      doc->encoding = b->encoding;
      return 0;
    case RWD_PDF_INFO:
      if (b->information_kind != HPDF_INFO_CREATOR && b->information_kind != HPDF_INFO_TITLE) return -1;
      return static_cast<int>(HPDF_SetInfoAttr(doc->pdf, static_cast<HPDF_InfoType>(b->information_kind),
                                               b->information_text ? b->information_text : ""));
    case RWD_PDF_SHOW_TEXT:
      if (!page || !b->text || !HPDF_Page_GetCurrentFont(page)) return -1;
      {
        // The fill is set only when it changes (a page starts black): a
        // colour operator per text would double the page's content.
        const HPDF_RGBColor want =
            b->colour_flag == 1
                ? HPDF_RGBColor{b->text_colour[0] / 255.0f, b->text_colour[1] / 255.0f, b->text_colour[2] / 255.0f}
                : HPDF_RGBColor{0, 0, 0};
        const HPDF_RGBColor now = HPDF_Page_GetRGBFill(page);
        if (now.r != want.r || now.g != want.g || now.b != want.b) HPDF_Page_SetRGBFill(page, want.r, want.g, want.b);
      }
      HPDF_Page_BeginText(page);
      HPDF_Page_TextOut(page, b->x, b->y, b->text);
      return static_cast<int>(HPDF_Page_EndText(page));
    case RWD_PDF_UNDERLINE: {
      if (!page) return -1;
      // The line in the colour of the text it underlines; lines and boxes
      // after it keep theirs.
      const HPDF_RGBColor fill = HPDF_Page_GetRGBFill(page), stroke = HPDF_Page_GetRGBStroke(page);
      const bool recolour = fill.r != stroke.r || fill.g != stroke.g || fill.b != stroke.b;
      if (recolour) HPDF_Page_SetRGBStroke(page, fill.r, fill.g, fill.b);
      HPDF_Page_MoveTo(page, b->x, b->y);
      HPDF_Page_LineTo(page, b->x2, b->y);
      doc->in_path = false;
      const HPDF_STATUS status = HPDF_Page_Stroke(page);
      if (recolour) HPDF_Page_SetRGBStroke(page, stroke.r, stroke.g, stroke.b);
      return static_cast<int>(status);
    }
    default: return -1;
  }
}

}  // namespace

FW_PDF_EXPORT int rw_pdf_hook(rwd_pdf_block *block, int op) {
  if (!block) return -1;
  rwd_pdf_block *outer = g_block;
  g_block = block;
  const int r = operation(block, op);
  g_block = outer;
  return r;
}
