// The OLE clipboard: the data object that offers CF_TEXT and the "Link"
// format, its format enumerator, publishing, reading the clipboard's text,
// the driver ops 0x0200 and 0x0202 and the six script functions.
#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <new>
#include <string>

#include "foundation/memory.h"
#include "mswin/clipboard/mw_clip_object.h"
#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_unknown.h"
#include "pi/pi_field.h"
#include "screen/properties/property_errors.h"

namespace {

// The data object creates the enumerator and the enumerator reads the data object's entries, so
// EnumFormatEtc is defined further down, where both classes are complete.
class clip_format_enum;

// The data object: one medium per format; it owns both arrays and the
// media, released when the last reference goes.
class clip_data_object final : public mw_unknown<IDataObject, IID_IDataObject> {
 public:
  // The media are copied as plain structures, handles included. From here on the memory behind
  // them belongs to this object, and the caller must not free it.
  clip_data_object(const FORMATETC *formats, const STGMEDIUM *media, int count)
      : formats_(new FORMATETC[count]), media_(new STGMEDIUM[count]), count_(count) {
    for (int i = 0; i < count; ++i) {
      formats_[i] = formats[i];
      media_[i] = media[i];
    }
  }
  ~clip_data_object() {
    for (int i = 0; i < count_; ++i) ReleaseStgMedium(&media_[i]);
    delete[] formats_;
    delete[] media_;
  }
  int count() const { return count_; }
  const FORMATETC &format(int i) const { return formats_[i]; }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *want, STGMEDIUM *out) override {
    const int i = find(want);
    if (i < 0 || !out) return DV_E_FORMATETC;
    // The receiver's ReleaseStgMedium releases this object, not the memory.
    AddRef();
    *out = media_[i];
    out->pUnkForRelease = static_cast<IDataObject *>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *want, STGMEDIUM *out) override {
    // Only storage media can be copied into the caller's own medium. The objects
    // clip_data_object_new builds hold global memory, so for them this ends in DV_E_FORMATETC.
    if (!want || !out || want->tymed != TYMED_ISTORAGE) return DV_E_FORMATETC;
    const int i = find(want);
    if (i < 0 || media_[i].tymed != TYMED_ISTORAGE || !media_[i].pstg || !out->pstg) return DV_E_FORMATETC;
    return media_[i].pstg->CopyTo(0, nullptr, nullptr, out->pstg);
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *want) override { return find(want) >= 0 ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override {
    // No entry depends on a target device, so the canonical form of a request is the same request
    // without one.
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  // The offered data is fixed when the object is built; nothing can be added to it or replaced
  // later.
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // The entry a request matches: the same format (16 bits), a medium in
  // common and the same aspect; -1 for none.
  int find(const FORMATETC *want) const {
    if (!want) return -1;
    // The medium is a bit mask: a request for TYMED_HGLOBAL or TYMED_ISTREAM (1 | 4) matches an
    // entry with TYMED_HGLOBAL (1). Target device and lindex are not compared.
    for (int i = 0; i < count_; ++i)
      if (static_cast<WORD>(formats_[i].cfFormat) == static_cast<WORD>(want->cfFormat) &&
          (formats_[i].tymed & want->tymed) && formats_[i].dwAspect == want->dwAspect)
        return i;
    return -1;
  }
  FORMATETC *formats_;
  STGMEDIUM *media_;
  int count_;
};

// The format enumerator; it holds no reference on its data object, which
// lives while the clipboard or the drag holds it.
class clip_format_enum final : public mw_unknown<IEnumFORMATETC, IID_IEnumFORMATETC> {
 public:
  clip_format_enum(clip_data_object *data, int position) : data_(data), position_(position) {}
  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, FORMATETC *out, ULONG *fetched) override {
    if (position_ >= data_->count()) {
      if (fetched) *fetched = 0;
      return S_FALSE;
    }
    // A caller may leave out the fetched count only when asking for a single entry, since
    // otherwise it could not tell how many it got.
    if (wanted > 1 && !fetched) return E_UNEXPECTED;
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < wanted && position_ < data_->count()) out[n++] = data_->format(position_++);
    if (fetched) *fetched = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC **out) override {
    if (!out) return E_POINTER;
    // The copy starts at the current position and then moves on independently of this one.
    auto *copy = new (std::nothrow) clip_format_enum(data_, position_);
    if (!copy) return E_OUTOFMEMORY;
    copy->AddRef();
    *out = copy;
    return S_OK;
  }

