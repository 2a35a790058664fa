package com.stelmaran.jni;

/** The component functions object as Java code sees it. */
public interface ComFunctionsInterface {
  ApplicationInterface getApplication();
}
