// The driver's side of its support library (zuvmfc32.dll): the services
// table's driver slots, the toolbar ops and the splitter ops, which the
// driver passes on to the library.
#include <windows.h>

#include <cstdint>

#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_pending.h"
#include "mswin/services_table.h"
#include "display/menus.h"
#include "pi/pi_menu_request.h"
#include "pi/pi_menus.h"
#include "pi/pi_ops.h"
#include "platform/zuvmfc32/zuvmfc32.h"

namespace {

// Turns a driver function into the untyped pointer a table slot holds. The signature is lost here,
// so whoever calls through a slot must cast it back to exactly the type the function has.
template <typename F>
void *entry(F *function) {
  return reinterpret_cast<void *>(function);
}

// The show request of op 0x0803.
struct ToolbarShow {
  void *form;
  void *toolbar;
};

}  // namespace

extern "C" {

// Null and handles of windows already destroyed answer 0 before the extended style is read.
int mw_is_mdi_child(void *window) {
  HWND w = static_cast<HWND>(window);
  return w && IsWindow(w) && (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_MDICHILD) ? 1 : 0;
}

void mw_services_fill_driver(void) {
  mw_services_table[MW_SVC_FORM_DESTROY] = entry(mw_form_destroy_step);
  mw_services_table[MW_SVC_IMG_RELEASE] = entry(img_release);
  mw_services_table[MW_SVC_IMG_GET_SIZE] = entry(img_get_size);
  mw_services_table[MW_SVC_SCREEN_OF_WINDOW] = entry(mw_screen_of_window);
  mw_services_table[MW_SVC_IS_MDI_CHILD] = entry(mw_is_mdi_child);
  mw_services_table[MW_SVC_IMG_LOAD] = entry(img_load);
  mw_services_table[MW_SVC_IMG_DRAW] = entry(img_draw);
  // Unlike the slots above, this one holds a data pointer, taken once at the time of filling.
  mw_services_table[MW_SVC_GLOBALS] = mw_globals_get();
}

// The new handle is put into the request before the bar is filled from its menu. When the library
// makes no bar, the handle is left null, nothing is filled and the answer is 0.
int mw_toolbar_create(void *data, int) {
  auto *request = static_cast<pi_menu_request *>(data);
  if (!request) return 0;
  request->handle = sm_PiMfcCreateToolBar(request, mw_services_table);
  if (!request->handle) return 0;
  return pi_toolbar_fill(static_cast<pi_menu_bar_node *>(request->menu), request->handle);
}

// The handle stays in the request after this call, so a caller must not go on using it.
int mw_toolbar_destroy(void *data, int) {
  auto *request = static_cast<pi_menu_request *>(data);
  if (request && request->handle) sm_PiMfcDestroyToolBar(request->handle);
  return 0;
}

int mw_toolbar_show(void *data, int) {
  auto *show = static_cast<ToolbarShow *>(data);
  // A null request or a null toolbar means hide. The form member is not read here.
  if (show && show->toolbar) sm_PiMfcDisplayToolBar(show->toolbar, mw_services_table);
  else sm_PiMfcHideToolBar(mw_services_table);
  return 0;
}

// Answers -1 only when the library returns a negative number. A missing handle and an item type
// that has no place on a toolbar both count as nothing to do and answer 0.
int mw_toolbar_add(void *data, int) {
  auto *request = static_cast<pi_menu_request *>(data);
  if (!request || !request->handle) return 0;
  auto *item = static_cast<pi_menu_item_node *>(request->item);
  const int type = mw_menu_item_int(item, MNI_TYPE);
  // The Edit items' type rides in the command word's low half.
  const unsigned edit = type >= MT_EDIT_CUT && type <= MT_EDIT_CLEAR ? static_cast<unsigned>(type) : 0;
  // The item's value -11 plus 1000 makes the high half: a value of 5 on an ordinary button gives
  // 1005 << 16, or 0x03ED0000.
  const unsigned command = (static_cast<unsigned>(mw_menu_item_int(item, -11) + 1000) << 16) + edit;
  const char *name = mw_menu_item_text(item, MNI_TOOLBAR_NAME);
  if (type == MI_SEPARATOR)
    return sm_PiMfcCreateTBSeparator(request->handle, name, request->position, command, mw_services_table) < 0 ? -1 : 0;
  if (type != MI_ACTION_BTTN && type != MI_TOGGLE_BTTN && !edit) return 0;
  // Both creators take the same arguments, so only the function differs between a toggle and the
  // other buttons, the Edit items included.
  auto *create = type == MI_TOGGLE_BTTN ? sm_PiMfcCreateTBToggle : sm_PiMfcCreateTBbutton;
  const int r = create(request->handle, name, request->position, mw_menu_item_int(item, MNI_ACTIVE) ? 1 : 0,
                       mw_menu_item_int(item, MNI_INDICATOR) ? 1 : 0, command, mw_menu_item_text(item, MNI_ACT_PIXMAP),
                       mw_menu_item_text(item, MNI_ARM_PIXMAP), mw_menu_item_text(item, MNI_HOT_PIXMAP),
                       mw_menu_item_text(item, MNI_INACT_PIXMAP), mw_menu_item_text(item, MNI_TOOL_TIP),
                       mw_menu_item_text(item, MNI_BUTTON_LABEL), mw_services_table);
  return r < 0 ? -1 : 0;
}

int mw_toolbar_delete(void *data, int) {
  auto *request = static_cast<pi_menu_request *>(data);
  if (request && request->handle) sm_PiMfcDeleteTool(request->handle, request->position);
  return 0;
}

// Passes on just the one property the request names, reading its present value from the item. The
// answer is 0 whether or not anything changed.
int mw_toolbar_change(void *data, int) {
  auto *request = static_cast<pi_menu_request *>(data);
  if (!request || !request->handle) return 0;
  auto *item = static_cast<pi_menu_item_node *>(request->item);
  if (mw_menu_item_int(item, MNI_TYPE) == MI_SEPARATOR) return 0;
  void *bar = request->handle;
  const int at = request->position;
  switch (request->property) {
    case MNI_INDICATOR:
      sm_PiMfcSetButtonChecked(bar, at, mw_menu_item_int(item, MNI_INDICATOR) ? 1 : 0);
      break;
    case MNI_ACTIVE:
      sm_PiMfcSetButtonActive(bar, at, mw_menu_item_int(item, MNI_ACTIVE) ? 1 : 0);
      break;
    case MNI_ACT_PIXMAP:
    case MNI_ARM_PIXMAP:
    case MNI_HOT_PIXMAP:
    case MNI_INACT_PIXMAP: {
      const char *name = mw_menu_item_text(item, request->property);
      // An empty name leaves the button's picture as it is. The test reads the first character, so
      // it relies on a text that is not null.
      if (!*name) break;
      const int p = request->property;
      // One of the four picture arguments carries the name and the others are null: a changed
      // MNI_HOT_PIXMAP gives null, null, name, null.
      sm_PiMfcChangeButtonImage(bar, at, p == MNI_ACT_PIXMAP ? name : nullptr, p == MNI_ARM_PIXMAP ? name : nullptr,
                                p == MNI_HOT_PIXMAP ? name : nullptr, p == MNI_INACT_PIXMAP ? name : nullptr);
      break;
    }
    case MNI_TOOL_TIP:
      // An empty tip is passed on too, unlike an empty label or picture name.
      sm_PiMfcChangeButtonTips(bar, at, mw_menu_item_text(item, MNI_TOOL_TIP));
      break;
    case MNI_BUTTON_LABEL:
      if (const char *label = mw_menu_item_text(item, MNI_BUTTON_LABEL); *label) sm_PiMfcChangeButtonLabel(bar, at, label);
      break;
    default:
      break;
  }
  return 0;
}

int mw_toolbar_sync(void *data, int) {
  sm_PiMfcSyncToolBar(data);
  return 0;
}

int mw_toolbar_flag(void *, int arg) {
  // The slot carries the number itself in the pointer's bits, so its reader must cast it back and
  // never follow it.
  mw_services_table[MW_SVC_TOOLBAR_FLAG] = reinterpret_cast<void *>(static_cast<intptr_t>(arg));
  return 0;
}

int mw_toolbar_get_info(void *data, int) { return sm_PiMfcToolBarGetInfo(data); }
int mw_toolbar_set_info(void *data, int) { return sm_PiMfcToolBarSetInfo(data); }

// Library calls with a result have it passed through; the others, and an unknown op, answer 0.
// Only PI_OP_SPLIT_DESTROY uses arg.
int mw_split_call(int op, int arg, void *data) {
  switch (op) {
    case PI_OP_SPLIT_CREATE: return sm_PiMwSplitterCreate(data);
    case PI_OP_SPLIT_DESTROY: sm_PiMwSplitterDestroy(data, arg); return 0;
    case PI_OP_SPLIT_CREATE_EXT: return sm_PiMwSplitterCreateExt(data, mw_services_table);
    case PI_OP_SPLIT_DESTROY_EXT: sm_PiMwSplitterDestroyExt(data); return 0;
    case PI_OP_SPLIT_GET_PANE: return sm_PiMwSplitterGetPane(data, mw_services_table);
    case PI_OP_SPLIT_RECALC: sm_PiMwSplitterRecalcLayout(data, mw_services_table); return 0;
    case PI_OP_SPLIT_GET_SIZES: return sm_PiMwSplitterGetSizes(data);
    case PI_OP_SPLIT_SET_SIZES: return sm_PiMwSplitterSetSizes(data);
    default: return 0;
  }
}

}  // extern "C"
