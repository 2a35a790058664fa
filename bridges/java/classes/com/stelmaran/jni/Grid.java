package com.stelmaran.jni;

/** Java peer of an engine object: a grid. */
public class Grid extends Widget implements GridInterface {
  public Grid(int id) {
    super(id);
  }

  @Override
  public String toString() {
    return "Grid " + id;
  }

  // @natives
}
