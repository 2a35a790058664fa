package com.stelmaran.jni;

/** Java peer of an engine object: a screen. */
public class Screen extends Widget implements ScreenInterface {
  public Screen(int id) {
    super(id);
  }

  @Override
  public String toString() {
    return "Screen " + id;
  }

  // @natives
}
