// vorl2bin: compiles script modules, and writes compiled modules back as
// source text.
//
//   vorl2bin -bfp -evorl TEXT    compiles TEXT into the module file beside it
//                                (TEXT's name with the extension "vorl")
//   vorl2bin -afp -easc STORED   writes the source text of the compiled
//                                module STORED beside it (extension "asc");
//                                the text compiles back to the same bytes
//
// The extension after -e may be another. Status 0 when done, 1 when a file
// cannot be read, compiled or written, 2 for a wrong use.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/streams/streams.h"
#include "script/vorl_compile.h"
#include "script/vorl_module_file.h"
#include "script/vorl_source.h"
#include "tools/common/tool_messages.h"
#include "tools/common/tool_usage.h"
#include "tools/textcodec/record_text.h"

namespace {

constexpr const char *kUsage =
    "usage: vorl2bin -bfp -evorl TEXT   compiles the script source TEXT into the module file\n"
    "                                   beside it (TEXT's name with the extension after -e)\n"
    "       vorl2bin -afp -easc STORED  writes the source text of the compiled module STORED\n"
    "                                   beside it (its name with the extension after -e); the\n"
    "                                   text compiles back to the same bytes\n"
    "Status 0 when done, 1 when a file cannot be read, compiled or written, 2 for a wrong use.\n";

int failed(const std::string &what) {
  std::fprintf(stderr, "vorl2bin: %s\n", what.c_str());
  return 1;
}

// `path` with its extension replaced.
bool beside(const std::string &path, const std::string &ext, std::string &out) {
  char buf[FN_MAX + 1];
  if (!rt_make_file_name_into(buf, path.c_str(), nullptr, ext.c_str(), FN_REMOVE_EXT | FN_ADD_EXT)) return false;
  out = buf;
  return true;
}

// A compiled module's bytes; false with the reason.
bool module_bytes(const vorl_proc *m, fw::textcodec::bytes &out, std::string &error) {
  cfile *s = cf_open_memory();
  if (!s) {
    error = "out of memory";
    return false;
  }
  bool ok = vorl_module_write(s, m) == 0;
  if (ok) {
    long n = cf_size(s);
    out.resize(size_t(n));
    ok = cf_seek(s, 0, SEEK_SET) == 0 && cf_read(s, out.data(), static_cast<int>(n)) == n;
  }
  cf_close(s, 0);
  if (!ok) error = "the module does not fit a module file (a line number or a text is too long)";
  return ok;
}

// Compiles text; false with the error in words.
bool compile(const std::string &text, vorl_proc **m, std::string &error) {
  int line = 0;
  char shown[VORL_ERROR_TEXT];
  int rc = vorl_compile_text(m, &line, text.data(), static_cast<long>(text.size()), shown);
  if (rc == 0) return true;
  const char *words = sm_msgfind(rc);
  error = "line " + std::to_string(line) + ": " + (words && *words ? words : "error " + std::to_string(rc)) +
          ": " + shown;
  return false;
}

int to_binary(const std::string &text_path, const std::string &ext) {
  std::string text, error, target;
  if (!fw::textcodec::read_text(text_path, text, error)) return failed(error);
  if (!beside(text_path, ext, target)) return failed(text_path + ": the name is too long");
  vorl_proc *m = nullptr;
  if (!compile(text, &m, error)) return failed(text_path + ": " + error);
  fw::textcodec::bytes out;
  bool ok = module_bytes(m, out, error);
  vorl_proc_free_chain(m);
  if (!ok) return failed(text_path + ": " + error);
  if (!fw::textcodec::write_file(target, out, error)) return failed(error);
  return 0;
}

int to_text(const std::string &stored, const std::string &ext) {
  fw::textcodec::bytes in;
  std::string error, target, text;
  if (!fw::textcodec::read_file(stored, in, error)) return failed(error);
  if (!beside(stored, ext, target)) return failed(stored + ": the name is too long");
  cfile *s = cf_open_memory_data(in.data(), static_cast<int>(in.size()));
  vorl_proc *m = nullptr;
  int kind = 0;
  int rc = s ? vorl_module_read(s, &m, &kind) : SM_MALLOC;
  if (s) cf_close(s, 0);
  if (rc) return failed(stored + ": not a compiled script module, or a damaged one");
  bool ok = fw::script::module_source(m, text, error);
  vorl_proc_free_chain(m);
  if (!ok) return failed(stored + ": " + error);
  // The text must give the same module back, byte for byte.
  vorl_proc *again = nullptr;
  fw::textcodec::bytes back;
  ok = compile(text, &again, error) && module_bytes(again, back, error);
  vorl_proc_free_chain(again);
  if (!ok || back != in)
    return failed(stored + ": its source text would not compile back to the same module");
  if (!fw::textcodec::write_text(target, text, error)) return failed(error);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  if (argc != 4) return fw::tools::wrong_use(kUsage);
  const std::string mode = argv[1];
  const std::string e = argv[2];
  if (e.size() < 3 || e.compare(0, 2, "-e") != 0) return fw::tools::wrong_use(kUsage);
  const std::string ext = e.substr(2);
  fw::tools::load_messages();
  if (mode == "-bfp" || mode == "-bf") return to_binary(argv[3], ext);
  if (mode == "-afp" || mode == "-af") return to_text(argv[3], ext);
  return fw::tools::wrong_use(kUsage);
}
