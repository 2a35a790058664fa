package com.stelmaran.jni;

/** A group. as handlers see it. */
public interface GroupInterface extends WidgetInterface {
  /** The engine object id. */
  int getId();

  // @natives
}
