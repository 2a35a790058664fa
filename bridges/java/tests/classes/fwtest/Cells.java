package fwtest;

import java.util.HashMap;
import java.util.Map;

/** A JCo-style table whose cells are indexed properties: getCell(row, col), setCell(value, row, col). */
public class Cells {
  private final Map<String, String> cells = new HashMap<>();
  private final String url;

  public Cells() { this(""); }

  public Cells(String url) { this.url = url; }

  public String getCell(String row, String col) {
    String v = cells.get(row + "," + col);
    return v == null ? "" : v;
  }

  public void setCell(String value, String row, String col) { cells.put(row + "," + col, value); }

  public String getUrl() { return url; }
}
