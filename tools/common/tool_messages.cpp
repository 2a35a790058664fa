// The words the tools print.
#include "tools/common/tool_messages.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "foundation/library/library.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"

namespace fw::tools {

namespace {

// The library's error words, kept equal to system/messages.txt (a test
// compares them), so a tool run without the message file still prints words.
const carried_message kCarried[] = {
    {SM_LIB_NO_ERR, "No library error"},
    {SM_LIB_REC_ERR, "Library error"},
    {SM_LIB_FATAL_ERR, "The library cannot be used"},
    {SM_LIB_LERR_FILE, "The file cannot be opened, read or written"},
    {SM_LIB_LERR_NOTLIB, "The file is not a library"},
    {SM_LIB_LERR_BADVERS, "The library's format version is not known to this program"},
    {SM_LIB_LERR_FORMAT, "The library is damaged"},
    {SM_LIB_LERR_BADCM, "The version-control tool is not available or failed"},
    {SM_LIB_LERR_LOCK, "Another user holds a lock on the library"},
    {SM_LIB_LERR_RESERVED, "The member is reserved by another user"},
    {SM_LIB_LERR_READONLY, "The library is read-only"},
    {SM_LIB_LERR_NOENTRY, "No member of that name"},
    {SM_LIB_LERR_BUSY, "The member is open"},
    {SM_LIB_LERR_ROVERS, "The library is of an older version and can only be read"},
    {SM_LIB_LERR_DEFAULT, "Unknown library error"},
    {SM_LIB_LERR_NEW, "The member is new and has content"},
    {SM_LIB_LERR_CANCEL, "The version-control tool cancelled the operation"},
    // The script compiler's and module loader's (vorl2bin, fwvorl).
    {32850, "File not found"},
    {32866, "ELSE without IF"},
    {32867, "Number expected"},
    {32868, "Unexpected end of text"},
    {32870, "Missing arguments"},
    {32872, "Too many arguments"},
    {32874, "Error reading file"},
    {32875, "FOR without NEXT"},
    {32877, "Unbalanced braces"},
    {32890, "Missing parentheses"},
    {32891, "Comment end without its start"},
    {32893, "Equals sign expected"},
    {32899, "Unknown word"},
    {33034, "Unclosed comment"},
};

// Maps a LIB_ERR_ code to the number of its message. A code without a case, LIB_ERR_MEMORY among
// them, gets the default text, and library_error_words then replaces that text for the memory
// error.
int detail_message(int code) {
  switch (code) {
    case LIB_ERR_NONE: return SM_LIB_NO_ERR;
    case LIB_ERR_FILE: return SM_LIB_LERR_FILE;
    case LIB_ERR_NOTLIB: return SM_LIB_LERR_NOTLIB;
    case LIB_ERR_BADVERS: return SM_LIB_LERR_BADVERS;
    case LIB_ERR_FORMAT: return SM_LIB_LERR_FORMAT;
    case LIB_ERR_LOCK: return SM_LIB_LERR_LOCK;
    case LIB_ERR_RESERVED: return SM_LIB_LERR_RESERVED;
    case LIB_ERR_READONLY: return SM_LIB_LERR_READONLY;
    case LIB_ERR_NOENTRY: return SM_LIB_LERR_NOENTRY;
    case LIB_ERR_BUSY: return SM_LIB_LERR_BUSY;
    case LIB_ERR_ROVERS: return SM_LIB_LERR_ROVERS;
    case LIB_ERR_BADCM: return SM_LIB_LERR_BADCM;
    case LIB_ERR_NEW: return SM_LIB_LERR_NEW;
    case LIB_ERR_CANCEL: return SM_LIB_LERR_CANCEL;
    default: return SM_LIB_LERR_DEFAULT;
  }
}

// A text as it reads in the middle of a line: first letter in lower case.
std::string in_line(const char *text) {
  std::string s = text ? text : "";
  // The second letter decides: "The file" becomes "the file", while a text that starts with two
  // capitals, such as "ELSE without IF", keeps its case. A text of one letter is left as it is.
  if (s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && !(s[1] >= 'A' && s[1] <= 'Z')) s[0] = char(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

const carried_message *carried_messages(int *count) {
  // The count is optional, so a null pointer is accepted. The table is static and is not to be
  // freed by the caller.
  if (count) *count = static_cast<int>(std::size(kCarried));
  return kCarried;
}

void load_messages(const char *program) {
  // A message file that cannot be read leaves the carried texts alone.
  const char *named = sm_getenv("SMMSGS");
  // An SMMSGS that is set but empty counts as not set. The file beside the program is tried only
  // when SMMSGS names nothing and a program path was given; the other cases go to sm_d_msg_read.
  if ((!named || !*named) && program && *program) {
    std::string p = program;
    const size_t cut = p.find_last_of("/\\");
    // "build/bin/tool" gives "build/bin" and so "build/bin/../share/msgs.bin"; a bare "tool" has
    // no separator and gives ".", the current folder.
    const std::string dir = cut == std::string::npos ? "." : p.substr(0, cut);
    const std::string beside = dir + "/../share/msgs.bin";
    if (sm_file_exists(beside.c_str())) sm_n_msg_read("SM", 8, 1, beside.c_str());
  } else {
    sm_d_msg_read("SM", 8, 1);
  }
  // This has to come after the read: only numbers that still have no text, or an empty one, are
  // filled, so the words of a message file win over the carried ones.
  for (const carried_message &m : kCarried) {
    const char *t = sm_msgfind(m.number);
    if (!t || !*t) sm_msg_set(m.number, m.text);
  }
}

std::string library_error_words(const lib_error_info &error) {
  std::string text = in_line(sm_msgfind(detail_message(error.code)));
  // Replaces the default text found above with the system's own words for ENOMEM, so it must stay
  // after that lookup.
  if (error.code == LIB_ERR_MEMORY) text = in_line(std::strerror(ENOMEM));
  // err_no is read by the kind of error: for a file error it is a system error number and is added
  // in words, while for a bad version it is added as a plain number, so 9 would end the text with
  // " (9)". Zero adds nothing in either case.
  if (error.code == LIB_ERR_FILE && error.err_no) text += ": " + system_reason(error.err_no);
  if (error.code == LIB_ERR_BADVERS && error.err_no) text += " (" + std::to_string(error.err_no) + ")";
  return text;
}

std::string system_reason(int err_no) { return std::strerror(err_no); }

}  // namespace fw::tools
