// The foundation's slots that the character display fills at start-up.
#include "display/layer_hooks.h"

#include "display/display.h"
#include "display/video.h"
#include "foundation/hooks/messages.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/setup.h"

extern "C" void disp_fill_layer_hooks(void) {
  msg_hooks.show = mline_show_message;
  msg_hooks.message_box = sm_message_box;
  msg_hooks.suppressed = msg_suppressed;
  inq_hooks.status_text = disp_status_text;
  inq_hooks.status_attrs = disp_status_attrs;
  inq_hooks.status_set_text = disp_status_set_text;
  inq_hooks.status_set_attrs = disp_status_set_attrs;
  kv_hooks.video_settings = disp_video_settings;
  // A presentation layer draws for itself: the character display's options
  // are off.
  cfg_hooks.display_options_off = [] { disp_option_mask = 0; };
}
