package fwtest;

import com.stelmaran.jni.*;

/**
 * A handler of every kind that records its calls ("method id args") for the
 * tests to read with take(); the answer of int methods is settable.
 */
public class Recorder implements ScreenHandler, GroupHandler, GridHandler, TabCardHandler, TextHandler, ButtonHandler {
  private static final StringBuilder log = new StringBuilder();
  public static int answer;
  /** The functions object the last screen method received. */
  public static Object lastFunctions;

  private static int id(Object peer) {
    return peer == null ? -1 : ((peer instanceof FieldInterface) ? ((FieldInterface) peer).getId()
        : (peer instanceof ScreenInterface) ? ((ScreenInterface) peer).getId()
        : (peer instanceof GroupInterface) ? ((GroupInterface) peer).getId()
        : ((GridInterface) peer).getId());
  }

  static synchronized int note(String method, Object peer, Object... args) {
    log.append(method).append(' ').append(id(peer));
    for (Object a : args) log.append(' ').append(a instanceof FieldInterface ? "#" + id(a) : a);
    log.append(';');
    return answer;
  }

  /** The calls so far, emptied. */
  public static synchronized String take(String ignored) {
    String s = log.toString();
    log.setLength(0);
    return s;
  }

  /** Sets the int answer. */
  public static String setAnswer(String value) {
    answer = Integer.parseInt(value);
    return value;
  }

  public void screenEntry(ScreenInterface s, int f) { note("screenEntry", s, f); }
  public void screenExit(ScreenInterface s, int f) { note("screenExit", s, f); }
  public void screenKey(ScreenInterface s, int k) { note("screenKey", s, k); }
  public int groupEntry(GroupInterface g, int f) { return note("groupEntry", g, f); }
  public int groupExit(GroupInterface g, int f) { return note("groupExit", g, f); }
  public int groupValidate(GroupInterface g, int f) { return note("groupValidate", g, f); }
  public int gridEntry(GridInterface g, FieldInterface m, int a, int b) { return note("gridEntry", g, m, a, b); }
  public int gridExit(GridInterface g, FieldInterface m, int a, int b) { return note("gridExit", g, m, a, b); }
  public int gridValidate(GridInterface g, FieldInterface m, int a, int b) { return note("gridValidate", g, m, a, b); }
  public int gridRowEntry(GridInterface g, FieldInterface m, int a, int b) { return note("gridRowEntry", g, m, a, b); }
  public int gridRowExit(GridInterface g, FieldInterface m, int a, int b) { return note("gridRowExit", g, m, a, b); }
  public void cardCardEntry(FieldInterface c, int r) { note("cardCardEntry", c, r); }
  public void cardExpose(FieldInterface c, int r) { note("cardExpose", c, r); }
  public void cardCardExit(FieldInterface c, int r) { note("cardCardExit", c, r); }
  public void cardHide(FieldInterface c, int r) { note("cardHide", c, r); }
  public int cardTabEntry(FieldInterface f, int o, int fl) { return note("cardTabEntry", f, o, fl); }
  public int cardTabExit(FieldInterface f, int o, int fl) { return note("cardTabExit", f, o, fl); }
  public int cardValidate(FieldInterface f, int o, int fl) { return note("cardValidate", f, o, fl); }
  public int textEntry(FieldInterface f, int o, int fl) { return note("textEntry", f, o, fl); }
  public int textExit(FieldInterface f, int o, int fl) { return note("textExit", f, o, fl); }
  public int textValidate(FieldInterface f, int o, int fl) { return note("textValidate", f, o, fl); }
  public int buttonActivate(FieldInterface f, int k) { return note("buttonActivate", f, k); }
  public int buttonDoubleClick(FieldInterface f, int o) { return note("buttonDoubleClick", f, o); }

  // Screen methods, called by name with the bridge's functions object.
  public double price(ScreenInterface s, WSFunctionsInterface f) { note("price", s); return 2.5; }
  public boolean ready(ScreenInterface s, WSFunctionsInterface f) { note("ready", s); return true; }
  public String title(ScreenInterface s, WSFunctionsInterface f) {
    lastFunctions = f;
    note("title", s);
    return "caf\u00e9";
  }
  public String nothing(ScreenInterface s, WSFunctionsInterface f) { return null; }
  public int count(ScreenInterface s, TPFunctionsInterface f) { note("count", s, f == null ? "none" : "tp"); return 7; }
  public int tally(ScreenInterface s, WSFunctionsInterface f) {
    lastFunctions = f;
    note("tally", s, f == null ? "none" : f.getClass().getName());
    return 12;
  }
  public Object made(ScreenInterface s, WSFunctionsInterface f) { return new StringBuilder("made"); }
  public void touch(ScreenInterface s, WSFunctionsInterface f) { note("touch", s); }
}
