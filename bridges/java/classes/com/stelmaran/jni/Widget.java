package com.stelmaran.jni;

/** Java peer of an engine object: a widget other than a field, group or grid. */
public class Widget implements WidgetInterface {
  /** The engine object id; the engine reads it. */
  public int id;

  public Widget(int id) {
    this.id = id;
  }

  @Override
  public int getId() {
    return id;
  }

  @Override
  public String toString() {
    return "Widget " + id;
  }

  // @natives
}
