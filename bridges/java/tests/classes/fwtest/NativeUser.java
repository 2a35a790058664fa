package fwtest;

import com.stelmaran.jni.*;

/** Java code calling the engine's functions as natives, also from threads of its own. */
public class NativeUser {
  /**
   * Two threads at once, each `rounds` times: writes its own occurrence of
   * the field through CFunctions, reads it back, and asks the application
   * for the peer of its own widget. "ok;ok", or what went wrong in each.
   */
  public static String twoThreads(ApplicationInterface app, String field, int widget1, int widget2, int rounds)
      throws InterruptedException {
    final String[] result = new String[2];
    final int[] widgets = {widget1, widget2};
    Thread[] threads = new Thread[2];
    for (int k = 0; k < 2; k++) {
      final int occ = k + 1;
      final int widget = widgets[k];
      threads[k] = new Thread(() -> {
        String r = "ok";
        try {
          for (int i = 0; i < rounds && r.equals("ok"); i++) {
            int value = occ * 1000 + i;
            int put = CFunctions.sm_i_putfield(field, occ, Integer.toString(value));
            int read = CFunctions.sm_i_intval(field, occ);
            WidgetInterface w = app.getWidget(widget);
            if (put != 0) r = "putfield answered " + put;
            else if (read != value) r = "read " + read + " for " + value;
            else if (w == null || w.getId() != widget) r = "no peer for " + widget;
          }
        } catch (Throwable e) {
          r = e.toString();
        }
        result[occ - 1] = r;
      });
    }
    for (Thread t : threads) t.start();
    for (Thread t : threads) t.join();
    return result[0] + ";" + result[1];
  }

  /** Runs a database manager statement and asks whether the connection exists. */
  public static String dbms(String statement, String connection) {
    int rc = DMFunctions.dm_dbms(statement);
    return rc + ";" + DMFunctions.dm_is_connection(connection);
  }

  /** Runs a transaction manager command; its answer. */
  public static String tmCommand(String command) {
    return Integer.toString(TMFunctions.sm_tm_command(command));
  }

  /** A few CFunctions natives of each kind: no arguments, a double result, a null string. */
  public static String kinds(String field) {
    StringBuilder b = new StringBuilder();
    b.append(CFunctions.sm_n_dtofield(field, 2.5, null)).append(';');
    b.append(CFunctions.sm_n_dblval(field)).append(';');
    b.append(CFunctions.sm_n_fptr(field)).append(';');
    b.append(CFunctions.sm_n_fptr("no_such_field")).append(';');
    b.append(CFunctions.sm_prop_id_app());
    return b.toString();
  }
}
