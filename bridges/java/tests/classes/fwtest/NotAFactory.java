package fwtest;

/** A class that does not implement the factory interface. */
public class NotAFactory {
  public NotAFactory() {}
}
