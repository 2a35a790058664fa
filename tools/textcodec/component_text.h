// Text form of report data in screen edits: the component stream that a
// report screen keeps in its type-61 edits, one line per stream record, and
// the report binding record (edit 61) of a field or display text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/textcodec/record_text.h"
#include "tools/textcodec/text_lines.h"

namespace fw::textcodec {

// Cutting a stream into edits: at most this many stream bytes an edit.
constexpr int kStreamChunk = 252;
constexpr int kStreamEdit = 61;

// The lines of a run of type-61 edit records (the packed records, without
// the area's zero byte), or false when the run is not a stream cut in the
// usual way that its lines give back byte for byte.
bool stream_edits_to_lines(const uint8_t *run, size_t size, std::vector<std::string> &lines);
// Stream lines back to packed type-61 edit records; false with `error` and
// the number of the line at fault.
bool lines_to_stream_edits(const std::vector<const text_line *> &lines, bytes &out,
                           std::string &error, int &line_number);

// A binding record's data (after its two-byte head) as a "binding" line, or
// false when it does not have the usual shape.
bool binding_to_line(const uint8_t *data, size_t size, std::string &line);
// A "binding" line back to the data of the edit.
bool line_to_binding(const text_line &line, bytes &data, std::string &error);

}  // namespace fw::textcodec
