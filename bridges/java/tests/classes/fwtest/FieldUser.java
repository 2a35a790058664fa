package fwtest;

import com.stelmaran.jni.*;

/** Java code that reads and writes a field through the peer natives. */
public class FieldUser {
  public static String use(FieldInterface f) {
    StringBuilder b = new StringBuilder();
    b.append(f.putfield(1, "42")).append(';');
    b.append(f.intval(1)).append(';');
    b.append(f.itofield(2, -7)).append(';');
    b.append(f.getfield(2)).append(';');
    b.append(f.is_null(3)).append(';');
    b.append(f.dtofield(3, 2.5, null)).append(';');
    b.append(f.dblval(3)).append(';');
    ScreenInterface s = f.getScreen();
    b.append(s == null ? "no screen" : s.getField(1) == null ? "no field" : "field " + (s.getField(1).getId() == f.getId())).append(';');
    b.append(f.getApplication() == f.getApplication()).append(';');
    b.append(f.getTPFunctions() == f.getTPFunctions());
    return b.toString();
  }
}
