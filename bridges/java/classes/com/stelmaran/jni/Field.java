package com.stelmaran.jni;

/** Java peer of an engine object: a field. */
public class Field implements FieldInterface {
  /** The engine object id; the engine reads it. */
  public int id;

  public Field(int id) {
    this.id = id;
  }

  @Override
  public int getId() {
    return id;
  }

  @Override
  public String toString() {
    return "Field " + id;
  }
}
