package com.stelmaran.jni;

/** The functions object of the component natives. */
public class ComFunctions implements ComFunctionsInterface {
  private final ApplicationInterface application;

  public ComFunctions() { this(null); }

  public ComFunctions(ApplicationInterface application) { this.application = application; }

  @Override
  public ApplicationInterface getApplication() { return application; }
}
