// Message files: loading sets from record file type 5, in memory or kept on
// disk and read on demand.
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/library/file_search.h"
#include "foundation/setup.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace fw::messages {

namespace {

// Bounds the record walk over an image in memory, for which sm_msgread is given no length.
constexpr long kImageMax = 65520;

struct Letters {
  int first, second;
};

// The two letters become the record type and subtype to look for. "A" gives {65, 0}, since the
// terminator serves as the second letter; null, empty or blank gives {0, 0}.
Letters parse_letters(const char *letters) {
  if (!letters || letters[0] == '\0' || letters[0] == ' ') return {0, 0};
  return {static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1])};
}

// The major version is the second lowest byte: 0x0612 gives 6 and is accepted, 0x0800 gives 8 and
// is refused.
bool version_ok(int product_version) {
  int major = (product_version >> 8) & 0xFF;
  return major >= 5 && major <= 7;
}

// What one load found in the file.
struct Loaded {
  int count = 0;
  long position = 0;      // on disk: where the set's record starts
  char *block = nullptr;  // in memory: the text area with a guard NUL
  char **index = nullptr;
};

// Works on a half-filled result too, and clears it so that no stale pointer stays behind.
void free_loaded(Loaded &l) {
  sm_ffree(l.block);
  sm_ffree(l.index);
  l = Loaded{};
}

// Reads the offsets and the text area of a set's record into memory.
int read_in_memory(cfile *s, const cf_record_header &h, Loaded &out) {
  // The body is a table of 2-byte offsets followed by the texts. With 3 messages and a body of 50
  // bytes, the offsets take 6 and the text area 44.
  long body = h.length - fw::records::header_size(h);
  long offsets = 2L * h.count;
  if (body < offsets || !fw::records::fits_stream(s, h)) return MSG_BAD_RECORD;
  long area = body - offsets;
  // The extra byte keeps the size above zero. Without it an empty set would get null from
  // sm_fmalloc and be taken for a lack of memory.
  auto *raw = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(offsets) + 1));
  out.block = static_cast<char *>(sm_fmalloc(static_cast<size_t>(area) + 1));
  out.index = static_cast<char **>(mem_zalloc(sizeof(char *) * (h.count ? h.count : 1)));
  if (!raw || !out.block || !out.index) {
    // Only raw is local. Whatever out already holds is freed by load through free_loaded, here and
    // on the later failure.
    sm_ffree(raw);
    return MSG_NO_MEMORY;
  }
  bool ok = (offsets == 0 || cf_read(s, raw, static_cast<int>(offsets)) == offsets) &&
            (area == 0 || cf_read(s, out.block, static_cast<int>(area)) == area);
  out.block[area] = '\0';  // a last text without its NUL still ends here
  if (ok) {
    for (int i = 0; i < h.count; ++i) {
      long off = fw::be::get_u16(raw + 2 * i);
      // An offset equal to area is allowed: it points at the guard NUL and gives an empty text.
      if (off > area) {
        ok = false;
        break;
      }
      out.index[i] = out.block + off;
    }
  }
  sm_ffree(raw);
  if (!ok) return MSG_BAD_RECORD;  // cut short, or an offset past the texts
  out.count = h.count;
  return 0;
}

// Finds the set's record and reads it; 0 or a failure code.
int scan_file(cfile *s, Letters want, bool on_disk, Loaded &out) {
  // Starts from the beginning because a shared stream may stand anywhere after earlier reads.
  if (cf_seek(s, 0, SEEK_SET) != 0) return MSG_NOT_MSG;
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_MESSAGES) return MSG_NOT_MSG;
  if (!version_ok(fh.product_version)) return MSG_BAD_VERSION;
  for (;;) {
    cf_record_header h{};
    if (cf_read_header(s, &h) != 0) return MSG_BAD_RECORD;
    if (h.type == CF_END_RECORD) return MSG_NO_SET;
    // A length shorter than its own header would let the walk stand still or step back: with
    // length 0 the seek below would find the same record again and again.
    if (h.length < fw::records::header_size(h)) return MSG_BAD_RECORD;
    if (h.type == want.first && h.subtype == want.second) {
      if (on_disk) {
        // Only the offset table is checked against the record here. The offsets themselves are
        // checked by read_on_disk each time a text is fetched.
        if (h.length - fw::records::header_size(h) < 2L * h.count) return MSG_BAD_RECORD;
        out.count = h.count;
        out.position = h.start;
        return 0;
      }
      return read_in_memory(s, h, out);
    }
    if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return MSG_BAD_RECORD;
  }
}

