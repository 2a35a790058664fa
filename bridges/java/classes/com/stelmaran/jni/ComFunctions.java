package com.stelmaran.jni;

/** The functions object of the component natives. */
public class ComFunctions {
  public ComFunctions() {}
}
