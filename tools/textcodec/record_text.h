// Text form of record-container files (compiled screens and menus) and of
// plain binary files.
//
// A converted file is line oriented: a name line ("S: name", "R: name",
// "FILE: name" or "HEX: name"), a file line with the header values, then one
// "record" line per record with its items on indented lines, and "end". Each
// record type with a known layout is written field by field; any record that
// the layout does not reproduce byte for byte is written as hex lines
// instead, so converting stored -> text -> stored always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::textcodec {

using bytes = std::vector<uint8_t>;

// Which record layouts to use.
enum class family { form, menu };

// Stored bytes to text; `name` goes on the name line after the key chosen
// from the file type. False (with `error`) when the bytes are not a record
// file of the family.
bool form_to_text(const bytes &in, const std::string &name, family fam, std::string &out,
                  std::string &error);
// Text to stored bytes; `name` receives the name of the name line.
bool text_to_form(std::string_view text, bytes &out, std::string &name, std::string &error);

// Warnings about a screen's text that converts but is likely not what its
// author meant: a box of several rows whose flags give it no kind, which the
// reader takes for a horizontal line. One text per case, with its line.
std::vector<std::string> box_kind_warnings(std::string_view text);

// Any bytes as a hex dump with a "HEX:" name line, and back.
std::string bin_to_hex(const bytes &in, const std::string &name);
bool hex_to_bin(std::string_view text, bytes &out, std::string &name, std::string &error);

// Quoted text with escapes: printable ASCII as is, `"` and `\` escaped, any
// other byte as \xHH.
std::string quote(const uint8_t *p, size_t n);

// The name of a name line: text after the key and blanks, with a trailing
// comment ('#', "//" or "/*" after a blank) and trailing blanks removed. False
// when the line does not start with the key (compared without case).
bool parse_name_line(std::string_view line, std::string_view key, std::string &name);

// Whole files through the engine's streams; false with `error` on failure.
// Writing goes to a new file beside the target that replaces it only when
// everything was written.
bool read_file(const std::string &path, bytes &out, std::string &error);
bool write_file(const std::string &path, const bytes &data, std::string &error);
bool read_text(const std::string &path, std::string &out, std::string &error);
bool write_text(const std::string &path, const std::string &text, std::string &error);

// The file name without its directory.
std::string base_name(const std::string &path);

}  // namespace fw::textcodec
