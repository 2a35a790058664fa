package com.stelmaran.jni;

/** A screen. as handlers see it. */
public interface ScreenInterface {
  /** The engine object id. */
  int getId();
}
