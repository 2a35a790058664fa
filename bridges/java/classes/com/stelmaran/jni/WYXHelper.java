package com.stelmaran.jni;

import java.lang.reflect.Array;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;

/**
 * Calls Java constructors and methods for the engine's Java objects. The
 * engine asks resolveMethod for a member and its argument descriptor, passes
 * the arguments as texts (String, String[]) or objects, and reads
 * returnValue and the arguments written back after callMethod. Failures are
 * described in lastObjError, lastError (a message number) and lastMessage.
 */
public class WYXHelper {
  /** Message numbers of the engine. */
  public static final int JV_NOMETHOD = 33241, JV_EXCEPTION = 33243;

  public Object returnValue;
  public int lastObjError;
  public int lastError;
  public String lastMessage;

  private Executable chosen;
  private Class<?>[] wanted;

  public WYXHelper() {}

  protected int fail(int code, int message, String text) {
    lastObjError = code;
    lastError = message;
    lastMessage = text;
    return code;
  }

  /** Text after a member name: a JNI parameter list "(...)" that pins an overload; 0 or -1. */
  public int xlateDescriptor(String text) {
    String t = text == null ? "" : text.trim();
    if (t.isEmpty()) return 0;
    if (!t.startsWith("(") || t.indexOf(')') < 0) return fail(-1, JV_NOMETHOD, "bad descriptor " + t);
    try {
      List<Class<?>> types = new ArrayList<>();
      String p = t.substring(1, t.indexOf(')'));
      int i = 0;
      while (i < p.length()) {
        int start = i;
        while (p.charAt(i) == '[') i++;
        if (p.charAt(i) == 'L') i = p.indexOf(';', i);
        i++;
        String d = p.substring(start, i);
        types.add(typeOf(d.replace('/', '.')));
      }
      wanted = types.toArray(new Class<?>[0]);
      return 0;
    } catch (RuntimeException | ClassNotFoundException e) {
      return fail(-1, JV_NOMETHOD, "bad descriptor " + t);
    }
  }

  private static Class<?> typeOf(String d) throws ClassNotFoundException {
    switch (d.charAt(0)) {
      case 'Z': return boolean.class;
      case 'B': return byte.class;
      case 'C': return char.class;
      case 'S': return short.class;
      case 'I': return int.class;
      case 'J': return long.class;
      case 'F': return float.class;
      case 'D': return double.class;
      case 'L': return Class.forName(d.substring(1, d.length() - 1), false, Loader.engineLoader());
      case '[': return Class.forName(d, false, Loader.engineLoader());
      default: throw new IllegalArgumentException(d);
    }
  }

  private static int rank(Class<?> t) {
    if (t == String.class) return 0;
    if (t == CharSequence.class || t == Object.class) return 1;
    if (t.isPrimitive()) return t == char.class ? 4 : 2;
    if (t.isArray()) return 3;
    return 4;
  }

  private static int score(Executable e) {
    int s = 0;
    for (Class<?> t : e.getParameterTypes()) s += rank(t);
    return s;
  }

  /** One triple per argument, the last argument first. */
  private static String descriptor(Executable e) {
    Class<?>[] p = e.getParameterTypes();
    StringBuilder b = new StringBuilder();
    for (int i = p.length - 1; i >= 0; i--) {
      Class<?> t = p[i];
      boolean array = t.isArray();
      Class<?> c = array ? t.getComponentType() : t;
      b.append(array ? 'I' : '-').append(array ? 'A' : '-').append(letter(c));
    }
    return b.toString();
  }

  private static char letter(Class<?> c) {
    if (c == boolean.class || c == Boolean.class) return 'B';
    if (c == float.class || c == double.class || c == Float.class || c == Double.class) return 'F';
    if (c == long.class || c == Long.class) return 'L';
    if (c == int.class || c == short.class || c == byte.class || c == Integer.class || c == Short.class
        || c == Byte.class) return 'I';
    if (c == String.class || c == char.class || c == Character.class || c == CharSequence.class
        || c == Object.class) return '-';
    return 'O';
  }

  /** Finds the constructor (name null) or public method with argc parameters. */
  public String resolveMethod(Class<?> cls, Object target, String name, int argc) {
    if (cls == null && target != null) cls = target.getClass();
    if (cls == null) {
      fail(-1, JV_NOMETHOD, "no class");
      return null;
    }
    List<Executable> found = new ArrayList<>();
    if (name == null || name.equals("<init>")) {
      for (Constructor<?> k : cls.getConstructors()) found.add(k);
    } else {
      for (Method m : cls.getMethods())
        if (m.getName().equals(name) && (target != null || Modifier.isStatic(m.getModifiers()))) found.add(m);
    }
    found.removeIf(e -> e.getParameterCount() != argc);
    if (wanted != null) found.removeIf(e -> !java.util.Arrays.equals(e.getParameterTypes(), wanted));
    found.sort(Comparator.comparingInt(WYXHelper::score).thenComparing(Executable::toString));
    if (found.isEmpty()) {
      fail(-1, JV_NOMETHOD, (name == null ? cls.getName() : name) + " with " + argc + " arguments not found in "
          + cls.getName());
      return null;
    }
    chosen = found.get(0);
    return descriptor(chosen);
  }

