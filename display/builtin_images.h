// Screens compiled into the engine (their text sources are in
// display/images/, compiled and embedded by the build).
#pragma once

extern "C" {
// The zoom window: title "Zoom Window", the push button "clbutton".
extern const unsigned char disp_zoomform_image[];
extern const unsigned int disp_zoomform_image_size;
// One cell showing "*" (the window size mode's markers).
extern const unsigned char disp_marker_image[];
extern const unsigned int disp_marker_image_size;
}
