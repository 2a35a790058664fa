// The mail services window snapshots attach through: filled in at start-up
// by the mail module; while empty, every message is unknown.
#pragma once

extern "C" {
struct mw_mail_slot_fns {
  // The message's id by name (name non-null) or by id; a negative code when
  // there is none.
  int (*find)(const char *name, int id);
  // Attaches a file; the attachment's number (above 0) or an error code.
  int (*attach)(int message, const char *path, const char *file_name, int delete_flag);
  // Gives the attachment of that path its content type.
  void (*set_type)(int message, const char *path, const char *type);
};
extern mw_mail_slot_fns mw_mail_slot;
}