  protected static Object convert(Object arg, Class<?> t) {
    if (t.isArray()) {
      Class<?> c = t.getComponentType();
      Object[] items = arg instanceof Object[] ? (Object[]) arg : new Object[] {arg};
      Object out = Array.newInstance(c, items.length);
      for (int i = 0; i < items.length; i++) Array.set(out, i, convert(items[i], c));
      return out;
    }
    if (arg == null) return t.isPrimitive() ? convert("0", t) : null;
    if (!(arg instanceof String)) return arg;
    String s = ((String) arg).trim();
    if (t == String.class || t == Object.class || t == CharSequence.class) return arg;
    if (t == boolean.class || t == Boolean.class) return Boolean.parseBoolean(s);
    if (t == char.class || t == Character.class) return ((String) arg).isEmpty() ? '\0' : ((String) arg).charAt(0);
    if (t == int.class || t == Integer.class) return s.isEmpty() ? 0 : Integer.parseInt(s);
    if (t == short.class || t == Short.class) return s.isEmpty() ? (short) 0 : Short.parseShort(s);
    if (t == byte.class || t == Byte.class) return s.isEmpty() ? (byte) 0 : Byte.parseByte(s);
    if (t == long.class || t == Long.class) return s.isEmpty() ? 0L : Long.parseLong(s);
    if (t == float.class || t == Float.class) return s.isEmpty() ? 0f : Float.parseFloat(s);
    if (t == double.class || t == Double.class) return s.isEmpty() ? 0d : Double.parseDouble(s);
    return arg;
  }

  private static String text(Object v) {
    return v == null ? null : String.valueOf(v);
  }

  /** Calls what resolveMethod chose; array arguments come back as String[]. */
  public int callMethod(Class<?> cls, Object target, Object[] args) {
    if (chosen == null) return fail(-1, JV_NOMETHOD, "callMethod before resolveMethod");
    Class<?>[] types = chosen.getParameterTypes();
    Object[] values = new Object[types.length];
    try {
      for (int i = 0; i < types.length; i++) values[i] = convert(args == null ? null : args[i], types[i]);
    } catch (RuntimeException e) {
      return fail(-1, JV_EXCEPTION, "argument: " + e);
    }
    try {
      if (chosen instanceof Constructor) {
        returnValue = ((Constructor<?>) chosen).newInstance(values);
      } else {
        Method m = (Method) chosen;
        Object r = m.invoke(Modifier.isStatic(m.getModifiers()) ? null : target, values);
        returnValue = m.getReturnType() == void.class ? null : m.getReturnType().isPrimitive() ? text(r) : r;
      }
    } catch (InvocationTargetException e) {
      return fail(-1, JV_EXCEPTION, String.valueOf(e.getCause()));
    } catch (ReflectiveOperationException | IllegalArgumentException e) {
      return fail(-1, JV_EXCEPTION, e.toString());
    }
    for (int i = 0; i < types.length && args != null; i++) {
      if (!types[i].isArray() || values[i] == null) continue;
      int n = Array.getLength(values[i]);
      Object[] back = types[i].getComponentType().isPrimitive() || types[i].getComponentType() == String.class
          ? new String[n] : new Object[n];
      for (int k = 0; k < n; k++) {
        Object v = Array.get(values[i], k);
        back[k] = back instanceof String[] ? text(v) : v;
      }
      args[i] = back;
    }
    return 0;
  }

  private static String cap(String name) {
    return name.isEmpty() ? name : Character.toUpperCase(name.charAt(0)) + name.substring(1);
  }

  /** A bean property (getter, is-getter, or public field) as text; null when none. */
  public String getProperty(Object target, String name) {
    if (target == null || name == null) return null;
    Class<?> c = target.getClass();
    try {
      for (String g : new String[] {"get" + cap(name), "is" + cap(name), name}) {
        try {
          Method m = c.getMethod(g);
          if (m.getReturnType() != void.class) return text(m.invoke(target));
        } catch (NoSuchMethodException e) {
          // next form
        }
      }
      Field f = c.getField(name);
      return text(f.get(target));
    } catch (InvocationTargetException e) {
      fail(-1, JV_EXCEPTION, String.valueOf(e.getCause()));
    } catch (ReflectiveOperationException e) {
      fail(-1, JV_NOMETHOD, "property " + name + " not found in " + c.getName());
    }
    return null;
  }

  /** Sets a bean property through its one-argument setter or public field; 0 or -1. */
  public int setProperty(Object target, String name, String value) {
    if (target == null || name == null) return fail(-1, JV_NOMETHOD, "no object");
    Class<?> c = target.getClass();
    try {
      for (Method m : c.getMethods()) {
        if (m.getName().equals("set" + cap(name)) && m.getParameterCount() == 1) {
          m.invoke(target, convert(value, m.getParameterTypes()[0]));
          return 0;
        }
      }
      Field f = c.getField(name);
      f.set(target, convert(value, f.getType()));
      return 0;
    } catch (InvocationTargetException e) {
      return fail(-1, JV_EXCEPTION, String.valueOf(e.getCause()));
    } catch (ReflectiveOperationException | RuntimeException e) {
      return fail(-1, JV_NOMETHOD, "property " + name + " cannot be set in " + c.getName() + ": " + e);
    }
  }
}
