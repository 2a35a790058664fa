package fwtest;

import com.stelmaran.jni.*;

/** Java code that walks screens, widgets, properties and groups through the peer natives. */
public class PeerUser {
  static String id(WidgetInterface w) {
    return w == null ? "null" : Integer.toString(w.getId());
  }

  /** Screens by name and level, a widget by name, and a missing field's text. */
  public static String screens(FieldInterface f) {
    ApplicationInterface app = f.getApplication();
    StringBuilder b = new StringBuilder();
    ScreenInterface s = app.getScreenByName("main", 0);
    b.append(s == null ? "null" : Integer.toString(s.getId())).append(';');
    b.append(app.getScreenByName("nosuch", 0) == null).append(';');
    ScreenInterface top = app.getScreenByLevel(0);
    b.append(top == null ? "null" : Integer.toString(top.getId())).append(';');
    b.append(s == null ? "null" : id(s.getWidget("amount"))).append(';');
    b.append(s == null ? "null" : id(s.getWidget("nosuch"))).append(';');
    b.append('[').append(f.getfield(99)).append(']');
    return b.toString();
  }

  /** Property reads and writes through a widget (item 2 of property p, 10 the int, 11 the text). */
  public static String props(WidgetInterface w, int p) {
    StringBuilder b = new StringBuilder();
    b.append(w.set_int(2, p, 3)).append(';');
    b.append(w.get_int(2, p)).append(';');
    b.append(w.get_dbl(2, p)).append(';');
    b.append(w.set_dbl(2, p, 5.0)).append(';');
    b.append(w.get_int(2, p)).append(';');
    b.append(w.set_str(2, p, "6")).append(';');
    b.append(w.get_str(2, p)).append(';');
    b.append(w.getComFunctions() == w.getComFunctions()).append(';');
    b.append(w.getWSFunctions() == w.getWSFunctions());
    return b.toString();
  }

  /** A group's members and its selection of occurrence 1. */
  public static String group(GroupInterface g) {
    StringBuilder b = new StringBuilder();
    int n = g.numMembers();
    b.append(n).append(';');
    for (int i = 1; i <= n; ++i) b.append(id(g.getMember(i))).append(',');
    b.append(';').append(g.isSelected(1)).append(';');
    g.select(1);
    b.append(g.isSelected(1)).append(';');
    b.append(g.isSelected(999)).append(';');
    g.deselect(1);
    b.append(g.isSelected(1));
    return b.toString();
  }
}
