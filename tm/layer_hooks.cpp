// What the transaction manager answers in lower layers: the database
// properties ask it for TM property records, traversal lists and the state
// of the running transaction.
#include "tm/layer_hooks.h"

#include <string>
#include <vector>

#include "dbms/db_props.h"
#include "tm/before_images.h"
#include "tm/screen_hook.h"
#include "tm/styles.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

int tm_relation_split(const char *text, std::string words[3]);

namespace {

int changeable(int number, int kind, void *object) {
  tm_prop_request r{kind, object};
  return tm_prop_changeable(number, &r);
}

int tv_list(int kind, const char *start, std::vector<std::string> *names) {
  tm_tvlist *list = nullptr;
  int rc = kind == 1 ? tm_tvlist_open(&list, start, nullptr) : tm_tvlist_build(&list, start, nullptr);
  if (rc != 0) return rc;
  const char *name;
  void *link;
  for (tm_tvlist_next(list, &name, &link); name; tm_tvlist_next(list, &name, &link)) names->push_back(name);
  tm_tvlist_free(list);
  return 0;
}

void *root_tv() {
  tm_transaction *t = tm_current_transaction();
  return t ? tm_find_tv_on(t->root_name, static_cast<scr_record *>(t->screen)) : nullptr;
}

const char *sv_name() {
  static std::string name;
  name = tm_key_text(TM_SV_NAME);
  return name.c_str();
}

int parenting_occ(void *tv_object, int *occ) {
  tm_tv_info *r = tm_tv_info_find(tv_object);
  if (!r) return -1;
  *occ = r->parenting_occ;
  return 0;
}

// The key structure is the record's key list, which the SQL generator's
// column lists build; without it there is none.
int key_source(void *tv_object, int n, std::string *source) {
  tm_tv_info *r = tm_tv_info_find(tv_object);
  if (!r || !r->key_cols) return -105;
  int count = 0;
  for (tm_col_entry *e = r->key_cols; e; e = e->next) {
    if (++count == n) {
      if (!e->text || !*e->text) return -1;
      *source = e->text;
      return 0;
    }
  }
  return n == 0 ? count : -7;
}

int relation_words(const char *text, std::string words[3]) { return tm_relation_split(text, words); }

// A widget's before image at an occurrence (image 0), or its text in
// deleted image n.
int bi_text(void *widget, int occurrence, int image, std::string *text) {
  const char *name = tm_obj_label(widget);
  const char *v = nullptr;
  if (name && image == 0) v = sm_i_get_bi_data(name, occurrence);
  else if (name) v = tm_bi_bind_deleted_by_name(name, image);
  *text = v ? v : "";
  return 0;
}

int deleted_images(void *tv_object) {
  tm_tv_info *r = tm_tv_info_find(tv_object);
  if (!r) r = tm_tv_info_of_object(tv_object);
  return r ? r->deleted_images : 0;
}

// A widget whose class changed takes the style of the current mode.
int apply_class(void *widget) {
  tm_transaction *t = tm_current_transaction();
  return tm_apply_widget_style(t ? t->mode : TM_MODE_UNSET, static_cast<fld_record *>(widget), 0, 0);
}

int occ_status(void *tv_object, int occurrence) { return tm_tv_occ_status(tv_object, nullptr, occurrence); }

}  // namespace

extern "C" void tm_fill_layer_hooks(void) {
  dbm_tm_services s{};
  s.prop_text = tm_prop_text;
  s.prop_count = tm_prop_count;
  s.prop_put = tm_prop_put;
  s.prop_changeable = changeable;
  s.tv_list = tv_list;
  s.root_tv = root_tv;
  s.sv_name = sv_name;
  s.parenting_occ = parenting_occ;
  s.key_source = key_source;
  s.relation_words = relation_words;
  s.bi_text = bi_text;
  s.deleted_images = deleted_images;
  s.occ_status = occ_status;
  s.occ_count = tm_tv_occ_count;
  s.screen_tran_name = [](scr_record *screen) -> const char * { return tm_screen_tran_name(screen); };
  s.apply_class = apply_class;
  dbm_set_tm_services(&s);
  tm_bi_install_lookups(1);
}
