package com.stelmaran.jni;

/** Events of a Radiobutton widget. */
public interface RadiobuttonHandler {
  default int radiobuttonEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int radiobuttonExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int radiobuttonValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int radiobuttonActivate(FieldInterface field, int key) { return 0; }

  default int radiobuttonDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
