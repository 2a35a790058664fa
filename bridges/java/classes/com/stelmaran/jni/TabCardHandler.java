package com.stelmaran.jni;

/** Events of a tab card: as a field (cardTabEntry, cardTabExit, cardValidate ...) and as a card. */
public interface TabCardHandler {
  default int cardTabEntry(FieldInterface field, int occurrence, int flags) { return 0; }

  default int cardTabExit(FieldInterface field, int occurrence, int flags) { return 0; }

  default int cardValidate(FieldInterface field, int occurrence, int flags) { return 0; }

  default int cardActivate(FieldInterface field, int key) { return 0; }

  default int cardDoubleClick(FieldInterface field, int occurrence) { return 0; }

  default void cardCardEntry(FieldInterface card, int reason) {}

  default void cardExpose(FieldInterface card, int reason) {}

  default void cardCardExit(FieldInterface card, int reason) {}

  default void cardHide(FieldInterface card, int reason) {}
}
