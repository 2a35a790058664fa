package com.stelmaran.jni;

/** Java peer of an engine object: a group. */
public class Group extends Widget implements GroupInterface {
  public Group(int id) {
    super(id);
  }

  @Override
  public String toString() {
    return "Group " + id;
  }

  // @natives
}