// Another set kept on disk that reads a stream of the same name.
cfile *shared_stream(cfile *s) {
  // Sets on disk with the same stream name use one open stream. The result may be the very stream
  // passed in, so the caller must compare before closing.
  char a[CF_NAME_MAX + 1], b[CF_NAME_MAX + 1];
  const char *na = cf_name(s, 0, a);
  if (!na || !*na) return nullptr;
  for (msg_set *m = *set_list(); m; m = m->next) {
    if (!m->on_disk) continue;
    auto *other = static_cast<cfile *>(m->block);
    const char *nb = cf_name(other, 0, b);
    if (nb && std::strcmp(na, nb) == 0) return other;
  }
  return nullptr;
}

// Sets do not count their users, so this walk over the list decides whether a stream may be
// closed. A set about to give up its stream passes itself as except.
bool stream_in_use(cfile *stream, const msg_set *except) {
  for (msg_set *m = *set_list(); m; m = m->next)
    if (m != except && m->on_disk && m->block == stream) return true;
  return false;
}

// Keeps the list in descending order of base. sm_msgfind depends on it, as it stops at the first
// set whose base is not above the number.
void link_set(msg_set *s) {
  msg_set **link = set_list();
  while (*link && (*link)->base > s->base) link = &(*link)->next;
  s->next = *link;
  *link = s;
}

// A stream handed over for a set kept on disk that is not kept after all:
// closed, unless another set on disk reads it.
void drop_disk_stream(cfile *stream, bool on_disk) {
  if (on_disk && !stream_in_use(stream, nullptr)) cf_close(stream, 0);
}

// Loads a set; on disk the set takes the stream (or one it shares), so every
// way out that keeps no set closes it.
int load(const char *letters, int set, bool skip, cfile *stream, bool on_disk) {
  // With 15 as the highest set, base is at most 61440 and fits its 16 bits.
  if (set < 0 || set > 15) {
    drop_disk_stream(stream, on_disk);
    return MSG_BAD_MODE;
  }
  if (skip && find_set(set)) {
    drop_disk_stream(stream, on_disk);
    return MSG_ALREADY;
  }
  Letters want = parse_letters(letters);
  if (on_disk) {
    if (cfile *other = shared_stream(stream)) {
      // The name is already open for another set, so the new stream is closed and the older one is
      // used from here on.
      if (other != stream) cf_close(stream, 0);
      stream = other;
    }
  }
  Loaded got;
  // The new set is read completely before the old one is touched, so a failed load leaves the
  // loaded set as it was.
  int r = scan_file(stream, want, on_disk, got);
  if (r != 0) {
    free_loaded(got);
    drop_disk_stream(stream, on_disk);
    return r;
  }
  msg_set *s = find_set(set);
  bool fresh = s == nullptr;
  if (fresh) {
    s = static_cast<msg_set *>(mem_zalloc(sizeof(msg_set)));
    if (!s) {
      free_loaded(got);
      drop_disk_stream(stream, on_disk);
      return MSG_NO_MEMORY;
    }
  } else {
    // Tells release_set_storage which stream the set will use next. When a set on disk is reloaded
    // from the same file, stream is the set's own old one and must stay open.
    msg_set replacement{};
    replacement.on_disk = on_disk;
    replacement.block = on_disk ? stream : nullptr;
    release_set_storage(s, &replacement);
  }
  s->letters[0] = static_cast<char>(want.first);
  s->letters[1] = static_cast<char>(want.second);
  s->base = static_cast<uint16_t>(set * 4096);
  s->count = got.count;
  s->on_disk = on_disk ? 1 : 0;
  // Ownership of the stream or of the text block and index passes to the set here, so got is not
  // freed afterwards.
  s->block = on_disk ? static_cast<void *>(stream) : got.block;
  s->index = on_disk ? nullptr : got.index;
  s->position = on_disk ? got.position : 0;
  // A replaced set keeps its base and so its place in the list; linking it again would corrupt the
  // chain.
  if (fresh) link_set(s);
  // Loading set 8 (8 * 4096 = 0x8000) recomputes the yes and no letters, the error prefix, the
  // null edit and the decimal point.
  if (s->base == 0x8000) refresh_derived_all();
  return 0;
}

}  // namespace

