package com.stelmaran.jni;

/** A group. as handlers see it. */
public interface GroupInterface {
  /** The engine object id. */
  int getId();
}
