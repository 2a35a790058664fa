// Setting the time of a file or directory as the application's cleaning
// reads it: the creation time on Windows, the last write elsewhere.
#pragma once

#include <ctime>
#include <string>

namespace fwapp {
// 0, or -1 when the time could not be set.
int set_file_time(const std::string &path, std::time_t t);
}  // namespace fwapp
