package fwtest;

import java.util.Arrays;

/** A bean with a name, and methods that change the arrays they are given. */
public class Shelf {
  private String name = "";
  public int count;

  public Shelf() {}

  public String getName() { return name; }

  public void setName(String name) { this.name = name; }

  public void sort(String[] items) { Arrays.sort(items); }

  public void twice(int[] numbers) {
    for (int i = 0; i < numbers.length; i++) numbers[i] *= 2;
  }

  public Shelf copy() {
    Shelf s = new Shelf();
    s.name = name;
    return s;
  }
}
