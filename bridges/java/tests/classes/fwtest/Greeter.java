package fwtest;

/** An enterprise bean of the tests: it greets and counts its removals. */
public class Greeter {
  static int removed;
  private final String url;

  Greeter(String url) {
    this.url = url;
  }

  public String greet(String who) { return "hello " + who + " from " + url; }

  public void remove() { removed++; }

  public static String removed(String ignored) { return Integer.toString(removed); }

  /** The bean's home, which JNDI gives. */
  public static class Home {
    private final String url;

    Home(String url) { this.url = url; }

    public Greeter create() { return new Greeter(url); }
  }
}
