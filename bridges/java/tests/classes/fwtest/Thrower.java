package fwtest;

import com.stelmaran.jni.FieldInterface;
import com.stelmaran.jni.TextHandler;

/** A text handler whose entry throws. */
public class Thrower implements TextHandler {
  public int textEntry(FieldInterface f, int o, int fl) {
    throw new IllegalStateException("handler failed on purpose");
  }
}
