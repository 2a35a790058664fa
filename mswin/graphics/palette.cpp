// The application palette: entries taken on demand above the display's
// static colours, counted by reference, freed entries reused before the
// palette grows. Written against a small device interface so that the
// allocator runs on any system.
#include <cstring>

#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_globals.h"

namespace {

// Hands out palette entries as colour values whose top byte is 1, with all state in one global
// record that mw_palette_create_on fills and mw_palette_destroy clears. A request runs through
// allocate, which settles on an existing entry, a freed slot or a newly grown one and marks it
// taken; the first reference turns that mark into a count. When the last reference goes, the slot
// becomes free again but the palette does not shrink. Releases may also be queued and applied
// together by mw_palette_flush_releases. Without a palette, requests come back as plain RGB.
struct ReleaseNode {
  uint32_t color;
  int contrast;
  ReleaseNode *next;
};

struct PaletteState {
  const mw_palette_device *device = nullptr;
  void *handle = nullptr;
  uint32_t *entries = nullptr;  // the logical palette
  int32_t *uses = nullptr;      // 0 free, -1 taken, n references
  int size = 0;
  // Entries below this index are the copied static colours and are not counted.
  int reserved = 0;
  // Last valid index: reserved - 1 after creation, then one more with each growth.
  int highest = -1;
  // Significant bits per colour channel, 1 to 8; matches ignores the lower ones.
  int bits = 8;
  void *caret_bitmap = nullptr;
  ReleaseNode *releases = nullptr;
};

PaletteState g_pal;
// Where allocate starts its downward search for a free slot; 0 sends it straight to growing the
// palette.
int g_hint = 0;
// Blocks new references only; dropping references goes on while it is set.
bool g_suspended = false;

uint32_t rgb_of(uint32_t entry) { return entry & 0xFFFFFF; }

bool matches(uint32_t entry, uint32_t rgb) {
  // With 5 bits the mask is 0xF8, so channel values 0x40 and 0x47 match while 0x48 does not.
  const unsigned mask = (0xFFu << (8 - g_pal.bits)) & 0xFF;
  for (int shift = 0; shift < 24; shift += 8)
    if (((entry >> shift) & mask) != ((rgb >> shift) & mask)) return false;
  return true;
}

bool dynamic(int index) { return index >= g_pal.reserved && index <= g_pal.highest; }

int nearest(uint32_t rgb) {
  const int i = g_pal.device->nearest(g_pal.device->ctx, g_pal.handle, rgb);
  // Entry 0 stands in for an index out of range, so callers can read entries with the result
  // unchecked; the array has at least one place even while the palette is empty.
  return i < 0 || i > g_pal.highest ? 0 : i;
}

// Step 1 of the allocation: the nearest entry, marked taken when it is free.
int answer_nearest(int i) {
  // The mark keeps allocate from giving the slot to another colour before its first reference
  // arrives.
  if (dynamic(i) && g_pal.uses[i] == 0) g_pal.uses[i] = -1;
  return i;
}

// The caller gets an index in every case, but not always its exact colour: when no slot can be
// had, the nearest entry is returned although it does not match.
int allocate(uint32_t rgb) {
  const int near = nearest(rgb);
  if (matches(g_pal.entries[near], rgb)) return answer_nearest(near);
  int slot = -1;
  for (int i = g_hint; i >= g_pal.reserved && i > 0; --i) {
    if (i <= g_pal.highest && g_pal.uses[i] == 0) {
      slot = i;
      break;
    }
  }
  if (slot >= 0) {
    // The next search goes on below this slot: with 20 reserved, taking slot 40 leaves 39, taking
    // slot 20 leaves 0.
    g_hint = slot - 1 >= g_pal.reserved ? slot - 1 : 0;
  } else {
    g_hint = 0;
    const int grown = g_pal.highest + 1;
    // The last place of the array stays unused: with a size of 256, grown may reach 254.
    if (grown + 1 >= g_pal.size || !g_pal.device->resize(g_pal.device->ctx, g_pal.handle, grown + 1))
      return answer_nearest(near);
    g_pal.highest = grown;
    slot = grown;
  }
  g_pal.entries[slot] = rgb;
  g_pal.uses[slot] = -1;
  if (!g_pal.device->set_entries(g_pal.device->ctx, g_pal.handle, slot, 1, &g_pal.entries[slot])) {
    // The device refused the colour, so the slot is free again; a grown entry still stays inside
    // highest.
    g_pal.uses[slot] = 0;
    return answer_nearest(near);
  }
  return slot;
}

// The entry of a palette colour's contrast colour; 0 when there is none.
int contrast_entry(uint32_t color) {
  if ((color >> 24) != 1) return 0;
  const int i = static_cast<int>(color & 0xFFFF);
  if (i > g_pal.highest) return 0;
  const uint32_t shade = mw_color_shade(rgb_of(g_pal.entries[i]), 0);
  const int near = nearest(shade);
  // A merely similar entry is not the contrast colour. Where static colours exist, the 0 returned
  // instead lies in the reserved range, which ref_index and unref_index ignore.
  return matches(g_pal.entries[near], shade) ? near : 0;
}

void ref_index(int i) {
  if (!dynamic(i)) return;
  // A free entry (0) stays free here: references count only after allocate has marked the slot.
  if (g_pal.uses[i] > 0) ++g_pal.uses[i];
  else if (g_pal.uses[i] == -1) g_pal.uses[i] = 1;
}

void unref_index(int i) {
  // Taken entries without a reference (-1) are skipped too, so a surplus release cannot push a
  // count below zero.
  if (!dynamic(i) || g_pal.uses[i] <= 0) return;
  // With the hint at 30, freeing entry 45 raises it to 45 so that the next search sees that slot.
  if (--g_pal.uses[i] == 0 && i > g_hint) g_hint = i;
}

// 0x01000005 gives 5; a plain RGB value such as 0x00FF0000 gives -1.
int index_of(uint32_t color) { return (color >> 24) == 1 ? static_cast<int>(color & 0xFFFF) : -1; }

}  // namespace

