// fwdump: prints the record structure of an engine binary file.
//
//   fwdump [-x] FILE
//
// The file header's fields, then one line per record with its offset, type,
// subtype, header form, length and item count; -x adds a hex dump of each
// record's data. A damaged file is reported where the damage starts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "tools/common/tool_usage.h"

namespace {

// Walks an engine binary file from record to record and prints what the headers say. main picks
// the path and the -x switch, then dump reads the file header and loops over record headers until
// the end record, the end of the data or a damaged spot. The stream's position is shared state:
// hex_dump moves it, so dump works out each next record from the start and length in the header,
// not from where reading stopped.
const char *type_name(int type) {
  switch (type) {
    case CF_TYPE_SCREEN: return "screen";
    case CF_TYPE_MESSAGES: return "message set";
    case CF_TYPE_LIBRARY: return "library";
    case CF_TYPE_KEYS: return "key file";
    case CF_TYPE_VIDEO: return "video file";
    case CF_TYPE_SETUP: return "setup file";
    case CF_TYPE_SCRIPT: return "script module";
    case CF_TYPE_MENU: return "menu";
    case CF_TYPE_REPORT: return "report";
    case CF_TYPE_DEVICE: return "device file";
    case CF_TYPE_COLOURS: return "colour file";
    case CF_TYPE_INTERFACE: return "interface file";
    case CF_TYPE_SERVICE: return "service screen";
    case CF_TYPE_SPLIT_SCREEN: return "screen with splitters";
    default: return "unknown";
  }
}

// Prints `n` bytes from `start` in rows of 16 and leaves the stream wherever reading ended. The
// offsets shown count from the start of the record's data, not of the file.
void hex_dump(cfile *s, long start, long n) {
  cf_seek(s, start, SEEK_SET);
  unsigned char line[16];
  for (long off = 0; off < n; off += 16) {
    // The last row may be shorter: 20 bytes give rows of 16 and 4.
    int k = static_cast<int>(n - off < 16 ? n - off : 16);
    if (cf_read(s, line, k) != k) {
      std::printf("        (data ends early)\n");
      return;
    }
    std::printf("        %06lx ", off);
    // Runs over all 16 columns even in a short row, filling up with blanks so that the character
    // column stays aligned.
    for (int i = 0; i < 16; ++i) {
      if (i < k)
        std::printf(" %02x", line[i]);
      else
        std::printf("   ");
    }
    std::printf("  ");
    for (int i = 0; i < k; ++i) std::putchar(line[i] >= 32 && line[i] < 127 ? line[i] : '.');
    std::putchar('\n');
  }
}

int dump(const char *path, bool hex) {
  cfile *s = cf_open_disk(path, CF_MODE_READ);
  if (!s) {
    std::fprintf(stderr, "fwdump: cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  long size = cf_size(s);
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0) {
    std::fprintf(stderr, "fwdump: %s: no file header record at the start (not an engine binary file)\n", path);
    cf_close(s, 0);
    return 1;
  }
  std::printf("file %s, %ld bytes\n", path, size);
  // The version's high byte and low byte are shown as two numbers: 1876 is 7 * 256 + 84 and prints
  // as 7.84 (1876).
  std::printf("product version %d.%d (%d), file type %d (%s), lock mode %d, format version %d\n",
              fh.product_version >> 8, fh.product_version & 0xFF, fh.product_version, fh.file_type,
              type_name(fh.file_type), fh.lock_mode, fh.format_version);
  int records = 0, status = 0;
  for (;;) {
    cf_record_header h;
    long at = cf_seek(s, 0, SEEK_CUR);
    // Reaching the end of the file here means that no end record was met, which counts as damage
    // and gives status 1.
    if (at >= size) {
      std::printf("end of data at %ld without an end record\n", at);
      status = 1;
      break;
    }
    if (cf_read_header(s, &h) != 0 || cf_error(s)) {
      std::printf("damaged record header at offset %ld\n", at);
      status = 1;
      break;
    }
    if (h.type == CF_END_RECORD) {
      std::printf("%08lx  end record\n", h.start);
      // Bytes after the end record are reported but do not change the status.
      if (h.start + h.length < size) std::printf("%ld bytes follow the end record\n", size - h.start - h.length);
      break;
    }
    ++records;
    std::printf("%08lx  type %3d  subtype %3d  %-5s  length %8ld  count %5u\n", h.start, h.type, h.subtype,
                h.short_form ? "short" : "long", h.length, static_cast<unsigned>(h.count));
    int hdr = fw::records::header_size(h);
    // The length includes the header, so its size is added to the start and taken off the length
    // to leave just the data.
    if (hex) hex_dump(s, h.start + hdr, h.length - hdr);
    // Needed with and without -x, since reading the header alone leaves the position before the
    // data.
    if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) {
      std::printf("cannot move past the record at offset %ld\n", h.start);
      status = 1;
      break;
    }
  }
  // The end record is not counted. This line is printed after damage too, with the number of
  // records whose headers could be read.
  std::printf("%d records\n", records);
  cf_close(s, 0);
  return status;
}

}  // namespace

constexpr const char *kUsage =
    "usage: fwdump [-x] FILE   prints the record structure of an engine binary file\n"
    "                          (-x: with a hex dump of each record's data)\n"
    "Status 0 for a sound file; 1 when FILE cannot be opened, is no engine binary file or is\n"
    "damaged (the output says where the damage starts); 2 for a wrong use.\n";

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  bool hex = false;
  const char *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-x") == 0)
      hex = true;
    else if (!path)
      path = argv[i];
    else
      path = nullptr, i = argc;
  }
  if (!path) return fw::tools::wrong_use(kUsage);
  return dump(path, hex);
}
