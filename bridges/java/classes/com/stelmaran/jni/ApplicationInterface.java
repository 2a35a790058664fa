package com.stelmaran.jni;

/** The application object. as handlers see it. */
public interface ApplicationInterface {
  /** The engine object id. */
  int getId();

  // @natives
}
