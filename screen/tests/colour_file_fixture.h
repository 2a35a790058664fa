// Colour files built in memory for the object-model tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fwtest {

using Bytes = std::vector<uint8_t>;

// A colour file built in the test: records of the binary record container.
struct ColourFile {
  Bytes b{'Q', 'V', 0, 12, 0, 0, 0x07, 0x54, 15, 0, 0, 0};
  void record(uint8_t type, uint16_t count, const Bytes &body) {
    uint16_t len = static_cast<uint16_t>(body.size() + 6);
    b.insert(b.end(), {type, 0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len),
                       static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
    b.insert(b.end(), body.begin(), body.end());
  }
  void end() { b.insert(b.end(), {0xFF, 0, 0, 6, 0, 0}); }
};

inline void name_entry(Bytes &body, uint16_t value, const std::string &name, const std::string &alias = "") {
  Bytes text(name.begin(), name.end());
  text.push_back(0);
  if (!alias.empty()) {
    text.insert(text.end(), alias.begin(), alias.end());
    text.push_back(0);
  }
  body.push_back(static_cast<uint8_t>(text.size() + 3));
  body.push_back(static_cast<uint8_t>(value >> 8));
  body.push_back(static_cast<uint8_t>(value));
  body.insert(body.end(), text.begin(), text.end());
}

inline void class_entry(Bytes &body, uint8_t number, uint8_t kind, uint16_t value, const std::string &name) {
  body.push_back(static_cast<uint8_t>(name.empty() ? 5 : name.size() + 6));
  body.insert(body.end(), {number, kind, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  if (!name.empty()) {
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
  }
}

inline ColourFile sample_file() {
  ColourFile f;
  Bytes names;
  int count = 0;
  name_entry(names, 1, "blue"), ++count;
  name_entry(names, 0, "dark", "blue"), ++count;
  // chain0 -> chain1 -> ... -> chain10 (10 alias steps) -> "blue"? no: chain10 ends it.
  for (int i = 0; i < 11; ++i)
    name_entry(names, static_cast<uint16_t>(i == 10 ? 4 : 0), "chain" + std::to_string(i),
               i == 10 ? "" : "chain" + std::to_string(i + 1)),
        ++count;
  name_entry(names, 0, "long", "chain0"), ++count;  // 11 alias steps
  name_entry(names, 0x4000, "clear"), ++count;
  f.record(10, static_cast<uint16_t>(count), names);
  Bytes classes;
  class_entry(classes, 1, 0, 7, "");      // screen background: a value
  class_entry(classes, 3, 0, 0, "dark");  // data fields: a named colour
  f.record(11, 2, classes);
  Bytes styles{0, 10, 9, 'D', 'o', 'u', 'b', 'l', 'e', 0};
  f.record(12, 1, styles);
  Bytes fonts{8, 'w', 'i', 'n', 'd', 'o', 'w', 's', 0, 0,  // name, no sizes
              6, 'A', 'r', 'i', 'a', 'l', 0, 0, 10, 0,      // default font, no second text, 10 pt
              0, 1,                                          // one font
              0, 0, 10, 14, 0, 6, 'A', 'r', 'i', 'a', 'l', 0, 4, 'a', 'r', 'l', 0, 255};
  f.record(13, 0, fonts);
  f.end();
  return f;
}

}  // namespace fwtest
