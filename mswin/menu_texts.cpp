// Texts and positions of native menu items.
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mw_driver.h"
#include "mswin/mw_menus.h"

namespace fw::mswin {

namespace {

// One driver item: id is both the command number and the lookup key, and label and accel are the
// defaults handed to the ini read.
struct DriverItem {
  int id;
  const char *section;
  const char *label_key;
  const char *label;
  const char *accel_key;
  const char *accel;  // outside popup menus; popups take "" when the ini file gives none
};

// The 15 text slots: the Window items, then the Edit items, those whose
// accelerator differs in popups twice.
constexpr DriverItem kItems[] = {
    {MW_CMD_ARRANGE, "Stelmaran WindowsMenu", "ArrangeIconsLabelAndMnemonic", "Arrange &Icons",
     "ArrangeIconsAccelerator", ""},
    {MW_CMD_TILE, "Stelmaran WindowsMenu", "TileLabelAndMnemonic", "&Tile", "TileAccelerator", ""},
    {MW_CMD_CASCADE, "Stelmaran WindowsMenu", "CascadeLabelAndMnemonic", "&Cascade", "CascadeAccelerator", ""},
    {21, "Stelmaran EditMenu", "CutLabelAndMnemonic", "Cu&t", "CutAccelerator", "Ctrl+X"},
    {22, "Stelmaran EditMenu", "DeleteLabelAndMnemonic", "Delete", "DeleteAccelerator", "Del"},
    {23, "Stelmaran EditMenu", "PasteLabelAndMnemonic", "&Paste", "PasteAccelerator", "Ctrl+V"},
    {24, "Stelmaran EditMenu", "SelectAllLabelAndMnemonic", "&Select All", "SelectAllAccelerator", "Ctrl+A"},
    {25, "Stelmaran EditMenu", "CopyLabelAndMnemonic", "&Copy", "CopyAccelerator", "Ctrl+C"},
    {26, "Stelmaran EditMenu", "ClearLabelAndMnemonic", "Clear", "ClearAccelerator", ""},
    {27, "Stelmaran EditMenu", "PasteSpecialLabelAndMnemonic", "Paste &Special", "PasetSpecialAccelerator", ""},
};
constexpr int kItemCount = sizeof kItems / sizeof kItems[0];

// Texts in the order of kItems, index for index. The read flag stays false until the ini file has
// been read.
struct Texts {
  bool read = false;
  std::string bar[kItemCount];
  std::string popup[kItemCount];
};
Texts &texts() {
  // Never destroyed: the driver's end (atexit) resets it.
  static Texts *t = new Texts;
  return *t;
}

// The tab makes Windows set the accelerator in its own column on the right. It is added even when
// the accelerator is empty.
std::string joined(const std::string &label, const std::string &accel) { return label + "\t" + accel; }

void read_texts() {
  Texts &t = texts();
  for (int i = 0; i < kItemCount; ++i) {
    const DriverItem &d = kItems[i];
    const std::string label = mw_ini_read(d.section, d.label_key, d.label);
    t.bar[i] = joined(label, mw_ini_read(d.section, d.accel_key, d.accel));
    // An item with a default accelerator gets a separate popup text: Cut is "Cu&t", tab, "Ctrl+X"
    // on a bar and "Cu&t" with a bare tab in a popup, if the ini file sets neither.
    t.popup[i] = *d.accel ? joined(label, mw_ini_read(d.section, d.accel_key, "")) : t.bar[i];
  }
  t.read = true;
}

// The escaped text may be longer than the label: "Cut" gets 3 * 2 + 2 = 8 bytes to be written
// into, and the string is then cut back to its real length.
std::string escaped(const char *label, int mnemonic) {
  if (!label) label = "";
  std::string out(std::strlen(label) * 2 + 2, '\0');
  mw_escape_label_text(label, out.data(), mnemonic);
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

// No tab is added without an accelerator, unlike in the driver texts.
std::string menu_item_text(const char *label, int mnemonic, const char *accelerator) {
  std::string out = escaped(label, mnemonic);
  if (accelerator && *accelerator) out += std::string("\t") + accelerator;
  return out;
}

// An empty label becomes "MenuItem", with mnemonic -1 because a position in the missing label
// would mean nothing in the substitute.
std::string menu_popup_text(const char *label, int mnemonic) {
  return escaped(label && *label ? label : "MenuItem", label && *label ? mnemonic : -1);
}

// Reads the ini file on first use. The reference leads into the shared texts, so its content is
// lost at menu_texts_reset; an unknown id gives an empty string.
const std::string &menu_driver_text(int id, bool popup) {
  static const std::string none;
  if (!texts().read) read_texts();
  for (int i = 0; i < kItemCount; ++i)
    if (kItems[i].id == id) return popup ? texts().popup[i] : texts().bar[i];
  return none;
}

// Also clears the read flag, so the next lookup reads the ini file again.
void menu_texts_reset() { texts() = Texts{}; }

// Turns a layer position into a native one. The layer counts the Windows items as nothing here, so
// they are skipped: in 10, Arrange, Tile, Cascade, 11 position 1 is native index 4. Returns -1
// past the end, which inserting callers use to append.
int menu_native_position(const std::vector<int> &ids, int position, int leading) {
  if (position < 0) return -1;
  const int n = static_cast<int>(ids.size());
  int counted = 0;
  for (int i = leading < 0 ? 0 : leading; i < n; ++i) {
    if (ids[i] >= MW_CMD_ARRANGE && ids[i] <= MW_CMD_CASCADE) continue;
    if (counted == position) return i;
    ++counted;
  }
  return -1;
}

// Finds the first Windows item standing where the layer's position is reached: in 10, Arrange,
// Tile, Cascade, 11 position 1 gives index 1. Returns -1 if no such item is there.
int menu_window_items_at(const std::vector<int> &ids, int position, int leading) {
  int counted = 0;
  for (int i = leading < 0 ? 0 : leading; i < static_cast<int>(ids.size()); ++i) {
    if (ids[i] >= MW_CMD_ARRANGE && ids[i] <= MW_CMD_CASCADE) {
      if (counted == position) return i;
      continue;
    }
    ++counted;
  }
  return -1;
}

}  // namespace fw::mswin
