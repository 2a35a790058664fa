package com.stelmaran.jni;

/** Events of a ActiveX widget. */
public interface ActiveXHandler {
  default int activexEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int activexExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int activexValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int activexActivate(FieldInterface field, int key) { return 0; }

  default int activexDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
