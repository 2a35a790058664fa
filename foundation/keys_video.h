// Key and video files.
#pragma once
extern "C" {
int sm_n_vinit(const char *name);    // 0, -1 missing or malformed, -6 no memory
int sm_n_keyinit(const char *name);  // 0 or -1
int rt_gui_video_defaults(void);
int key_table_loaded(void);
int video_loaded(void);
}
