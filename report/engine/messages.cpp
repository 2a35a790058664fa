// The report writer's message table.
#include <cstdio>

#include "report/engine/errors.h"

namespace {

// Turns a message number into displayable text. A fixed table of number and text pairs is scanned
// from the top; its closing row both stops the scan and supplies the text for numbers the table
// lacks, so a lookup always ends with a row to show. The chosen text is then formatted, behind a
// short prefix, into one buffer shared by successive calls.
struct Row {
  int number;
  const char *text;
};

// Ends with the row 999, whose text also stands for any number not here.
const Row kMessages[] = {
    {1, "Insufficient memory available."},
    {3, "No output file, SPOOL device capability, or output PROCEDURE given."},
    {4, "Cannot open binary file for input."},
    {5, "Cannot create file for output."},
    {6, "Output file exists -- use OVERWRITE or APPEND option."},
    {7, "Output canceled."},
    {8, "The binary report file is corrupt."},
    {9, "Colon expansion error."},
    {10, "Numeric value expected."},
    {11, "DBi not installed."},
    {12, "Named report not found."},
    {13, "Unrecognized argument."},
    {14, "Error writing file."},
    {17, "Capability too long."},
    {22, "Page header or footer cannot fit on page."},
    {31, "Input file is wrong version."},
    {37, "Function not installed."},
    {38, "Output file exists, overwrite?"},
    {41, "Cannot open device SPOOL capability."},
    {43, "Abnormal termination."},
    {44, "Device file is wrong version."},
    {46, "Area not found in report-format screen."},
    {47, "Break field not found."},
    {49, "Parameter destination field not found."},
    {58, "No rows match DETAIL query or destination variables undefined."},
    {62, "Truncating lines in report."},
    {72, "Bad query."},
    {73, "Bad cursor."},
    {74, "Bad bundle."},
    {75, "Transaction Manager error."},
    {76, "Value must be a non-negative integer."},
    {77, "Unexpected value returned by CALL."},
    {78, "An output file must be specified when using the metafile driver."},
    {79, "When VIEW keyword is specified, you must use the metafile driver."},
    {80, "Error occurred in function call."},
    {81, "Error occurred in report parameter evaluation."},
    {82, "Remote arg specified when not in 3-tier version."},
    {83, "An output file must be specified when using the HTML driver."},
    {84, "Report with inclusions is more than 255 lines long."},
    {85, "Could not open printer."},
    {86, "No default printer\nUse Control Panel to select one"},
    {87, "Error resolving font."},
    {88, "Error loading font."},
    {89, "Unexpected libharu library error in PDF driver."},
    {90, "Unable to load PDF shared library ZorPDF32.dll ."},
    {91, "An output file must be specified when using the XML driver."},
    {92, "Parent report does not have XML Tag."},
    {999, "Internal error!"},
};

}  // namespace

extern "C" const char *rw_message_text(int number) {
  // The scan has no bounds check: row 999 alone stops it, so that row must stay last and new rows
  // go above it. Number 2, for instance, matches nothing and ends at 999, giving "Message:
  // Internal error!".
  const Row *row = kMessages;
  while (row->number != number && row->number != 999) ++row;
  // Static, so the returned pointer outlives the call; the next call overwrites it, so a caller
  // that needs two texts at once must copy the first. It is not for freeing.
  static char buffer[160];
  // The prefix takes 9 of the 159 usable characters; a row text beyond 150 is cut.
  std::snprintf(buffer, sizeof buffer, "Message: %s", row->text);
  return buffer;
}