// Empties a set but leaves its node in the list, for load to refill or sm_msg_del to free. Cached
// texts go first, as they belong to the old contents.
void release_set_storage(msg_set *s, msg_set *replacement) {
  cache_forget_set(s->base / 4096);
  if (s->on_disk) {
    auto *stream = static_cast<cfile *>(s->block);
    bool kept = replacement && replacement->on_disk && replacement->block == stream;
    if (!kept && !stream_in_use(stream, s)) cf_close(stream, 0);
  } else {
    sm_ffree(s->block);
    sm_ffree(s->index);
  }
  s->block = nullptr;
  s->index = nullptr;
}

// The text returned belongs to the cache and lasts until its slot is reused or the set is
// released, so callers must not free it or hold it for long.
const char *read_on_disk(msg_set *m, int index) {
  int set = m->base / 4096;
  if (const char *t = cache_find(set, index)) return t;
  auto *s = static_cast<cfile *>(m->block);
  cf_clear_error(s);
  if (cf_seek(s, m->position, SEEK_SET) != m->position) return nullptr;
  cf_record_header h{};
  // The count is taken from the file again, not from the set, and an index beyond it gives null.
  if (cf_read_header(s, &h) != 0 || h.count < index + 1) return nullptr;
  long body = h.length - fw::records::header_size(h);
  long area = body - 2L * h.count;
  if (area < 0) return nullptr;
  unsigned char two[4];
  if (cf_seek(s, h.start + fw::records::header_size(h) + 2L * index, SEEK_SET) < 0) return nullptr;
  // A text ends where the next one starts; the last one ends with the area. With offsets 0, 6, 15
  // and an area of 20, message 1 is 9 bytes long and message 2 is 5.
  int want = index + 1 < h.count ? 4 : 2;
  if (cf_read(s, two, want) != want) return nullptr;
  long off = fw::be::get_u16(two);
  long end = want == 4 ? fw::be::get_u16(two + 2) : area;
  // An empty text, with equal offsets, is answered with null, just like offsets that run backwards
  // or past the area.
  if (off > area || end > area || end <= off) return nullptr;
  long len = end - off;
  long text_at = h.start + fw::records::header_size(h) + 2L * h.count + off;
  if (cf_seek(s, text_at, SEEK_SET) != text_at) return nullptr;
  auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(len) + 1));
  if (!text) return nullptr;
  if (cf_read(s, text, static_cast<int>(len)) != len) {
    sm_ffree(text);
    return nullptr;
  }
  text[len] = '\0';
  return cache_store(set, index, text);
}

// Adds up record lengths until the end record, which is counted in. Gives 0 when no end record is
// found within limit or a length makes no sense.
long image_size(const void *image, long limit) {
  const auto *p = static_cast<const unsigned char *>(image);
  if (!p || limit < CF_SHORT_HEADER) return 0;
  long at = 0;
  while (at + CF_SHORT_HEADER <= limit) {
    long len = fw::be::get_u16(p + at + 2);
    if (len == 0) {  // long form
      if (at + CF_LONG_HEADER > limit) return 0;
      len = static_cast<long>(fw::be::get_u32(p + at + 6));
    }
    // The lower bound makes each step move forward, so the walk ends.
    if (len < CF_SHORT_HEADER || at + len > limit) return 0;
    bool end = p[at] == CF_END_RECORD;
    at += len;
    if (end) return at;
  }
  return 0;
}

}  // namespace fw::messages

