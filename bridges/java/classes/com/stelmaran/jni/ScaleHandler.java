package com.stelmaran.jni;

/** Events of a Scale widget. */
public interface ScaleHandler {
  default int scaleEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int scaleExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int scaleValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int scaleActivate(FieldInterface field, int key) { return 0; }

  default int scaleDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
