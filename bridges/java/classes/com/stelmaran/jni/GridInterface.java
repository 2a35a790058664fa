package com.stelmaran.jni;

/** A grid. as handlers see it. */
public interface GridInterface {
  /** The engine object id. */
  int getId();
}
