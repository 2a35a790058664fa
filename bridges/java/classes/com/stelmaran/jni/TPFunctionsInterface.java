package com.stelmaran.jni;

/** Functions handed to screen methods. */
public interface TPFunctionsInterface {
  ApplicationInterface getApplication();
}
