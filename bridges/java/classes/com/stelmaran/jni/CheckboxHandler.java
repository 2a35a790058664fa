package com.stelmaran.jni;

/** Events of a Checkbox widget. */
public interface CheckboxHandler {
  default int checkboxEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int checkboxExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int checkboxValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int checkboxActivate(FieldInterface field, int key) { return 0; }

  default int checkboxDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
