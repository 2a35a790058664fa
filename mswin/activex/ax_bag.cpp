// The property bag's items: parsing the stored assignments, the sorted array
// and the rules of reading and writing by VARIANT type.
#include "mswin/activex/ax_bag.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "mswin/activex/mw_com_services.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// VARIANT types used here (the system's numbers).
enum {
  kVtEmpty = 0, kVtI2 = 2, kVtI4 = 3, kVtR8 = 5, kVtDate = 7, kVtBstr = 8, kVtDispatch = 9, kVtBool = 11,
  kVtUnknown = 13, kVtI1 = 16, kVtUi1 = 17, kVtUi2 = 18, kVtUi4 = 19, kVtI8 = 20, kVtUi8 = 21, kVtInt = 22,
  kVtUint = 23, kVtSafearray = 27, kVtCarray = 28, kVtUserdefined = 29, kVtTypeMask = 0x0FFF
};

constexpr int kGrowth = 64;

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int compare_names(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const int x = lower(static_cast<unsigned char>(*a)), y = lower(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
}

int compare_items(const void *a, const void *b) {
  return compare_names(static_cast<const ax_bag_item *>(a)->name, static_cast<const ax_bag_item *>(b)->name);
}

char *copy(const char *text, size_t length) {
  auto *p = static_cast<char *>(std::malloc(length + 1));
  if (!p) return nullptr;
  std::memcpy(p, text, length);
  p[length] = '\0';
  return p;
}

// Room for one more item: the array grows by 64 entries when full.
bool make_room(ax_bag_items *bag) {
  if (bag->count < bag->capacity) return true;
  if (bag->count >= 0xFFFF) return false;
  const uint32_t capacity = bag->capacity + kGrowth;
  void *p = std::realloc(bag->items, capacity * sizeof(ax_bag_item));
  if (!p) return false;
  bag->items = static_cast<ax_bag_item *>(p);
  bag->capacity = capacity;
  return true;
}

}  // namespace

extern "C" {

int ax_bag_append(ax_bag_items *bag, int type, const char *name, size_t name_length, const char *value,
                  size_t value_length) {
  if (!make_room(bag)) return -1;
  char *n = copy(name, name_length);
  char *v = copy(value, value_length);
  if (!n || !v) {
    std::free(n);
    std::free(v);
    return -1;
  }
  bag->items[bag->count++] = ax_bag_item{type, 0, n, v};
  return 0;
}

int ax_bag_build(ax_bag_items *bag, fld_record *widget) {
  *bag = ax_bag_items{};
  if (!widget || !mw_com.parse_assignment) return 0;
  static const int kKeys[] = {74, 73, 77};
  for (int key : kKeys) {
    for (int n = 1;; ++n) {
      int length = 0;
      const uint8_t *d = ext_edit_find_nth(&widget->ext, ED_PI, key, n, &length);
      if (!d) break;
      char *name = nullptr, *value = nullptr;
      const int type = mw_com.parse_assignment(reinterpret_cast<const char *>(d),
                                               length > 0 ? static_cast<size_t>(length) : 0, &name, &value);
      bool kept = type >= 0;
      if (kept && value) {
        // The texts become the item's.
        kept = make_room(bag);
        if (kept) bag->items[bag->count++] = ax_bag_item{type, 0, name, value};
      }
      if (!kept || !value) {
        std::free(name);
        std::free(value);
      }
      if (!kept) {
        ax_bag_clear(bag);
        return -1;
      }
    }
  }
  ax_bag_sort(bag);
  return 0;
}

void ax_bag_sort(ax_bag_items *bag) {
  if (bag->count > 1) std::qsort(bag->items, bag->count, sizeof(ax_bag_item), compare_items);
}

ax_bag_item *ax_bag_find(ax_bag_items *bag, const char *name) {
  if (!name) return nullptr;
  int lo = 0, hi = static_cast<int>(bag->count) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = compare_names(name, bag->items[mid].name);
    if (c == 0) return &bag->items[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

int ax_bag_count(const ax_bag_items *bag) { return bag->count; }

ax_bag_item *ax_bag_item_at(ax_bag_items *bag, int n) {
  return n >= 0 && n < bag->count ? &bag->items[n] : nullptr;
}

void ax_bag_clear(ax_bag_items *bag) {
  for (int i = 0; i < bag->count; ++i) {
    std::free(bag->items[i].name);
    std::free(bag->items[i].value);
  }
  std::free(bag->items);
  *bag = ax_bag_items{};
}

int ax_bag_default_vt(int type) {
  if (type == AX_BAG_INT) return kVtInt;
  if (type == AX_BAG_BOOL) return kVtBool;
  return kVtBstr;
}

int ax_bag_read_road(int type, int vt) {
  if (type == AX_BAG_DATE && (vt == kVtR8 || vt == kVtDate)) return AX_BAG_READ_DATE;
  if (type == AX_BAG_COLOR && (vt == kVtI4 || vt == kVtUi4 || vt == kVtInt || vt == kVtUint))
    return AX_BAG_READ_NUMBER;
  return AX_BAG_READ_CONVERT;
}

int ax_bag_write_ignored(const char *name) {
  if (!name) return 0;
  for (const char *n : {"_ExtentX", "_ExtentY", "_StockProps", "_Version"})
    if (std::strcmp(n, name) == 0) return 1;
  return 0;
}

int ax_bag_type_of_vt(int vt) {
  switch (vt & kVtTypeMask) {
    case kVtI2: case kVtI4: case kVtI1: case kVtUi1: case kVtUi2: case kVtUi4: case kVtI8: case kVtUi8:
    case kVtInt: case kVtUint:
      return AX_BAG_INT;
    case kVtBool: return AX_BAG_BOOL;
    case kVtDate: return AX_BAG_DATE;
    case kVtDispatch: case kVtUnknown: case kVtSafearray: case kVtCarray: case kVtUserdefined:
      return AX_BAG_NOT_STORABLE;
    default: return AX_BAG_STRING;
  }
}

int ax_bag_store(ax_bag_items *bag, int type, const char *name, const char *value) {
  if (!name || !value) return -1;
  for (int i = bag->count - 1; i >= 0; --i) {
    if (std::strcmp(bag->items[i].name, name) != 0) continue;
    char *v = copy(value, std::strlen(value));
    if (!v) return -1;
    std::free(bag->items[i].value);
    bag->items[i].value = v;
    bag->items[i].type = type;
    return 0;
  }
  // A new item goes to its sorted place, so that reads still find every one.
  if (ax_bag_append(bag, type, name, std::strlen(name), value, std::strlen(value)) != 0) return -1;
  ax_bag_item added = bag->items[bag->count - 1];
  int at = bag->count - 1;
  while (at > 0 && compare_names(bag->items[at - 1].name, added.name) > 0) {
    bag->items[at] = bag->items[at - 1];
    --at;
  }
  bag->items[at] = added;
  return 0;
}

}  // extern "C"
