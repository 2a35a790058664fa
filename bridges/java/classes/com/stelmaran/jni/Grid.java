package com.stelmaran.jni;

/** Java peer of an engine object: a grid. */
public class Grid implements GridInterface {
  /** The engine object id; the engine reads it. */
  public int id;

  public Grid(int id) {
    this.id = id;
  }

  @Override
  public int getId() {
    return id;
  }

  @Override
  public String toString() {
    return "Grid " + id;
  }
}
