// The XML export and import of screen data, and the installed functions that
// give them to scripts.
#pragma once

extern "C" {
// Export: the text forms give the document (valid until the next string
// export replaces it) or null; the file forms the status (0, or -1 file,
// -2 memory, -4 no exportable screen, or the name lookup's error).
char *sm_xml_export(void);
char *sm_n_xml_export(const char *name);
char *sm_obj_xml_export(int obj_id);
int sm_xml_export_file(const char *file);
int sm_n_xml_export_file(const char *file, const char *name);
int sm_obj_xml_export_file(const char *file, int obj_id);

// Import: the status (0, or -1 library, document or occurrence, -2 memory,
// -4 no exportable screen, -11 attributes too long, or the name lookup's
// error).
int sm_xml_import(const char *text);
int sm_n_xml_import(const char *name, const char *text);
int sm_obj_xml_import(int obj_id, const char *text);
int sm_xml_import_file(const char *file);
int sm_n_xml_import_file(const char *name, const char *file);
int sm_obj_xml_import_file(int obj_id, const char *file);

// Installs the functions above with their prototypes among the prototyped
// functions (start-up, once).
int xml_install_functions(void);
}
