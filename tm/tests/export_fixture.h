// Export and import tests: an in-memory stream, and table view A on the
// screen with its name and id members and fetched records.
#pragma once

#include <string>

#include "executive/event_hooks.h"
#include "tm/export.h"
#include "tm/screen_hook.h"
#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {

// A stream the export writes to and the import reads from.
struct Buffer {
  std::string data;
  size_t at = 0;
  static int write(void *h, const char *b, int n) {
    static_cast<Buffer *>(h)->data.append(b, size_t(n));
    return n;
  }
  static int read(void *h, char *b, int n) {
    auto *s = static_cast<Buffer *>(h);
    int k = 0;
    while (k < n && s->at < s->data.size()) b[k++] = s->data[s->at++];
    return k;
  }
};

class ExportTest : public BiTest {
 protected:
  // `rows` records of A fetched, their names n1, n2, ... and, with `ids`,
  // their ids 1, 2, ...
  void open_view(int rows, bool ids) {
    // Changes are reported by the tests themselves, not by the executive.
    edit_change_hook = nullptr;
    tm_object_hook = nullptr;
    tm_field_hook = nullptr;
    tm_screen_event_hook = nullptr;
    tv_ = updatable("A");
    name_ = member(tv_, "name", "name", {{DM_INSELECT, "Y"}, {DM_INUPDATE, "Y"}});
    id_ = member(tv_, "id", "id", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}});
    r_ = current("A");
    ASSERT_EQ(sm_bi_initialize(), 0);
    fetched(r_, 1, rows);
    for (int o = 1; o <= rows; ++o) {
      if (ids) put(id_, o, std::to_string(o).c_str());
      put(name_, o, ("n" + std::to_string(o)).c_str());
    }
  }
  obj_table_view *tv_ = nullptr;
  fld_record *id_ = nullptr, *name_ = nullptr;
  tm_tv_info *r_ = nullptr;
};

}  // namespace fw::tm::test
