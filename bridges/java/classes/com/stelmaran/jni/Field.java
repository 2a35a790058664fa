package com.stelmaran.jni;

/** Java peer of an engine object: a field. */
public class Field extends Widget implements FieldInterface {
  public Field(int id) {
    super(id);
  }

  @Override
  public String toString() {
    return "Field " + id;
  }

  // @natives
}
