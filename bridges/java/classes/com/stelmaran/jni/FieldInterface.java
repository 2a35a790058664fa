package com.stelmaran.jni;

/** A field. as handlers see it. */
public interface FieldInterface extends WidgetInterface {
  /** The engine object id. */
  int getId();

  // @natives
}
