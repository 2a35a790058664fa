package com.stelmaran.jni;

/** Java peer of an engine object: a screen. */
public class Screen implements ScreenInterface {
  /** The engine object id; the engine reads it. */
  public int id;

  public Screen(int id) {
    this.id = id;
  }

  @Override
  public int getId() {
    return id;
  }

  @Override
  public String toString() {
    return "Screen " + id;
  }
}
