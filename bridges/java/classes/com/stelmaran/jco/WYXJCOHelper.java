package com.stelmaran.jco;

import com.stelmaran.jni.WYXHelper;

/**
 * JCo objects: the named class is loaded and built with the connection URL
 * when one is given (a one-String constructor), else with no arguments.
 */
public class WYXJCOHelper extends WYXHelper {
  public WYXJCOHelper() {}

  public Object createJCO(String name, String url) {
    if (name == null) return null;
    try {
      Class<?> c = Class.forName(name.replace('/', '.'), true, Thread.currentThread().getContextClassLoader());
      if (url != null && !url.isEmpty()) return c.getConstructor(String.class).newInstance(url);
      return c.getConstructor().newInstance();
    } catch (java.lang.reflect.InvocationTargetException e) {
      fail(-1, JV_EXCEPTION, String.valueOf(e.getCause()));
    } catch (Exception | LinkageError e) {
      fail(-1, JV_EXCEPTION, e.toString());
    }
    return null;
  }
}
