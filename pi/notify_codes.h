// Presentation interface: notification codes the core sends through
// pi_notify_hook (code, argument, data).
#pragma once

enum {
  PI_N_FRAME_PROP = 521,
  PI_N_SCREEN_COLORS = 772,
  PI_N_FIELD_ATTR = 1800,   // (occurrence or 0, {element, attribute, override flag})
  PI_N_FIELD_STATE = 1801,  // (0, element)
  PI_N_PROP_CHANGED = 3081, // (what changed, {kind, object})
  PI_N_FIELD_ADDED = 3328,
  PI_N_FIELD_REMOVED = 3329,
  PI_N_FIELD_UPDATE10 = 3336,
  PI_N_FIELD_HIDDEN = 3338,
  PI_N_LABEL_NEW = 3584,
  PI_N_LABEL_FREE = 3585,
  PI_N_LABEL_TEXT = 3586,
  PI_N_LABEL_RESIZE = 3587,
  PI_N_LABEL_REFRESH = 3588,
  PI_N_LABEL_MOVE = 3589,
  PI_N_BOX_NEW = 3840,
  PI_N_BOX_FREE = 3841,
  PI_N_BOX_UPDATE = 3842,
  PI_N_BOX_MOVE = 3843,
  PI_N_BOX_RESIZE = 3844,
  PI_N_BOX_RESTYLE = 3845,
  PI_N_BOX_HIDDEN = 3849,
  PI_N_DRV_FONT_SPEC = 4609,
  PI_N_TABDECK = 5376
};