 private:
  clip_data_object *data_;
  int position_;
};

HRESULT clip_data_object::EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // SetData takes nothing, so there are no formats to list for that direction.
  if (direction == DATADIR_SET) return S_FALSE;
  auto *e = new (std::nothrow) clip_format_enum(this, 0);
  if (!e) return E_OUTOFMEMORY;
  // This reference belongs to the caller, who ends it with Release.
  e->AddRef();
  *out = e;
  return S_OK;
}

FORMATETC format_of(UINT format) { return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

STGMEDIUM medium_of(HGLOBAL memory) {
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = memory;
  m.pUnkForRelease = nullptr;
  return m;
}

// Text into new clipboard memory, NUL-terminated; null without memory.
HGLOBAL text_memory(const char *text, size_t n) {
  char *p = nullptr;
  // The extra byte is the terminating NUL. It needs no write of its own because clip_global_alloc
  // returns zeroed memory. The length is explicit, so the link block keeps the NULs inside it.
  HGLOBAL memory = static_cast<HGLOBAL>(clip_global_alloc(n + 1, reinterpret_cast<void **>(&p)));
  if (!memory) return nullptr;
  if (n) std::memcpy(p, text, n);
  // clip_global_alloc hands the block over locked, and this ends that lock before the handle is
  // passed on.
  GlobalUnlock(memory);
  return memory;
}

// The clipboard's CF_TEXT as the engine reads it; false without text.
bool read_clipboard(std::string *out) {
  IDataObject *data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return false;
  FORMATETC f = format_of(CF_TEXT);
  STGMEDIUM m{};
  const HRESULT hr = data->GetData(&f, &m);
  // The medium remains valid without this pointer, since it carries its own release rule for
  // ReleaseStgMedium.
  data->Release();
  if (FAILED(hr)) return false;
  bool ok = false;
  // The medium's type is checked before hGlobal is used, because the handle shares a union with
  // the other kinds of medium.
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal)
    if (const char *text = static_cast<const char *>(GlobalLock(m.hGlobal))) {
      *out = clip_text_from_clipboard(text, GlobalSize(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ok = true;
    }
  // Reached whether or not the lock succeeded, so the medium is released on both paths.
  ReleaseStgMedium(&m);
  return ok;
}

int port_publish(const char *text, size_t n, fld_element *link) {
  HGLOBAL memory = text_memory(text, n);
  // The block passes to clip_publish, which frees it or gives it to the data object; it must not
  // be touched here afterwards.
  return memory ? clip_publish(memory, link) : 1;
}

int port_read(std::string *out) { return read_clipboard(out) ? 0 : 1; }

// The port used by the six script functions, which ties the field work to the real clipboard. Both
// entries return 0 for success.
const clip_port kDesktop{port_publish, port_read};

}  // namespace

extern "C" {

unsigned clip_link_format(void) {
  // The same id in every process of the session; the DDE client reads it.
  static const UINT id = RegisterClipboardFormatA("Link");
  return id;
}

void *clip_global_alloc(size_t size, void **out) {
  // A movable block of size 0 is created discarded and cannot be locked, so at least one byte is
  // requested.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  void *p = memory ? GlobalLock(memory) : nullptr;
  if (!p) {
    // A block that cannot be locked is freed, so the handle and the pointer are either both set or
    // both null. On success the block is still locked and the caller must unlock it.
    if (memory) GlobalFree(memory);
    memory = nullptr;
  }
  if (out) *out = p;
  return memory;
}

void *clip_data_object_new(const unsigned *formats, void *const *memory, int count) {
  if (count < 1) return nullptr;
  FORMATETC f[2];
  STGMEDIUM m[2];
  // The local arrays hold two entries, one for the text and one for the link. On a null result the
  // memory blocks still belong to the caller.
  if (count > 2) return nullptr;
  for (int i = 0; i < count; ++i) {
    f[i] = format_of(formats[i]);
    m[i] = medium_of(static_cast<HGLOBAL>(memory[i]));
  }
  // The cast comes before the conversion to void *, so that clip_publish can turn the pointer back
  // into an IDataObject *.
  return static_cast<IDataObject *>(new (std::nothrow) clip_data_object(f, m, count));
}

// Takes over the text block: the caller must not free it, whatever the result. Returns 0 once the
// clipboard has accepted the data and 1 otherwise.
int clip_publish(void *text, fld_element *element) {
  if (!text) return 1;
  unsigned formats[2] = {CF_TEXT, 0};
  void *memory[2] = {text, nullptr};
  int count = 1;
  // The paste link: only for the text of one named field.
  const std::string link = element ? clip_link_block(element) : std::string();
  if (!link.empty() && clip_link_format()) {
    // Without memory for the link block the text is still published, just without its link.
    if (HGLOBAL block = text_memory(link.data(), link.size())) {
      formats[1] = clip_link_format();
      memory[1] = block;
      count = 2;
    }
  }
  auto *data = static_cast<IDataObject *>(clip_data_object_new(formats, memory, count));
  if (!data) {
    // No object took the blocks over, so they are freed here.
    for (int i = 0; i < count; ++i) GlobalFree(static_cast<HGLOBAL>(memory[i]));
    return 1;
  }
  // The clipboard keeps a reference of its own; a refused object goes here,
  // and its memory with it.
  data->AddRef();
  const HRESULT hr = OleSetClipboard(data);
  data->Release();
  return FAILED(hr) ? 1 : 0;
}

int clip_get_text(void *data, int) {
  auto *s = static_cast<pi_text_selection *>(data);
  if (!s) return -10;
  std::string text;
  if (!read_clipboard(&text)) return -10;
  // The text is copied into memory from sm_fmalloc because the selection keeps the pointer after
  // the local string is gone. The selection is changed only after this allocation has succeeded.
  auto *out = static_cast<char *>(sm_fmalloc(text.size() + 1));
  if (!out) return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  std::memset(s->separators, 0, sizeof s->separators);
  // The reading step has reduced each CR LF to a LF, so LF is the one separator set for this text.
  s->separators[0] = '\n';
  s->text = out;
  return 0;
}

int clip_copy_selection(void *data, int) {
  auto *s = static_cast<pi_text_selection *>(data);
  std::string text;
  // A null selection is refused inside this call, which is why s can be used without a test below.
  // Unreadable text and missing memory both give -10, while a refused clipboard gives 1.
  if (clip_selection_text(s, &text) != 0) return -10;
  HGLOBAL memory = text_memory(text.data(), text.size());
  if (!memory) return -10;
  return clip_publish(memory, s->record ? s->record->element : nullptr) == 0 ? 0 : 1;
}

// The shorter forms fill in the defaults: first 1 starts at the beginning and last 0 runs to the
// end of what is in use.
int sm_n_PiMwCopyToClipboard(const char *names) { return clip_copy_fields(names, 1, 0, &kDesktop); }
int sm_i_PiMwCopyToClipboard(const char *names, int first) { return clip_copy_fields(names, first, 0, &kDesktop); }
int sm_ii_PiMwCopyToClipboard(const char *names, int first, int last) {
  return clip_copy_fields(names, first, last, &kDesktop);
}
// For a paste, last 0 sets no limit: a table takes as many rows as the text has lines, and
// word-wrapped text is inserted without replacing anything.
int sm_n_PiMwPasteFromClipboard(const char *names) { return clip_paste_fields(names, 1, 0, &kDesktop); }
int sm_i_PiMwPasteFromClipboard(const char *names, int first) { return clip_paste_fields(names, first, 0, &kDesktop); }
int sm_ii_PiMwPasteFromClipboard(const char *names, int first, int last) {
  return clip_paste_fields(names, first, last, &kDesktop);
}

}  // extern "C"
