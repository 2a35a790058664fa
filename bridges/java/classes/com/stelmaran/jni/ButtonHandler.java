package com.stelmaran.jni;

/** Events of a Button widget. */
public interface ButtonHandler {
  default int buttonEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int buttonExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int buttonValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int buttonActivate(FieldInterface field, int key) { return 0; }

  default int buttonDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
