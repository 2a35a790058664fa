package com.stelmaran.jni;

/** A grid. as handlers see it. */
public interface GridInterface extends WidgetInterface {
  /** The engine object id. */
  int getId();

  // @natives
}