extern "C" {

// Everything is built in locals and g_pal is filled last, so a failure leaves the state as it was.
// An existing palette is kept and reported as success. The device is kept by pointer and must
// outlive the palette.
int mw_palette_create_on(const mw_palette_device *device) {
  if (g_pal.handle) return 0;
  int size = 0, reserved = 0, res = 0;
  if (!device || !device->caps || !device->caps(device->ctx, &size, &reserved, &res) || size <= 0) return -14;
  auto *entries = static_cast<uint32_t *>(mem_zalloc(sizeof(uint32_t) * static_cast<size_t>(size)));
  auto *uses = static_cast<int32_t *>(mem_zalloc(sizeof(int32_t) * static_cast<size_t>(size)));
  if (!entries || !uses) {
    sm_ffree(entries);
    sm_ffree(uses);
    return -1;
  }
  int half = reserved / 2;
  // Half of the static colours sit at each end of the system palette: with 256 entries and 20
  // reserved, 0 to 9 and 246 to 255 are read and become entries 0 to 19 here.
  if (half * 2 > size) half = size / 2;
  int count = 0;
  if (half > 0) {
    device->system_entries(device->ctx, 0, half, entries);
    device->system_entries(device->ctx, size - half, half, entries + half);
    count = half * 2;
  }
  void *handle = device->create(device->ctx, entries, count);
  if (!handle) {
    sm_ffree(entries);
    sm_ffree(uses);
    return -7;
  }
  g_pal = PaletteState{};
  g_pal.device = device;
  g_pal.handle = handle;
  g_pal.entries = entries;
  g_pal.uses = uses;
  g_pal.size = size;
  g_pal.reserved = count;
  g_pal.highest = count - 1;
  // A resolution of 18 gives 6 bits per channel; below 3 or above 26 the full 8 are used.
  g_pal.bits = res / 3 > 0 && res / 3 <= 8 ? res / 3 : 8;
  g_hint = 0;
  mw_globals_get()->palette = &g_pal;
  return 0;
}

void mw_palette_destroy(void) {
  const mw_graphics_host *host = mw_graphics_host_get();
  if (g_pal.caret_bitmap && host && host->destroy) host->destroy(-1, g_pal.caret_bitmap);
  if (g_pal.handle) g_pal.device->destroy(g_pal.device->ctx, g_pal.handle);
  // Queued releases are dropped unapplied, since the counts they would lower go as well.
  while (ReleaseNode *n = g_pal.releases) {
    g_pal.releases = n->next;
    sm_ffree(n);
  }
  sm_ffree(g_pal.entries);
  sm_ffree(g_pal.uses);
  g_pal = PaletteState{};
  g_hint = 0;
  g_suspended = false;
  mw_globals *g = mw_globals_get();
  if (g->palette == &g_pal) g->palette = nullptr;
}

int mw_palette_in_use(void) { return g_pal.handle ? 1 : 0; }
void *mw_palette_handle(void) { return g_pal.handle; }

uint32_t mw_palette_rgb(unsigned r, unsigned g, unsigned b, int contrast) {
  const uint32_t rgb = mw_rgb(r, g, b);
  if (!g_pal.handle) return rgb;
  const int i = allocate(rgb);
  const uint32_t color = mw_palette_index(static_cast<unsigned>(i));
  // The shade must have its entry before the call below, where contrast_entry can find it only by
  // looking for the nearest colour.
  if (contrast) allocate(mw_color_shade(rgb_of(g_pal.entries[i]), 0));
  mw_palette_ref_color(color, contrast);
  return color;
}

// Looks up without allocating; 0xFFFFFFFF means no palette or a nearest entry that is free. Its
// top byte is not 1, so the release functions ignore it.
uint32_t mw_palette_nearest_used(unsigned r, unsigned g, unsigned b) {
  if (!g_pal.handle) return 0xFFFFFFFFu;
  const int i = nearest(mw_rgb(r, g, b));
  if (dynamic(i) && g_pal.uses[i] == 0) return 0xFFFFFFFFu;
  return mw_palette_index(static_cast<unsigned>(i));
}

uint32_t mw_palette_color(uint32_t color) {
  const int i = index_of(color);
  if (i < 0) return color;
  // An index past the end or a freed entry reads as black.
  if (!g_pal.handle || i > g_pal.highest) return 0;
  if (dynamic(i) && g_pal.uses[i] == 0) return 0;
  return rgb_of(g_pal.entries[i]);
}

void mw_palette_ref_color(uint32_t color, int contrast) {
  if (!g_pal.handle || g_suspended) return;
  const int i = index_of(color);
  if (i < 0) return;
  ref_index(i);
  if (contrast) ref_index(contrast_entry(color));
}

void mw_palette_unref_color(uint32_t color, int contrast) {
  if (!g_pal.handle) return;
  const int i = index_of(color);
  if (i < 0) return;
  unref_index(i);
  if (contrast) unref_index(contrast_entry(color));
}

void mw_palette_release_color_later(uint32_t color, int contrast) {
  if (!g_pal.handle) return;
  auto *node = static_cast<ReleaseNode *>(mem_zalloc(sizeof(ReleaseNode)));
  // Without memory for a node the reference is dropped at once instead of being lost.
  if (!node) {
    mw_palette_unref_color(color, contrast);
    return;
  }
  node->color = color;
  node->contrast = contrast;
  node->next = g_pal.releases;
  g_pal.releases = node;
}

void mw_palette_flush_releases(void) {
  while (ReleaseNode *n = g_pal.releases) {
    g_pal.releases = n->next;
    mw_palette_unref_color(n->color, n->contrast);
    sm_ffree(n);
  }
}

void mw_palette_suspend_refs(int flag) { g_suspended = flag != 0; }

// -2 lies outside the values a counted entry can have: no palette, or an index that is not
// counted.
int mw_palette_entry_uses(int index) { return g_pal.handle && dynamic(index) ? g_pal.uses[index] : -2; }

void *mw_palette_caret_bitmap(void) { return g_pal.caret_bitmap; }

void mw_palette_set_caret_bitmap(void *bitmap) {
  const mw_graphics_host *host = mw_graphics_host_get();
  // The bitmap belongs to the palette state: a different one destroys the old, the same one set
  // again is kept.
  if (g_pal.caret_bitmap && g_pal.caret_bitmap != bitmap && host && host->destroy)
    host->destroy(-1, g_pal.caret_bitmap);
  g_pal.caret_bitmap = bitmap;
}

}  // extern "C"
