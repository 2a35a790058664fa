// The root table view of a screen, when START names none: the screen's root
// property, its only table view, or the one table view of its links that no
// link leads to.
#include <algorithm>
#include <cstring>

#include "executive/window_stack.h"
#include "tm/tm_internal.h"

using fw::tm::LinkPair;

namespace {

// The first ordered link a waiting link attaches to: before it when that
// link's parent is the waiting link's child or parent, after it when its
// child is the waiting link's parent. False when none does.
bool place(std::vector<LinkPair> &ordered, const LinkPair &w) {
  for (size_t i = 0; i < ordered.size(); ++i) {
    const LinkPair &l = ordered[i];
    if (l.parent == w.child || l.parent == w.parent) {
      ordered.insert(ordered.begin() + static_cast<long>(i), w);
      return true;
    }
    if (l.child == w.parent) {
      ordered.insert(ordered.begin() + static_cast<long>(i) + 1, w);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<LinkPair> tm_order_links(const std::vector<LinkPair> &screen_order) {
  std::vector<LinkPair> waiting(screen_order.rbegin(), screen_order.rend());
  std::vector<LinkPair> ordered;
  if (waiting.empty()) return ordered;
  ordered.push_back(waiting.front());
  waiting.erase(waiting.begin());
  while (!waiting.empty()) {
    std::vector<LinkPair> failed;
    for (const LinkPair &w : waiting)
      if (!place(ordered, w)) failed.push_back(w);
    bool placed_any = failed.size() < waiting.size();
    waiting.assign(failed.rbegin(), failed.rend());
    if (!placed_any) {
      ordered.insert(ordered.begin(), waiting.front());
      waiting.erase(waiting.begin());
    }
  }
  return ordered;
}

std::string tm_root_of_links(const std::vector<LinkPair> &ordered, scr_record *screen) {
  std::vector<std::string> reached;
  std::string root;
  auto marked = [&](const std::string &n) { return std::find(reached.begin(), reached.end(), n) != reached.end(); };
  for (const LinkPair &l : ordered) {
    if (!tm_find_tv_on(l.parent.c_str(), screen) || !tm_find_tv_on(l.child.c_str(), screen)) continue;
    if (!marked(l.parent)) {
      if (root.empty()) root = l.parent;
      else if (root != l.parent) return std::string();
    }
    if (!marked(l.child)) reached.push_back(l.child);
  }
  return root;
}

extern "C" const char *tm_find_root(void) {
  static char found[32];
  scr_record *screen = exe_current_screen();
  if (!screen) return nullptr;
  const char *root = tm_prop_text(&screen->ext, DM_ROOT, 0);
  if (root && *root) {
    if (std::strcmp(root, "-none-") == 0) return nullptr;
    fw::tm::copy_name(found, root);
    return found;
  }
  obj_table_view *first = tm_first_tv(screen);
  if (first && !tm_next_tv(first)) {
    fw::tm::copy_name(found, tm_obj_name_or_empty(first));
    return found;
  }
  std::vector<LinkPair> links;
  for (fld_record *l = tm_first_link(screen); l; l = tm_next_link(l)) {
    const char *p = tm_obj_prop(l, DM_PTABLE, 0);
    const char *c = tm_obj_prop(l, DM_CHTABLE, 0);
    if (p && c) links.push_back({p, c});
    else links.push_back({"", " "});
  }
  if (links.empty()) return nullptr;
  std::string r = tm_root_of_links(tm_order_links(links), screen);
  if (r.empty()) return nullptr;
  fw::tm::copy_name(found, r.c_str());
  return found;
}
