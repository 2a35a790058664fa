// Member reservations, in their plain form: a reservation is only the
// member's `reserved` stamp, and a member reserved by one user is refused to
// every other user unless it is taken over.
//
// PENDING: library member reservations and configuration management
// (lib_checkout, lib_checkin and lib_cancel_checkout with an installed
// configuration-management tool, versioned pairs and batches); until they
// land a reservation is the stamp alone.
#include <cstring>

#include "foundation/library/library.h"

namespace {

enum { OP_CHECKOUT = 0, OP_CHECKIN = 1, OP_CANCEL = 2 };

int reserve_op(klib *lib, int op, const char *name, int take_over) {
  fw::library::check(lib, true);
  if (!name || lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
  int r = -1;
  lib_member_entry *e = nullptr;
  if (lib->ops->sync(lib) != 0) goto done;
  e = lib_find_entry(lib, name, nullptr);
  if (!e) {
    if (op != OP_CHECKOUT) {
      LIB_ERROR(lib, LIB_ERR_NOENTRY, 0);
      goto done;
    }
    e = lib->ops->create_entry(lib, name);
    if (e && lib->ops->set_reserved(lib, e, lib->user[0] ? lib->user : nullptr, fw::library::now()) == 0) r = 1;
    goto done;
  }
  {
    const bool reserved = e->reserved.user[0] != 0;
    const bool mine = reserved && std::strcmp(e->reserved.user, lib->user) == 0;
    if (op == OP_CHECKOUT) {
      if (mine) {
        r = 0;
      } else if (reserved && !take_over) {
        LIB_ERROR(lib, LIB_ERR_RESERVED, 0);
      } else {
        r = lib->ops->set_reserved(lib, e, lib->user[0] ? lib->user : nullptr, fw::library::now());
      }
    } else if (!reserved || (!mine && op == OP_CHECKIN)) {
      LIB_ERROR(lib, LIB_ERR_RESERVED, 0);
    } else if (op == OP_CANCEL && (e->flags & LME_NEW)) {
      if (e->size > 0 || e->type != 255)
        LIB_ERROR(lib, LIB_ERR_NEW, 0);
      else
        r = lib->ops->delete_entry(lib, e);
    } else {
      if (op == OP_CHECKIN) e->flags &= ~LME_NEW;
      r = lib->ops->set_reserved(lib, e, nullptr, 0);
    }
  }
done:
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

}  // namespace

extern "C" {
int lib_checkout(klib *lib, const char *name, int take_over) { return reserve_op(lib, OP_CHECKOUT, name, take_over); }
int lib_checkin(klib *lib, const char *name) { return reserve_op(lib, OP_CHECKIN, name, 0); }
int lib_cancel_checkout(klib *lib, const char *name) { return reserve_op(lib, OP_CANCEL, name, 0); }
}
