package com.stelmaran.jni;

/** The functions object of a middleware layer. */
public class WSFunctions implements WSFunctionsInterface {
  public WSFunctions() {}
}
