package com.stelmaran.jni;

/** Events of a DynamicLabel widget. */
public interface DynamicLabelHandler {
  default int labelEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int labelExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int labelValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int labelActivate(FieldInterface field, int key) { return 0; }

  default int labelDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
