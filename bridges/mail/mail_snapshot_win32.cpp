// The mail services the window driver's snapshots attach through.
#include "bridges/mail/mail_snapshot.h"

#include "bridges/mail/mail_message.h"
#include "mswin/mw_mail_slot.h"

namespace {

// A negative lookup code goes back unchanged, so the caller can tell failure from an id.
int find(const char *name, int id) {
  mail_message *m = nullptr;
  if (const int rc = mail_find_message(name, id, &m); rc < 0) return rc;
  return m->id;
}

void set_type(int message, const char *path, const char *type) {
  mail_message *m = nullptr;
  if (mail_find_message(nullptr, message, &m) < 0 || !m->nodes) return;
  // Attachments match by exact path, and two with the same path both get the type, which send_mapi
  // passes on as the file's tag.
  for (mail_field_node &n : *m->nodes)
    if (n.tag == MAIL_TAG_ATTACHMENT && n.path_name == path) n.tag_text = type;
}

}  // namespace

void mail_snapshot_register(void) { mw_mail_slot = {find, sm_mail_attach, set_type}; }
