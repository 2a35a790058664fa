// A running report as small as the output and the data contexts need: a
// type-3 handle holding an open format, its output, the Format in force and
// the page setup, height and indent that the report instance keeps. Its
// action execution prints areas and nothing else.
#pragma once

#include <string>

#include "report/engine/components.h"
#include "report/engine/handles.h"
#include "report/output/page_setup.h"

namespace fwreport {

struct FakeInstance {
  rw_handle format;
  rw_handle output;
  rw_component *layout;      // the Format in force
  rw_handle layout_owner;    // the instance owning it; 0 for this one
  rwd_page_setup page;       // every word -1 (not set) at first
  int remaining;             // -1 unlimited
  int indent;
  rw_component *groups;
  int used;                  // height consumed in the body
  int used_header_footer;
};

// A new instance on a format and an output; its block.
rw_handle fake_instance(rw_handle format, rw_handle output, FakeInstance **block);
FakeInstance *fake_of(rw_handle instance);
// A report output for invocation options (the report named "r"); 0 when
// no device opens.
rw_handle test_output(const std::string &options, rw_handle existing = 0);
// A file's bytes.
std::string slurp(const std::string &path);

}  // namespace fwreport
