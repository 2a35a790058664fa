package com.stelmaran.jni;

/** Java peer of an engine object: a group. */
public class Group implements GroupInterface {
  /** The engine object id; the engine reads it. */
  public int id;

  public Group(int id) {
    this.id = id;
  }

  @Override
  public int getId() {
    return id;
  }

  @Override
  public String toString() {
    return "Group " + id;
  }
}
