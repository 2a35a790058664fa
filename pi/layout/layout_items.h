// The layout's items of a form, as a layout pass collects them (used by the
// minimum size of a form whose objects resize with its window).
#pragma once

#include <map>
#include <vector>

#include "pi/layout/pi_layout.h"

namespace fw::pi::layout {
// Design geometry from the stored driver units when `later`, else from the
// cells; targets as the driver measures them when `measured`.
std::vector<pi_layout_item> collect_items(pi_form_rec *form, int later, int measured);
// For every object a first layout of the form places, the container box
// whose context took it (null for the form's own context).
std::map<void *, void *> context_owners(pi_form_rec *form);
}  // namespace fw::pi::layout
