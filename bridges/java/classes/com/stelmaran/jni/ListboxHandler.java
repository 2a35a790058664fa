package com.stelmaran.jni;

/** Events of a Listbox widget. */
public interface ListboxHandler {
  default int listboxEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int listboxExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int listboxValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int listboxActivate(FieldInterface field, int key) { return 0; }

  default int listboxDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
