// MIME pieces of the SMTP message objects: transfer encodings, header
// words and address lists.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cdo_smtp::mime {

// The six transfer encodings, by their lower-case names; false for others.
bool known_encoding(const std::string &name);
// Encodes `data` for the body of a part; false with `why` set when the
// encoding cannot carry it (7bit with 8-bit bytes, long lines, NULs...).
// `file_name` goes into uuencode's begin line.
bool encode_body(const std::string &encoding, const std::string &data, const std::string &file_name,
                 std::string *out, std::string *why);
std::string base64(const std::string &data);
std::string quoted_printable(const std::string &data, bool text);
std::string uuencode(const std::string &data, const std::string &file_name);
// A header value as encoded words when it is not plain ASCII (or has a word
// too long for a line), else folded before blanks to lines of at most 78
// characters where the words allow; `lead` characters ("Subject: ") come
// before it on the first line.
std::string header_text(const std::string &value, size_t lead = 0);
// The charset of a text: us-ascii, utf-8 when it is valid UTF-8, else
// iso-8859-1.
std::string text_charset(const std::string &text);
// Line ends as CR LF (a lone CR or LF becomes CR LF).
std::string crlf_lines(const std::string &text);
// The items of an address list, split at commas outside quotes, angle
// brackets and comments, trimmed, empty ones left out.
std::vector<std::string> address_items(const std::string &list);
// An address list as a header line "Name: a, b" folded between items, with
// display names that are not plain ASCII as encoded words.
std::string address_header(const std::string &name, const std::string &list);
// The addresses (addr-spec) of an address list ("Ann <a@b>, c@d (Cy)");
// false with `why` set for one that cannot be an address.
bool address_specs(const std::string &list, std::vector<std::string> *out, std::string *why);
// A media type for a file name by its extension.
std::string media_type_for(const std::string &file_name);
// A Content-Disposition or Content-Type parameter value, quoted, or in the
// extended form for non-ASCII names.
std::string parameter(const std::string &name, const std::string &value);

}  // namespace cdo_smtp::mime
