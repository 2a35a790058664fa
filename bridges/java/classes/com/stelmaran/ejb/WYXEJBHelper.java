package com.stelmaran.ejb;

import com.stelmaran.jni.WYXHelper;
import java.lang.reflect.Method;
import java.util.Hashtable;
import javax.naming.Context;
import javax.naming.InitialContext;

/**
 * Enterprise beans: the bean's home is looked up through JNDI by the bean's
 * name (at the provider URL when one is given) and its create() makes the
 * bean; a looked-up object without create() is the bean itself.
 */
public class WYXEJBHelper extends WYXHelper {
  public WYXEJBHelper() {}

  public Object createEJB(String name, String providerUrl) {
    if (name == null) return null;
    Hashtable<String, Object> env = new Hashtable<>();
    if (providerUrl != null && !providerUrl.isEmpty()) env.put(Context.PROVIDER_URL, providerUrl);
    try {
      Context ctx = new InitialContext(env);
      Object home = ctx.lookup(name.replace('/', '.'));
      if (home == null) {
        fail(-1, JV_EXCEPTION, "no bean " + name);
        return null;
      }
      try {
        Method create = home.getClass().getMethod("create");
        return create.invoke(home);
      } catch (NoSuchMethodException e) {
        return home;
      }
    } catch (java.lang.reflect.InvocationTargetException e) {
      fail(-1, JV_EXCEPTION, String.valueOf(e.getCause()));
    } catch (Exception e) {
      fail(-1, JV_EXCEPTION, e.toString());
    }
    return null;
  }
}
