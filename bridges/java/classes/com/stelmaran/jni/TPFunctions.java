package com.stelmaran.jni;

/** The functions object handed to screen methods. */
public class TPFunctions implements TPFunctionsInterface, WSFunctionsInterface {
  private final ApplicationInterface app;

  public TPFunctions(ApplicationInterface app) {
    this.app = app;
  }

  @Override
  public ApplicationInterface getApplication() {
    return app;
  }
}
