package fwtest;

import com.stelmaran.jni.ApplicationInterface;
import com.stelmaran.jni.ClassTagFactory;

/**
 * The default factory, counting how often it is asked for a handler; the tag
 * "!throw" makes it throw.
 */
public class CountingFactory extends ClassTagFactory {
  private static int asked;

  public CountingFactory(ApplicationInterface app) {
    super(app);
  }

  @Override
  protected <T> T handler(String tag, Class<T> kind) {
    asked++;
    if ("!throw".equals(tag)) throw new IllegalStateException("factory failed on purpose");
    return super.handler(tag, kind);
  }

  public static String asked(String ignored) {
    return Integer.toString(asked);
  }
}
