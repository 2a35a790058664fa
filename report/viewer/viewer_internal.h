// What the viewer's files share.
#pragma once

struct scr_record;
struct obj_box;

namespace fw::report {
// The screen is "rwview" (its name may carry the library it came from).
bool viewer_is_viewer_screen(const scr_record *screen);
// Deletes every display text and box of the screen.
void viewer_clear_page(scr_record *screen);
// A copy on `target` of the named template box of "rwviewtp", opened for the
// moment as one of the engine's own screens; null when there is none.
obj_box *viewer_template_copy(scr_record *target, const char *name);
// Closes the viewer's file and frees what its displays hold (tests).
void viewer_reset();
// Closes the viewer's file: the reader, the temporary file removed.
void viewer_close_file();
// Opens a file: false after "Unrecognized File Format !" (nothing changed).
bool viewer_open_file(const char *name);
// Opens "rwview" as a report window and applies the viewport.
int viewer_open_window();
void viewer_viewport_save();
void viewer_viewport_apply();
// Saving the open file under a name the user chose (the extension added
// when it has none, overwriting confirmed): a copy of the metafile, which
// the viewer then shows when its own file was temporary, or a PDF file.
bool viewer_save_to(const char *name);
bool viewer_save_pdf_to(const char *name);
}  // namespace fw::report
