// Layout snapping: objects designed on a character grid are moved apart where
// their real sizes grew and together where they shrank, one axis at a time,
// keeping their anchor points, the design distances and the minimum spacing.
// All arithmetic runs in a common unit in which the design scale (A units per
// cell), the target scale (B units per cell) and their halves are exact:
// L = 2 x lcm(A, B) per cell. Working values are 64-bit; products of three
// of them go through 128 bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pi/layout/pi_layout.h"

namespace {

// Starts every item with its anchor on the scaled design point, then pushes colliding neighbours
// apart and takes back space left by shrunken ones. pi_snap_layout fills a Ctx and, for each axis,
// sorts the active items, runs separation_pass twice, runs close_springs if shrinking is allowed,
// and ends with finish_axis. Separating and closing both work through Moves, which apply_moves
// applies to all items, hidden ones included. Axis 0 must be finished before axis 1, because the
// neighbour tests on one axis read the positions of the other.
__extension__ typedef __int128 i128;

// Cell sizes outside this range are damaged or unset (stored sizes come from
// screen files).
constexpr int kMaxUnits = 1000;

// Doubling the design values keeps the middle of an odd extent whole: 5 is stored as 10, whose
// half is 5. Only rpos and tsize change during the work. The anchor is 0 for the start, 1 for the
// middle and 2 for the end.
struct Axis {
  int64_t dpos = 0;   // doubled design units
  int64_t dext = 0;   // doubled design units
  int64_t rpos = 0;   // common units
  int64_t tsize = 0;  // common units
  int anchor = 0;
};

struct Item {
  int kind = 0;
  int order = 0;
  int flags = 0;
  void *object = nullptr;
  int source = 0;  // index in the caller's array
  Axis ax[2];
};

// The item pointer leads into Ctx::items, so that vector must not grow or be reordered while
// springs exist.
struct Spring {
  Item *item;
  int leading;     // 1 leading side, 0 trailing side
  int64_t excess;  // common units; positive when the object shrank
};

// fa turns doubled design units into common units, and fb is the number of common units in one
// target unit. With A = 4 and B = 6, L is 24, fa is 3 and fb is 4: design position 4 is held as 8,
// becomes 24 and comes out as target position 6.
struct Ctx {
  int64_t a2[2]{}, b[2]{}, l[2]{}, fa[2]{}, fb[2]{};
  int64_t spacing[2]{}, margin[2]{}, available[2]{}, growth[2]{}, trailing[2]{};
  int shrink[2]{};
  std::vector<Item> items;     // all items, hidden ones last
  std::vector<Item *> active;  // the items that are not hidden, in working order
};

int low_kind(const Item &it) { return it.kind & 0xFF; }
bool is_edge(const Item &it) { return (it.kind & 0x300) != 0; }
// A line that runs along axis i: horizontal lines on the horizontal axis.
bool line_along(const Item &it, int i) { return low_kind(it) == (i == 0 ? 3 : 4); }

int64_t anchor_point(const Axis &a) { return a.rpos + a.anchor * a.tsize / 2; }
int64_t design_anchor(const Axis &a) { return a.dpos + a.anchor * a.dext / 2; }
int64_t rend(const Axis &a) { return a.rpos + a.tsize; }
bool grew(const Ctx &c, const Item &it, int i) {
  return it.ax[i].tsize > it.ax[i].dext * c.fa[i];
}

int64_t gcd64(int64_t x, int64_t y) {
  while (y != 0) {
    const int64_t r = x % y;
    x = y;
    y = r;
  }
  return x;
}

// Plain division truncates toward zero, which would round negative positions the other way. Here
// -7 / 4 gives -2, not -1.
int64_t floor_div(int64_t n, int64_t d) {
  int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

int64_t round_half_away(double v) { return static_cast<int64_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// The other axis is the main key because the scans in separation_pass and closable stop at the
// first item that starts too far along it. Moves on axis i leave that key untouched, so the order
// survives them.
void sort_by_position(std::vector<Item *> &list, int i) {
  const int o = 1 - i;
  std::stable_sort(list.begin(), list.end(), [&](const Item *p, const Item *q) {
    if (p->ax[o].rpos != q->ax[o].rpos) return p->ax[o].rpos < q->ax[o].rpos;
    return p->ax[i].rpos < q->ax[i].rpos;
  });
}

// One move: anchor a, boundary b, amount m, forward or backward.
struct Move {
  int64_t a, b, m;
  bool forward;
};

// Class of point x against a move: 2 beyond, 1 between, 0 behind.
int classify(int64_t x, int64_t a, int64_t b, bool agrees) {
  if (agrees) {
    if (x >= b) return 2;
    if (x > a) return 1;
    return 0;
  }
  if (x <= b) return 2;
  if (x < a) return 1;
  return 0;
}

// Applies one or two moves on axis i to every item.
void apply_moves(Ctx &c, int i, Move *moves, int count) {
  bool any = false;
  bool agrees[2];
  int64_t amount[2];
  for (int k = 0; k < count; ++k) {
    // The sign of m and the direction together choose the side that moves. A positive forward move
    // pushes points after the anchor away, while a negative forward move pulls points before the
    // anchor up toward it.
    agrees[k] = (moves[k].m >= 0) == moves[k].forward;
    amount[k] = agrees[k] ? moves[k].m : -moves[k].m;
    if (amount[k] != 0) any = true;
  }
  if (!any) return;
  const bool truncate = moves[0].m >= 0;
  auto shift_of = [&](int64_t x) {
    double total = 0;
    for (int k = 0; k < count; ++k) {
      const Move &mv = moves[k];
      switch (classify(x, mv.a, mv.b, agrees[k])) {
        case 2: total += static_cast<double>(amount[k]); break;
        case 1:
          if (mv.b != mv.a)
            total += static_cast<double>(x - mv.a) * static_cast<double>(amount[k]) /
                     static_cast<double>(mv.b - mv.a);
          break;
        default: break;
      }
    }
    return total;
  };
  auto place = [&](int64_t old_value, double moved) -> int64_t {
    const double v = static_cast<double>(old_value) + moved;
    if (truncate) return static_cast<int64_t>(std::trunc(v));
    // Without a minimum spacing, rounding goes back toward the old position, so closing never
    // takes more than was computed: from 10, a result of 7.4 becomes 8.
    if (c.spacing[i] <= 0) {
      return static_cast<int64_t>(static_cast<double>(old_value) > v ? std::ceil(v) : std::floor(v));
    }
    return round_half_away(v);
  };
  for (Item &it : c.items) {
    Axis &a = it.ax[i];
    // A line along the axis has both ends shifted separately, so it stretches or shrinks with what
    // it spans. Other items keep their size and follow their anchor.
    if (line_along(it, i)) {
      const double start = static_cast<double>(a.rpos) + shift_of(a.rpos);
      const double end = static_cast<double>(rend(a)) + shift_of(rend(a));
      const double size = end - start;
      a.rpos = place(a.rpos, start - static_cast<double>(a.rpos));
      a.tsize = truncate ? static_cast<int64_t>(std::trunc(size)) : round_half_away(size);
      if (a.tsize < 0) a.tsize = 0;
    } else {
      a.rpos = place(a.rpos, shift_of(anchor_point(a)));
    }
  }
}

// Resolves one pair of a band on axis i; selector 2 handles pairs that did
// not overlap in the design, selector 1 pairs that did.
void resolve_pair(Ctx &c, Item *p, Item *q, int i, int selector) {
  if (!grew(c, *p, i) && !grew(c, *q, i)) return;
  // Items with the same anchor point have no order on this axis, so there is no direction in which
  // to part them.
  if (anchor_point(p->ax[i]) == anchor_point(q->ax[i])) return;
  int64_t d[2], s[2];
  for (int k = 0; k < 2; ++k) {
    int64_t g = c.spacing[k];
    if ((low_kind(*p) == 3 && low_kind(*q) == 3) || (low_kind(*p) == 4 && low_kind(*q) == 4)) g = 0;
    const Item *df = design_anchor(p->ax[k]) <= design_anchor(q->ax[k]) ? p : q;
    const Item *ds = df == p ? q : p;
    // Overlap in the design, in doubled design units: positive means they overlapped, zero or less
    // is the distance between them.
    d[k] = df->ax[k].dpos + df->ax[k].dext - ds->ax[k].dpos;
    const Item *rf = anchor_point(p->ax[k]) <= anchor_point(q->ax[k]) ? p : q;
    const Item *rs = rf == p ? q : p;
    const int64_t t = rf->ax[k].rpos + rf->ax[k].tsize - rs->ax[k].rpos;
    s[k] = t;
    // A pair that was apart also conflicts when its gap fell below both the spacing and the design
    // gap. With a design gap of 10, a spacing of 6 and a present overlap of 3, the shortfall is 3
    // + 6 = 9.
    if (d[k] < 1 && t > -g && t > d[k] * c.fa[k]) s[k] = t + std::min(-d[k] * c.fa[k], g);
  }
  if (s[0] < 1 || s[1] < 1) return;
  const bool overlapped = d[0] >= 1 && d[1] >= 1;
  if (overlapped != (selector == 1)) return;
  bool separate;
  // If the design kept the pair apart on one axis only, they are parted on that axis, which
  // preserves the arrangement.
  if (d[0] < 1 && d[1] > 0) {
    separate = i == 0;
  } else if (d[1] < 1 && d[0] > 0) {
    separate = i == 1;
  } else if (overlapped) {
    separate = !line_along(*p, i) && !line_along(*q, i);
  } else {
    // The pair was diagonal, apart on both axes, so the axis with the smaller shortfall relative
    // to the joint extent wins. A shortfall of 20 over 200 gives 25, 30 over 100 gives 76, and
    // axis 0 is used. A tie also goes to axis 0, so the two passes never both claim the pair.
    int64_t ratio[2];
    for (int k = 0; k < 2; ++k) {
      const int64_t lo = std::min(p->ax[k].rpos, q->ax[k].rpos);
      const int64_t hi = std::max(rend(p->ax[k]), rend(q->ax[k]));
      ratio[k] = s[k] * 256 / std::max<int64_t>(hi - lo, 1);
    }
    separate = (ratio[0] <= ratio[1]) == (i == 0);
  }
  if (!separate) return;

  int64_t gap = c.spacing[i];
  if ((low_kind(*p) == 3 && low_kind(*q) == 3 && i == 1) || (low_kind(*p) == 4 && low_kind(*q) == 4 && i == 0))
    gap = 0;
  Item *first = anchor_point(p->ax[i]) <= anchor_point(q->ax[i]) ? p : q;
  Item *second = first == p ? q : p;
  const Axis &fa = first->ax[i];
  const Axis &sa = second->ax[i];
  const int64_t f = c.fa[i];
  // h is how far the first item grew toward the second, and r how far the second grew toward the
  // first. An item anchored at its start grows wholly at its end, a centred one by half on each
  // side.
  const int64_t h = std::max<int64_t>(0, (fa.tsize - fa.dext * f) * (2 - fa.anchor) / 2);
  const int64_t r = std::max<int64_t>(0, (sa.tsize - sa.dext * f) * sa.anchor / 2);
  const int64_t t = h + r;
  // Neither facing side grew, so there is nothing to share out, and t is the divisor below.
  if (t == 0) return;
  const int64_t u = design_anchor(fa) < design_anchor(sa) ? fa.dpos + fa.dext - sa.dpos
                                                          : sa.dpos + sa.dext - fa.dpos;
  int64_t v = fa.rpos + fa.tsize - sa.rpos;
  int64_t move_first, move_second;
  // Items that overlapped in the design keep an overlap scaled by their growth. With f = 3, u = 4,
  // extents totalling 40 and sizes totalling 180, the design overlap of 12 becomes 18, and only
  // the excess over that is removed.
  if (u > 0) {
    const i128 cc = static_cast<i128>(f) * (fa.dext + sa.dext);
    const i128 w128 = cc == 0 ? 0 : (static_cast<i128>(f) * u * (fa.tsize + sa.tsize) + cc / 2) / cc;
    const int64_t w = static_cast<int64_t>(w128);
    move_first = static_cast<int64_t>((t / 2 + static_cast<i128>(h) * (v - w)) / t);
    move_second = static_cast<int64_t>((t / 2 + static_cast<i128>(r) * (v - w)) / t);
  } else {
    v += std::min(-u * f, gap);
    move_first = static_cast<int64_t>((static_cast<i128>(h) * v + t / 2) / t);
    // Taking the remainder makes the two parts add up to v exactly. For v = 9, h = 4 and r = 2,
    // the parts are 6 and 3.
    move_second = v - move_first;
  }
  if (move_first + move_second <= 0) return;

  Move moves[2];
  // The anchors are read before apply_moves runs, since fa and sa refer to the items it changes.
  const int64_t fa_point = anchor_point(fa), sa_point = anchor_point(sa);
  int64_t b1 = rend(fa);
  // The boundary is drawn in to the other item's anchor when that lies inside this item, so the
  // other anchor gets the full move and not just a share.
  if (sa_point > fa.rpos && sa_point < rend(fa)) b1 = sa_point;
  // An empty interval would count the anchor itself as beyond and move it. One unit keeps it in
  // place.
  if (b1 == fa_point) b1 = fa_point + 1;
  int64_t b2 = sa.rpos;
  if (fa_point > sa.rpos && fa_point < rend(sa)) b2 = fa_point;
  if (b2 == sa_point) b2 = sa_point - 1;
  moves[0] = Move{fa_point, b1, move_first, true};
  moves[1] = Move{sa_point, b2, move_second, false};
  apply_moves(c, i, moves, 2);
  c.growth[i] += move_first + move_second;
}

// Relies on the active items being sorted on the other axis. It slides over them, gathers bands
// that share space there, and compares pairs within each band.
void separation_pass(Ctx &c, int i, int selector) {
  const int o = 1 - i;
  std::vector<Item *> &list = c.active;
  const size_t n = list.size();
  bool any = false;
  for (const Item *it : list) any = any || grew(c, *it, i);
  if (!any) return;
  size_t start = 0, scan = 0;
  std::vector<Item *> band;
  while (scan < n) {
    while (start < scan && rend(list[start]->ax[o]) <= list[scan]->ax[o].rpos) ++start;
    size_t end = scan + 1;
    while (end < n && list[end]->ax[o].rpos < rend(list[start]->ax[o])) ++end;
    band.assign(list.begin() + static_cast<std::ptrdiff_t>(start), list.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(band.begin(), band.end(), [&](const Item *p, const Item *q) {
      if (p->ax[i].dpos != q->ax[i].dpos) return p->ax[i].dpos < q->ax[i].dpos;
      return p->ax[o].dpos < q->ax[o].dpos;
    });
    // Direct neighbours in design order come first, then pairs further apart, which see the
    // positions already corrected.
    for (size_t dist = 1; dist < band.size(); ++dist)
      for (size_t k = 0; k + dist < band.size(); ++k) resolve_pair(c, band[k], band[k + dist], i, selector);
    scan = end;
  }
}

// Brings the edge groups (the four edges of a split box) to the front of the
// active items, the two edges that axis i positions first in each group, and
// makes the other two span between them.
void edge_groups(Ctx &c, int i) {
  std::vector<Item *> edges, rest;
  for (Item *it : c.active) (is_edge(*it) ? edges : rest).push_back(it);
  if (edges.empty()) return;
  const int positioning = i == 0 ? 4 : 3;
  auto group_order = [&](const Item *it) {
    int order = it->order;
    for (const Item *e : edges)
      if (e->object == it->object) order = std::min(order, static_cast<int>(e->order));
    return order;
  };
  auto rank = [&](const Item *it) {
    const int along = low_kind(*it) == positioning ? 0 : 2;
    return along + ((it->kind & 0x200) ? 1 : 0);
  };
  // Comparing the object after the group order keeps the edges of one box together even when two
  // boxes share the same order. The loop below needs them in consecutive fours.
  std::stable_sort(edges.begin(), edges.end(), [&](const Item *p, const Item *q) {
    const int gp = group_order(p), gq = group_order(q);
    if (gp != gq) return gp < gq;
    if (p->object != q->object) return p->object < q->object;
    return rank(p) < rank(q);
  });
  for (size_t k = 0; k + 3 < edges.size() + 0; k += 4) {
    if (edges[k]->object != edges[k + 3]->object) continue;
    const int64_t p1 = anchor_point(edges[k]->ax[i]);
    const int64_t p2 = anchor_point(edges[k + 1]->ax[i]);
    for (size_t e = k + 2; e < k + 4; ++e) {
      edges[e]->ax[i].rpos = std::min(p1, p2);
      edges[e]->ax[i].tsize = p2 - p1;
    }
  }
  edges.insert(edges.end(), rest.begin(), rest.end());
  c.active = edges;
}

// The largest amount spring `s` can close.
int64_t closable(Ctx &c, const Spring &s, int i, int64_t a, int64_t b) {
  const int o = 1 - i;
  const bool trailing = s.leading == 0;
  const bool agrees = trailing;
  auto point = [&](const Item *it) {
    if (line_along(*it, i)) return trailing ? it->ax[i].rpos : rend(it->ax[i]);
    return anchor_point(it->ax[i]);
  };
  int64_t amount = s.excess;
  const std::vector<Item *> &list = c.active;
  const size_t n = list.size();
  for (size_t xi = 0; xi < n; ++xi) {
    const Item *x = list[xi];
    const int64_t xp = point(x);
    const int xc = classify(xp, a, b, agrees);
    // An item beyond the boundary makes the full move, and so does everything further on, so no
    // gap after it can narrow.
    if (xc == 2) continue;
    size_t j = 0;
    while (j < n && rend(list[j]->ax[o]) <= x->ax[o].rpos) ++j;
    for (; j < n; ++j) {
      const Item *y = list[j];
      if (j > xi && y->ax[o].rpos >= rend(x->ax[o])) break;
      if (y == x) continue;
      const int64_t yp = point(y);
      if (trailing ? !(yp > xp) : !(yp < xp)) continue;
      const int yc = classify(yp, a, b, agrees);
      if (yc == 0) continue;
      const int64_t free = trailing ? y->ax[i].rpos - rend(x->ax[i]) : x->ax[i].rpos - rend(y->ax[i]);
      if (free < 0) continue;
      const int64_t design = trailing ? y->ax[i].dpos - (x->ax[i].dpos + x->ax[i].dext)
                                      : x->ax[i].dpos - (y->ax[i].dpos + y->ax[i].dext);
      // Both in common units (the design distance is in doubled design units).
      int64_t dist = std::max<int64_t>(0, free - std::min(c.spacing[i], design * c.fa[i]));
      // The slack bounds how much nearer the two may come, but between a and b they move by
      // different shares. With a = 0, b = 100, points at 20 and 70 and a slack of 10, the pair
      // closes by half the amount, so the limit is 20.
      i128 limit = dist;
      if (xc == 1 && yc == 1) {
        if (yp != xp) limit = static_cast<i128>(dist) * (b - a) / (yp - xp);
      } else if (xc == 1 && yc == 2) {
        if (b != xp) limit = static_cast<i128>(dist) * (b - a) / (b - xp);
      } else if (xc == 0 && yc == 1) {
        if (yp != a) limit = static_cast<i128>(dist) * (b - a) / (yp - a);
      }
      if (limit <= 0) return 0;
      if (limit < amount) amount = static_cast<int64_t>(limit);
    }
  }
  return amount;
}

void close_springs(Ctx &c, int i) {
  edge_groups(c, i);
  sort_by_position(c.active, i);
  std::vector<Spring> springs;
  for (Item *it : c.active) {
    const Axis &a = it->ax[i];
    const int64_t e = a.dext * c.fa[i] - a.tsize;
    if (e == 0) continue;
    if (a.anchor == 1) {
      springs.push_back(Spring{it, 1, e * 1 / 2});
      springs.push_back(Spring{it, 0, e * 1 / 2});
    } else if (a.anchor == 0) {
      springs.push_back(Spring{it, 0, e});
    } else {
      springs.push_back(Spring{it, 1, e});
    }
  }
  // Takes the largest excess first. Each round clears one spring and the others can only lose
  // excess, so the loop ends.
  for (;;) {
    Spring *chosen = nullptr;
    for (Spring &s : springs) {
      if (s.excess <= 0 || line_along(*s.item, i) || is_edge(*s.item)) continue;
      if (!chosen || s.excess > chosen->excess) chosen = &s;
    }
    if (!chosen) break;
    const Axis &ax = chosen->item->ax[i];
    const int64_t f = chosen->leading ? ax.anchor : 2 - ax.anchor;
    const int64_t a = anchor_point(ax);
    // The reach uses the design extent, not the shrunken size, so that objects placed at the
    // former edge get the full pull.
    const int64_t reach = (ax.dext * f / 2) * c.fa[i];
    const int64_t b = chosen->leading ? a - reach : a + reach;
    const int64_t amount = std::max<int64_t>(0, closable(c, *chosen, i, a, b));
    auto side = [&](const Spring &s, int64_t &lo, int64_t &hi) {
      const Axis &sa = s.item->ax[i];
      if (s.leading) {
        lo = sa.rpos;
        hi = anchor_point(sa);
      } else {
        lo = anchor_point(sa);
        hi = rend(sa);
      }
    };
    int64_t clo, chi;
    side(*chosen, clo, chi);
    const int64_t span = f * ax.tsize / 2;
    if (amount > 0 && span > 0) {
      for (Spring &s : springs) {
        if (&s == chosen || s.excess <= 0) continue;
        int64_t lo, hi;
        side(s, lo, hi);
        const int64_t overlap = std::min(hi, chi) - std::max(lo, clo);
        if (overlap <= 0) continue;
        // The move also closed part of the springs lying beside this one, so they must not claim
        // it again. An amount of 6 with an overlap of 10 in a span of 20 takes 3 off.
        const int64_t loss = static_cast<int64_t>((static_cast<i128>(amount) * overlap + f * ax.tsize / 4) / span);
        s.excess = std::max<int64_t>(0, s.excess - loss);
      }
    }
    Move mv{a, b, -amount, chosen->leading != 0};
    apply_moves(c, i, &mv, 1);
    c.growth[i] -= amount;
    chosen->excess = 0;
  }
}

// Brings the axis to its final origin, computes the trailing space from the design extents, and
// rounds positions to whole target units.
void finish_axis(Ctx &c, int i) {
  if (c.items.empty()) {
    c.trailing[i] = 0;
    return;
  }
  int64_t lowest = std::numeric_limits<int64_t>::max();
  for (const Item &it : c.items) lowest = std::min(lowest, it.ax[i].rpos);
  if (lowest < 0)
    for (Item &it : c.items) it.ax[i].rpos -= lowest;
  int64_t trailing = std::numeric_limits<int64_t>::max();
  for (const Item &it : c.items)
    trailing = std::min(trailing, std::max<int64_t>(0, (c.available[i] - it.ax[i].dpos - it.ax[i].dext) * c.fa[i]));
  c.trailing[i] = (trailing + c.fb[i] / 2) / c.fb[i];
  int64_t m = std::numeric_limits<int64_t>::max(), n = std::numeric_limits<int64_t>::max();
  for (const Item &it : c.items) {
    m = std::min(m, it.ax[i].rpos);
    n = std::min(n, it.ax[i].dpos * c.fa[i]);
  }
  int64_t shift = 0;
  // The layout starts no later than in the design. If it starts earlier, it is moved only as far
  // as the margin requires.
  if (m > n) shift = n - m;
  else if (m < n && m < c.margin[i]) shift = std::min(n, c.margin[i]) - m;
  if (shift != 0)
    for (Item &it : c.items) it.ax[i].rpos += shift;
  const int64_t fb = c.fb[i];
  // Rounds to the nearest target unit, with halves going down: for fb = 4, 10 becomes 8 and 11
  // becomes 12.
  for (Item &it : c.items) it.ax[i].rpos = floor_div(it.ax[i].rpos + (fb - 1) / 2, fb) * fb;
  // Rounding may have moved the positioning edges, so the other two are fitted between them again.
  edge_groups(c, i);
}

}  // namespace

// Returns 0 on success and -1 for null params or when memory runs out. Results are written only
// after both axes are done, so a failure leaves the caller's structure as it was.
extern "C" int pi_snap_layout(pi_snap_params *params, int mode) {
  if (!params) return -1;
  (void)mode;
  Ctx c;
  for (int i = 0; i < 2; ++i) {
    int64_t b = params->target_units[i];
    if (b < 1 || b > kMaxUnits) b = 1;
    int64_t a = params->design_units[i];
    // An unusable design scale falls back to the target scale, which means no scaling.
    if (a < 1 || a > kMaxUnits) a = b;
    const int64_t lcm = b * (a / gcd64(a, b));
    c.l[i] = lcm * 2;
    c.a2[i] = 2 * a;
    c.b[i] = b;
    c.fa[i] = c.l[i] / (2 * a);
    c.fb[i] = c.l[i] / b;
    c.spacing[i] = static_cast<int64_t>(params->min_spacing[i]) * c.fa[i] * 2;
    c.margin[i] = static_cast<int64_t>(params->margin[i]) * c.fa[i] * 2;
    c.available[i] = static_cast<int64_t>(params->available[i]) * 2;
    c.shrink[i] = params->shrink_allowed[i] != 0;
  }
  const int count = params->items && params->item_count > 0 ? params->item_count : 0;
  try {
    c.items.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      const pi_layout_item &src = params->items[k];
      Item it;
      it.kind = src.kind;
      it.order = src.order;
      it.flags = src.flags;
      it.object = src.object;
      it.source = k;
      for (int i = 0; i < 2; ++i) {
        const pi_layout_axis &s = src.axis[i];
        Axis &a = it.ax[i];
        a.anchor = std::clamp<int>(s.anchor, 0, 2);
        a.dpos = static_cast<int64_t>(s.design_pos) * 2;
        a.dext = static_cast<int64_t>(std::max<int16_t>(s.design_extent, 0)) * 2;
        a.tsize = static_cast<int64_t>(std::max<int32_t>(s.target_size, 0)) * c.fb[i];
        // Puts the anchor, not the start, on the scaled design point. With anchor 1, dpos 8, dext
        // 8, fa 3 and tsize 32, the anchor lies at 36 and the start at 20.
        a.rpos = (a.dpos + a.anchor * a.dext / 2) * c.fa[i] - a.anchor * a.tsize / 2;
      }
      c.items.push_back(it);
    }
    // Must come before the pointers in active are taken, since it reorders the items. The source
    // index leads each result back to its place.
    std::stable_partition(c.items.begin(), c.items.end(), [](const Item &it) { return !(it.flags & PI_LI_HIDDEN); });
    for (Item &it : c.items)
      if (!(it.flags & PI_LI_HIDDEN)) c.active.push_back(&it);

    for (int i = 0; i < 2; ++i) {
      sort_by_position(c.active, i);
      separation_pass(c, i, 2);
      separation_pass(c, i, 1);
      if (c.shrink[i]) close_springs(c, i);
      finish_axis(c, i);
    }
  } catch (const std::bad_alloc &) {
    return -1;
  }

  for (int i = 0; i < 2; ++i) {
    params->growth[i] = static_cast<int16_t>(std::clamp<int64_t>(c.growth[i] / c.fb[i], -0x8000, 0x7FFF));
    params->trailing_space[i] = static_cast<int16_t>(std::clamp<int64_t>(c.trailing[i], -0x8000, 0x7FFF));
  }
  for (const Item &it : c.items) {
    pi_layout_item &dst = params->items[it.source];
    for (int i = 0; i < 2; ++i) {
      dst.axis[i].result_pos = static_cast<int32_t>(std::clamp<int64_t>(
          floor_div(it.ax[i].rpos, c.fb[i]), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      // The size is written back too, because lines and box edges may have been stretched.
      dst.axis[i].target_size = static_cast<int32_t>(std::clamp<int64_t>(
          it.ax[i].tsize / c.fb[i], 0, std::numeric_limits<int32_t>::max()));
    }
  }
  return 0;
}
