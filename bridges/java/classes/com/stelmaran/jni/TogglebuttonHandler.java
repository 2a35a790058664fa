package com.stelmaran.jni;

/** Events of a Togglebutton widget. */
public interface TogglebuttonHandler {
  default int togglebuttonEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int togglebuttonExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int togglebuttonValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int togglebuttonActivate(FieldInterface field, int key) { return 0; }

  default int togglebuttonDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
