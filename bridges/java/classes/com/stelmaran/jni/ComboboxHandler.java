package com.stelmaran.jni;

/** Events of a Combobox widget. */
public interface ComboboxHandler {
  default int comboboxEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int comboboxExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int comboboxValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int comboboxActivate(FieldInterface field, int key) { return 0; }

  default int comboboxDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
