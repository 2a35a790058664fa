package com.stelmaran.jni;

/** A field. as handlers see it. */
public interface FieldInterface {
  /** The engine object id. */
  int getId();
}
