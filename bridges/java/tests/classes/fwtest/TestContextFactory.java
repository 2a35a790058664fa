package fwtest;

import java.lang.reflect.Proxy;
import java.util.Hashtable;
import javax.naming.Context;
import javax.naming.NameNotFoundException;
import javax.naming.spi.InitialContextFactory;

/** A naming service of the tests: "fwtest.Greeter" is the Greeter's home. */
public class TestContextFactory implements InitialContextFactory {
  @Override
  public Context getInitialContext(Hashtable<?, ?> env) {
    Object url = env == null ? null : env.get(Context.PROVIDER_URL);
    return (Context) Proxy.newProxyInstance(Context.class.getClassLoader(), new Class<?>[] {Context.class},
        (proxy, method, args) -> {
          if (method.getName().equals("lookup")) {
            if (String.valueOf(args[0]).equals("fwtest.Greeter")) return new Greeter.Home(String.valueOf(url));
            throw new NameNotFoundException(String.valueOf(args[0]));
          }
          if (method.getName().equals("close")) return null;
          throw new UnsupportedOperationException(method.getName());
        });
  }
}
