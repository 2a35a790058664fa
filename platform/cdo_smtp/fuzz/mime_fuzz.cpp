// Fuzz target: the message texts the SMTP objects build from field values:
// address lists read into addresses and headers, header values as encoded
// words, and bodies in each transfer encoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdo_smtp/cdo_mime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> specs;
  std::string why;
  cdo_smtp::mime::address_specs(text, &specs, &why);
  cdo_smtp::mime::address_items(text);
  cdo_smtp::mime::address_header("To", text);
  // A folded header keeps every line within what RFC 5322 allows.
  const std::string header = cdo_smtp::mime::header_text(text, 9);
  size_t line = 0;
  for (char c : header) {
    line = c == '\n' ? 0 : line + 1;
    if (line + 9 > 998) __builtin_trap();
  }
  cdo_smtp::mime::text_charset(text);
  cdo_smtp::mime::crlf_lines(text);
  std::string body;
  for (const char *encoding : {"7bit", "8bit", "base64", "quoted-printable", "uuencode", "binary"})
    cdo_smtp::mime::encode_body(encoding, text, "file.txt", &body, &why);
  cdo_smtp::mime::media_type_for(text);
  cdo_smtp::mime::parameter("name", text);
  return 0;
}