extern "C" {

// The stream stays open and remains the caller's, since a set loaded into memory does not need it
// afterwards.
int msg_load_set(const char *letters, int set, int skip, cfile *stream) {
  if (!stream) return MSG_NO_OPEN;
  return fw::messages::load(letters, set, skip != 0, stream, false);
}

int sm_n_msg_read(const char *letters, int set, int skip, const char *file) {
  if (!file || !*file) return MSG_NO_NAME;
  cfile *s = cf_open_object(file, CF_TYPE_MESSAGES, CF_MODE_READ);
  if (!s) return MSG_NO_OPEN;
  int r = fw::messages::load(letters, set, skip != 0, s, false);
  cf_close(s, 0);
  return r;
}

// The configured name is tried first, then SMMSGS; an empty value counts as missing in both.
int sm_d_msg_read(const char *letters, int set, int skip) {
  const char *name = cfg_term_value(cfg_second_value(SI_MSGS), 1);
  if (!name || !*name) name = sm_getenv("SMMSGS");
  if (!name || !*name) return MSG_NO_NAME;
  return sm_n_msg_read(letters, set, skip, name);
}

int sm_msg_read(const char *letters, int set, int skip, const void *image) {
  return sm_msgread(letters, set, MSG_MEMORY | (skip ? MSG_NOREPLACE : 0), image);
}

int sm_msgread(const char *letters, int set, int flags, const void *argument) {
  int mode = flags & 7;
  bool on_disk = (flags & MSG_DSK) != 0;
  bool skip = (flags & MSG_NOREPLACE) != 0;
  // The low three bits of flags choose the source. An image in memory cannot be combined with
  // reading on demand.
  if (mode > MSG_FILEPTR || (mode == MSG_MEMORY && on_disk)) return MSG_BAD_MODE;
  if (mode == MSG_DELETE) return sm_msg_del(set);
  if (set < 0 || set > 15) return MSG_BAD_MODE;  // before anything is opened
  // Checked before opening anything; load repeats the test for its other callers.
  if (skip && sm_msg_hastype(set)) return MSG_ALREADY;
  cfile *s = nullptr;
  std::string name;
  switch (mode) {
    case MSG_DEFAULT: {
      const char *n = cfg_term_value(cfg_second_value(SI_MSGS), 1);
      if (!n || !*n) n = sm_getenv("SMMSGS");
      if (!n || !*n) return MSG_NO_NAME;
      name = n;
      break;
    }
    case MSG_ENVIRON: {
      const char *n = argument ? sm_getenv(static_cast<const char *>(argument)) : nullptr;
      if (!n) return MSG_NO_NAME;
      name = n;
      break;
    }
    case MSG_FILENAME:
      if (!argument) return MSG_NO_NAME;
      name = static_cast<const char *>(argument);
      break;
    case MSG_MEMORY: {
      long n = fw::messages::image_size(argument, fw::messages::kImageMax);
      if (n == 0) return MSG_NO_OPEN;
      s = cf_open_memory_data(argument, static_cast<int>(n));
      break;
    }
    case MSG_FILEPTR:
      if (!argument) return MSG_NO_OPEN;
      s = cf_open_stdio(static_cast<std::FILE *>(const_cast<void *>(argument)), CF_MODE_READ);
      break;
    default: return MSG_BAD_MODE;
  }
  // The named sources only filled in name and are opened here. An image or file pointer that gave
  // no stream has an empty name and ends as MSG_NO_OPEN.
  if (!s) s = name.empty() ? nullptr : cf_open_disk(name.c_str(), CF_MODE_READ);
  if (!s) return MSG_NO_OPEN;
  int r = fw::messages::load(letters, set, skip, s, on_disk);
  // For a set on disk, load has already kept the stream or closed it, whatever the result, so
  // closing it here would be a second close.
  if (!on_disk) cf_close(s, 0);
  return r;
}

}
