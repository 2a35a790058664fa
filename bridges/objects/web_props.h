// Web-deployment properties (id base 9216): the design-time settings a web
// layer renders screens with as HTML forms, the HTML names under which
// fields are posted back, and the pixel layout attributes kept in step with
// a widget's character geometry. Values are keyed edits of type 66.
#pragma once

extern "C" {

enum {
  PR_WEB = 9216,
  PR_DEFAULT_LINK = 9217,
  PR_HTML_TEMPLATE = 9218,
  PR_ON_BLUR = 9219,
  PR_ON_CHANGE = 9220,
  PR_ON_CLICK = 9221,
  PR_ON_FOCUS = 9222,
  PR_ON_LOAD = 9223,
  PR_ON_MOUSE_OVER = 9224,
  PR_ON_SELECT = 9225,
  PR_ON_SUBMIT = 9226,
  PR_ON_UNLOAD = 9227,
  PR_PREFIX_MARKUP = 9228,
  PR_ATTRIBUTES = 9229,
  PR_SUFFIX_MARKUP = 9230,
  PR_HEAD_MARKUP = 9231,
  PR_BODY_ATTRIBUTES = 9232,
  PR_FORM_ATTRIBUTES = 9233,
  PR_IMAGE_MAP = 9234,
  PR_SECURE_POST = 9235,
  PR_JAVASCRIPT = 9236,
  PR_LINK_ATTRIBUTES = 9237,
  PR_AUTO_EXPAND = 9238,
  PR_TARGET = 9239,
  PR_DISPLAY_WINDOW = 9240,
  PR_EXPORT_TO_HTML = 9241,
  PR_TARGET_DEFAULT = 9242,
  PR_ON_MOUSE_OUT = 9243,
  PR_SCROLL_BUTTONS = 9244,
  PR_INS_DEL_BUTTONS = 9245,
  PR_JAVA_CLASS = 9246,
  PR_CODEBASE = 9247,
  PR_VBSCRIPT = 9248,
  PR_HTML_NAME = 9249,
  PR_WEBID = 9250,
  PR_SUBMIT = 9251,
  PR_STYLESHEET_SOURCE = 9252,
  PR_STYLESHEET_TYPE = 9253,
  PR_STYLESHEET_DATA = 9254,
  PR_STYLESHEET_LINK = 9255,
  PR_RADIO_BUTTONS = 9256,
  PR_PREVIOUS_FORM = 9257,
  PR_ITEM_LINK = 9258,
  PR_HTML_MAX_LOOP = 9259,
  PR_HTML_MAX_NEST = 9260,
  PR_FRAME_NOFRAMES = 9261,
  PR_FRAME_NOBORDER = 9262,
  PR_FRAME_ROW_HEIGHT = 9263,
  PR_FRAME_COL_WIDTH = 9264,
  PR_FRAME_SCROLLING = 9265,
  PR_FRAME_NORESIZE = 9266,
  PR_FRAME_MARGIN_HEIGHT = 9267,
  PR_FRAME_MARGIN_WIDTH = 9268,
  PR_FRAME_SPACING = 9269
};

// Registers the module with the property registry (start-up, once).
int web_register_props(void);
// Chains web_prop_hook into the property layer (start-up, after the
// registration).
int web_hook_prop_callback(void);
// The property layer's requests: 25 the most values a property may hold, 30
// a geometry property of a widget was set, 31 the values in use; others go to
// the hook found before.
int web_prop_hook(int code, int arg, void *request);

}  // extern "C"
