// A running report as small as the output and the data contexts need: a
// report instance (type 3) made directly on an open format and an output,
// with the Format in force, the page setup and the Groups the test sets,
// and a height budget from which the height it consumed is read.
#pragma once

#include <string>

#include "report/engine/components.h"
#include "report/engine/handles.h"
#include "report/engine/rw_instance.h"
#include "report/output/page_setup.h"

namespace fwreport {

using FakeInstance = rw_report_instance;

// A new instance on a format and an output; its block.
rw_handle fake_instance(rw_handle format, rw_handle output, FakeInstance **block);
FakeInstance *fake_of(rw_handle instance);
// The height the instance consumed since it was made (twips).
int used_height(const FakeInstance *f);
// A report output for invocation options (the report named "r"); 0 when
// no device opens.
rw_handle test_output(const std::string &options, rw_handle existing = 0);
// A file's text (read in text mode: a Windows output's line ends read as "\n").
std::string slurp(const std::string &path);

}  // namespace fwreport
