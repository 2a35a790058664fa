// Slots through which the screen objects reach the component systems of the
// object API (COM, Java), which sit above them. The bridges fill them at
// start-up; empty, the objects behave as if no component system existed.
#pragma once

struct fld_record;

extern "C" {

struct scr_component_hooks {
  // Destroys an object the object model does not free itself (COM and Java
  // objects); 0, or the object API's error (-10 when no system owns it).
  int (*destroy)(void *object);
  // The application property current_component_system: the number in force,
  // and setting it (0, or -11 when no system of that number is registered).
  int (*current_system)(void);
  int (*set_current_system)(int number);
  // A field of an ActiveX widget was read from a screen file: its stored
  // properties' names become known.
  void (*activex_field)(fld_record *field);
  // Frees an object listing (kind 12) still open when the id reset forgets
  // its id; empty, only the id's record is freed.
  void (*free_listing)(void *listing);
};
extern scr_component_hooks scr_components;

// The mail messages (kind 5) the core reaches without knowing them: a
// message by name (searched after every other object) and freeing one.
// Empty until mail starts.
struct scr_mail_hooks {
  void *(*find)(const char *name);
  int (*free)(void *message);
};
extern scr_mail_hooks scr_mail;

}  // extern "C"
