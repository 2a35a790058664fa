// Form writer: saves an open screen as a compiled form file or library member.
#pragma once

#include "foundation/streams/streams.h"
#include "screen/objects.h"

extern "C" {
// Writes the screen into the stream in the compiled form format; 0 or -1.
// `mode` 2 also writes synchronised groups without members.
int ffile_write_screen(scr_record *screen, cfile *stream, int mode);
// "sm_save_screen(i,s)": the screen with that object id into a disk file.
// 0, or SM_PR_OBJID, SM_PR_OBJ_TYPE, SM_NOFILE or SM_FILEIO.
int sm_save_screen(int screen_id, const char *file_name);
// "sm_l_save_screen(i,i,s)": the same into a member of an open library.
int sm_l_save_screen(int screen_id, int library, const char *member);
}
