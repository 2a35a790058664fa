package com.stelmaran.jni;

/** Java peer of an engine object: the application object. */
public class Application implements ApplicationInterface {
  /** The engine object id; the engine reads it. */
  public int id;

  public Application(int id) {
    this.id = id;
  }

  @Override
  public int getId() {
    return id;
  }

  @Override
  public String toString() {
    return "Application " + id;
  }

  // @natives
}
