// The application functions' inner steps, for their tests.
#pragma once

#include <ctime>
#include <string>

namespace fw::app {

// Whole days between the local dates of two times (later minus earlier).
long days_between(std::time_t earlier, std::time_t later);
// cleanTempDirectory as of the time `now`.
int clean_temp_directory(const char *directory, const char *prefix, int age, std::time_t now);
// Every occurrence of `search` replaced, the search going on after each
// replacement; an empty search changes nothing. *changed tells whether one
// was found.
std::string replace_all(const std::string &text, const std::string &search, const std::string &replacement,
                        bool *changed);
// The script call the keystroke hook makes for a key, its characters
// escaped for the script's string syntax.
std::string key_intercept_call(int key);

}  // namespace fw::app
