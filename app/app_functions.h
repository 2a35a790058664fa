// The application functions' inner steps, for their tests.
#pragma once

#include <ctime>
#include <string>

namespace fw::app {

// Whole days between the local dates of two times (later minus earlier).
long days_between(std::time_t earlier, std::time_t later);
// cleanTempDirectory as of the time `now`.
int clean_temp_directory(const char *directory, const char *prefix, int age, std::time_t now);
// Replaces the first occurrence of `search` from the start of the text
// again and again until none is left, so a replacement may join what stands
// before it into a new occurrence ("aab", "ab" -> "b" gives "b"). Where that
// would never end (the replacement holds the search text) each occurrence
// of the text as it stands is replaced once. Growing stops at four times the
// text's length (with its NUL) plus what replacing each occurrence once adds.
// An empty search changes nothing. *changed tells whether one was found.
std::string replace_all(const std::string &text, const std::string &search, const std::string &replacement,
                        bool *changed);
// The script call the keystroke hook makes for a key, its characters
// escaped for the script's string syntax.
std::string key_intercept_call(int key);

}  // namespace fw::app
