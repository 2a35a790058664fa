package com.stelmaran.jni;

/** Describes a Java exception for the engine's message line. */
public final class ExceptionDescriber {
  private ExceptionDescriber() {}

  public static String describe(Throwable t) {
    if (t == null) return null;
    StringBuilder b = new StringBuilder(t.toString());
    for (Throwable c = t.getCause(); c != null && c != t; c = c.getCause()) b.append("\nCaused by: ").append(c);
    return b.toString();
  }
}
