// Helpers shared by the widget collection's files.
#pragma once

struct scr_record;

namespace fw::report {
// Whether an object has a presentation attribute.
bool has_pi(void *object, int attribute);
// A presentation attribute read as a number; 0 when absent.
double pi_number(void *object, int attribute);
// The application runs as a web application (in_web).
bool in_web();
// A widget printed as a picture: it names an active pixmap, and the
// application is on the web, the screen has presentation geometry or the
// format wants images as separate files.
bool is_picture_widget(scr_record *screen, void *object);
// Layout mode 1 on a presentation screen: distinct presentation rows land
// on distinct whole lines.
void snap_rows(scr_record *screen);
}  // namespace fw::report
