package com.stelmaran.jni;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * The engine's class loader: classes of the class path first, then a second
 * (outside) loader when one is set. Paths added are local directories or jar
 * files only; the engine itself never adds any.
 */
public class Loader extends URLClassLoader {
  private static volatile Loader engine;
  private volatile Loader wek;

  public Loader() {
    super(new URL[0], Loader.class.getClassLoader());
    engine = this;
  }

  /** The last loader the engine made, else the loader of this class. */
  static ClassLoader engineLoader() {
    Loader l = engine;
    return l != null ? l : Loader.class.getClassLoader();
  }

  @Override
  public Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
    try {
      return super.loadClass(name, resolve);
    } catch (ClassNotFoundException e) {
      Loader other = wek;
      if (other != null && other != this) return other.loadClass(name, resolve);
      throw e;
    }
  }

  public void setWekLoader(Loader other) {
    wek = other;
  }

  /** Adds a local directory or jar file; anything but a local path is refused. */
  public void addPath(String path) {
    if (path == null || path.contains("://")) throw new IllegalArgumentException("not a local path: " + path);
    try {
      addURL(new File(path).toURI().toURL());
    } catch (MalformedURLException e) {
      throw new IllegalArgumentException(path, e);
    }
  }
}
