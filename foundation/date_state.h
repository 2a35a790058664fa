// State shared by the date modules (not part of the interface).
#pragma once

#include "foundation/datetime.h"

namespace fw::date {

struct State {
  date_work work{};            // the work record
  bool initialised = false;    // work record unset once
  const char *cursor = nullptr;  // rt_format_next's position
};

void unset(date_work *w);

}  // namespace fw::date
