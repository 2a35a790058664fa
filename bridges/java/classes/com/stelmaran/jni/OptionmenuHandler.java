package com.stelmaran.jni;

/** Events of a Optionmenu widget. */
public interface OptionmenuHandler {
  default int optionmenuEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int optionmenuExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int optionmenuValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int optionmenuActivate(FieldInterface field, int key) { return 0; }

  default int optionmenuDoubleClick(FieldInterface field, int occurrence) { return 0; }
}
