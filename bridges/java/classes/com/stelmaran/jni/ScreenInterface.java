package com.stelmaran.jni;

/** A screen. as handlers see it. */
public interface ScreenInterface extends WidgetInterface {
  /** The engine object id. */
  int getId();

  // @natives
}
