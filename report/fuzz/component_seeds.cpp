// Seeds for the component stream fuzz target: streams the writer makes from
// trees built here (every kind, property sort, edits, both Detail subtypes)
// and a few record runs the writer never makes but the reader takes (shared
// Groups, a Format copying the previous one's header and footer).
//   fuzz_component_seeds DIR   writes DIR/tree-N.bin and DIR/records-N.bin
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"
#include "report/engine/components.h"
#include "screen/edits.h"

namespace {

using bytes = std::vector<uint8_t>;

rw_component *make(int kind, const char *name = nullptr) {
  rw_component *c = rw_component_alloc(kind);
  if (c && name) rw_component_set_name(c, name);
  return c;
}

// Report > Format (header, footer) > Detail (SQL, actions, a Group with a
// head and a foot), a parameter and an included-screen name item.
rw_component *full_tree() {
  rw_component *r = make(RWC_REPORT, "orders");
  rw_component *p = make(RWC_NAME, "customer");
  p->next = make(RWC_NAME, "lines");
  rw_component *f = make(RWC_FORMAT, "page");
  rw_component *head = make(RWC_ACTION, "title");
  rw_component *foot = make(RWC_ACTION);
  rw_component *d = make(RWC_DETAIL, "rows");
  rw_component *a = make(RWC_ACTION, "line");
  rw_component *call = make(RWC_ACTION);
  rw_component *g = make(RWC_GROUP, "by_customer");
  rw_component *gh = make(RWC_ACTION);
  rw_component *gf = make(RWC_ACTION);
  r->lists[RWL_PARAMS] = p;
  r->lists[RWL_FORMATS] = f;
  f->lists[RWL_HEADER] = head;
  f->lists[RWL_FOOTER] = foot;
  f->lists[RWL_DETAILS] = d;
  d->lists[RWL_ACTIONS] = a;
  a->next = call;
  d->lists[RWL_GROUPS] = g;
  g->lists[RWL_HEAD] = gh;
  g->lists[RWL_FOOT] = gf;
  rw_prop_set_str(f, RWP_FORMAT_LINES, "66");
  rw_prop_set_str(f, RWP_FORMAT_COLUMNS, "132");
  rw_prop_set_int(f, RWP_FORMAT_ORIENTATION, 1);
  rw_prop_set_int(f, RWP_FORMAT_DUPLEX, -1);
  rw_prop_set_int(f, RWP_FORMAT_FLOATING_FOOTER, 1);
  for (rw_component *x : {head, foot, a, gh, gf}) {
    x->ints[0] = RWA_PRINT;
    rw_prop_set_int(x, RWP_ACTION_TYPE, RWA_PRINT);
  }
  rw_prop_set_str(head, RWP_ACTION_STRING, "title_area");
  rw_prop_set_int(head, RWP_ACTION_JUSTIFICATION, 1);
  rw_prop_set_str(foot, RWP_ACTION_STRING, "page_foot");
  rw_prop_set_int(d, RWP_DETAIL_SUBTYPE, RWD_SUBTYPE_DETAIL);
  rw_prop_set_int(d, RWP_DETAIL_TYPE, RWD_SQL);
  rw_prop_set_str(d, RWP_DETAIL_STATEMENT, "select * from orders order by customer");
  rw_prop_set_int(d, RWP_DETAIL_ONE_PER_PAGE, 1);
  rw_prop_set_str(a, RWP_ACTION_STRING, "body");
  rw_prop_set_str(a, RWP_ACTION_INDENT, "4");
  rw_prop_set_int(a, RWP_ACTION_KEEP_ON_PAGE, 1);
  rw_prop_set_int(a, RWP_ACTION_SHRINK, 1);
  call->ints[0] = RWA_CALL_FUNC;
  rw_prop_set_int(call, RWP_ACTION_TYPE, RWA_CALL_FUNC);
  rw_prop_set_str(call, RWP_ACTION_STRING, "total :customer");
  call->flags |= RWC_ACTION_COLON;
  rw_prop_set_str(g, RWP_GROUP_BREAK_ON, "customer");
  rw_prop_set_int(g, RWP_GROUP_REPEAT, 2);
  rw_prop_set_int(g, RWP_GROUP_KEEP_ON_PAGE, 1);
  rw_prop_set_str(gh, RWP_ACTION_STRING, "customer_head");
  rw_prop_set_str(gf, RWP_ACTION_STRING, "customer_total");
  ext_edit_set_str(&a->ext, ED_COMMENT, "one line a row");
  ext_edit_set_str(&r->ext, 122, "orders report");
  return r;
}

// A Report with two Formats: an Instance Detail run by a function, and a
// subreport action.
rw_component *instance_tree() {
  rw_component *r = make(RWC_REPORT, "sub");
  rw_component *f1 = make(RWC_FORMAT);
  rw_component *f2 = make(RWC_FORMAT, "second");
  rw_component *d = make(RWC_DETAIL);
  rw_component *a = make(RWC_ACTION);
  r->lists[RWL_FORMATS] = f1;
  f1->next = f2;
  f2->lists[RWL_DETAILS] = d;
  d->lists[RWL_ACTIONS] = a;
  rw_prop_set_int(d, RWP_DETAIL_SUBTYPE, RWD_SUBTYPE_INSTANCE);
  rw_prop_set_int(d, RWP_DETAIL_TYPE, RWD_FUNCTION);
  rw_prop_set_str(d, RWP_DETAIL_STATEMENT, "next_row");
  a->ints[0] = RWA_SUBREPORT;
  rw_prop_set_int(a, RWP_ACTION_TYPE, RWA_SUBREPORT);
  rw_prop_set_str(a, RWP_ACTION_STRING, "orders");
  rw_prop_set_int(a, RWP_ACTION_CALLER_LAYOUT, 1);
  return r;
}

void rec(bytes &out, int type, int value, uint32_t word, const std::string &text = {}) {
  const size_t n = text.empty() ? 0 : text.size() + 1;
  uint8_t head[RW_RECORD_HEAD];
  fw::be::put_u16(head, static_cast<uint16_t>(type));
  fw::be::put_u16(head + 2, static_cast<uint16_t>(value));
  fw::be::put_u32(head + 4, word);
  fw::be::put_u16(head + 8, static_cast<uint16_t>(n));
  out.insert(out.end(), head, head + RW_RECORD_HEAD);
  out.insert(out.end(), text.begin(), text.end());
  if (n) out.push_back(0);
}

bytes shared_groups() {
  bytes s;
  rec(s, RWR_REPORT, 0, 0, "r");
  rec(s, RWR_FORMAT, 0, 0);
  rec(s, RWR_SHARED_GROUP, 0, 0, "s1");
  rec(s, RWR_PROP, 0, RWP_GROUP_BREAK_ON, "k");
  rec(s, RWR_SELECT, 2, 0);
  rec(s, RWR_ACTION, RWA_PRINT, 0, "head");
  rec(s, RWR_SHARED_GROUP, 0, 0, "s2");
  for (int subtype : {RWD_SUBTYPE_DETAIL, RWD_SUBTYPE_INSTANCE, RWD_SUBTYPE_DETAIL}) {
    rec(s, RWR_DETAIL, subtype, 0);
    rec(s, RWR_PROP, subtype, RWP_DETAIL_SUBTYPE);
  }
  return s;
}

bytes copied_format() {
  bytes s;
  rec(s, RWR_REPORT, 0, 0, "r");
  rec(s, RWR_FORMAT, 0, 0x1, "first");
  rec(s, RWR_PROP, 0, RWP_FORMAT_LINES, "60");
  rec(s, RWR_SELECT, 0, 0);
  rec(s, RWR_ACTION, RWA_PRINT, 0, "h1");
  rec(s, RWR_SELECT, 1, 0);
  rec(s, RWR_ACTION, RWA_END_PAGE, 0);
  rec(s, RWR_FORMAT, 3, 0, "second");
  rec(s, RWR_FORMAT, 2, 0, "third");
  return s;
}

bool save(const std::string &path, const uint8_t *p, size_t n) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_component_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  for (rw_component *tree : {full_tree(), instance_tree()}) {
    uint8_t *p = nullptr;
    size_t size = 0;
    const int r = tree ? fw::report::tree_to_bytes(&tree, &p, &size) : -1;
    const bool saved = r == 0 && save(dir + "/tree-" + std::to_string(++n) + ".bin", p, size);
    sm_ffree(p);
    rw_tree_free(&tree);
    if (!saved) {
      std::fprintf(stderr, "fuzz_component_seeds: tree %d not written\n", n);
      return 1;
    }
  }
  n = 0;
  for (const bytes &s : {shared_groups(), copied_format()}) {
    if (!save(dir + "/records-" + std::to_string(++n) + ".bin", s.data(), s.size())) {
      std::fprintf(stderr, "fuzz_component_seeds: records %d not written\n", n);
      return 1;
    }
  }
  return 0;
}
