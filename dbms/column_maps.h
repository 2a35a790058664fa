// The settings ALIAS, FORMAT, COLUMN_NAMES and UNIQUE keep on a cursor.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct dbm_cursor;

namespace fw::dbms {

// ALIAS and FORMAT: texts by column position (from 0; none = unmapped) and
// by column name.
struct dbm_map {
  std::vector<std::optional<std::string>> by_position;
  std::vector<std::pair<std::string, std::string>> by_name;
  // The text for column n (from 1) named `name`, or null when unmapped.
  const std::string *find(int n, const char *name) const;
};

// UNIQUE and SUPREPS: column numbers and names ("*": every column).
struct UniqueColumns {
  std::vector<int> numbers;
  std::vector<std::string> names;
};

// COLUMN_NAMES: field names by column position.
struct NameFields {
  std::vector<std::string> names;
};

dbm_map *alias_map_of(const dbm_cursor *cursor);
dbm_map *format_map_of(const dbm_cursor *cursor);

}  // namespace fw::dbms
