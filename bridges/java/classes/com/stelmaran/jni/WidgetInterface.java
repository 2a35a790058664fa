package com.stelmaran.jni;

/** A widget other than a field, group or grid. as handlers see it. */
public interface WidgetInterface {
  /** The engine object id. */
  int getId();

  // @natives
}
