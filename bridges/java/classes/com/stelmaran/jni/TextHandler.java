package com.stelmaran.jni;

/** Events of a Text widget. */
public interface TextHandler {
  default int textEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int textExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int textValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int textActivate(FieldInterface field, int key) { return 0; }

  default int textDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
