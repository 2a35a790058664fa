// Export and import of the transaction manager's working state: widget
// values, before images, fetched ranges, captured key values and, for a
// whole screen, its transactions and their modes, as a byte stream.
#pragma once

#include <string>

struct fld_record;

extern "C" {

// The stream goes through a caller's writer or reader (handle, bytes, count);
// the reader answers the number of bytes read.
typedef int (*tm_writer_fn)(void *handle, const char *bytes, int count);
typedef int (*tm_reader_fn)(void *handle, char *buffer, int count);

int sm_tm_export_data(void *handle, tm_writer_fn writer, int all);
int sm_tm_import_data(void *handle, tm_reader_fn reader, int unused);
int tm_export_tv(void *handle, tm_writer_fn writer, int all, const char *tv_name);
int tm_import_tv(void *handle, tm_reader_fn reader, const char *tv_name);
int tm_export_sv(void *handle, tm_writer_fn writer, int all, const char *sv_name);
int tm_import_sv(void *handle, tm_reader_fn reader, const char *sv_name);
int sm_tm_export_screen_data(void *handle, tm_writer_fn writer, int all);
int sm_tm_import_screen_data(void *handle, tm_reader_fn reader, int unused);

// The same through the file "export.dat" of the current directory.
int sm_tm_export_data_fp(void);
int sm_tm_export_sv_data_fp(const char *sv_name);
int sm_tm_export_tv_data_fp(const char *tv_name);
int sm_tm_export_screen_data_fp(void);
int sm_tm_import_data_fp(void);
int sm_tm_import_screen_data_fp(void);
int sm_tm_import_sv_data_fp(const char *sv_name);
int sm_tm_import_tv_data_fp(const char *tv_name);

// 1 when the widget was marked by an export of a web application.
int sm_tm_ap_exported(int field);

// Registers the transaction manager's functions for scripts.
int tm_install_functions(void);

}  // extern "C"

namespace fw::tm::xport {
// The integer form of the stream ("00", "0a", "1ff", "81").
std::string encode_int(long value);
}
