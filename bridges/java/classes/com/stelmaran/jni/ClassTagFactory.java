package com.stelmaran.jni;

import java.lang.reflect.Constructor;
import java.util.HashMap;
import java.util.Map;

/**
 * The default factory: a java_tag text names the handler class. The class is
 * loaded through the engine's loader and made once per tag text, with the
 * application's peer when it has such a constructor.
 */
public class ClassTagFactory implements FactoryInterface {
  private final ApplicationInterface app;
  private final Map<String, Object> made = new HashMap<>();

  public ClassTagFactory(ApplicationInterface app) {
    this.app = app;
  }

  /** The handler of a tag when it is of the wanted kind, else null. */
  protected <T> T handler(String tag, Class<T> kind) {
    if (tag == null || tag.trim().isEmpty()) return null;
    String name = tag.trim();
    Object h = made.get(name);
    if (h == null) {
      h = make(name);
      if (h == null) return null;
      made.put(name, h);
    }
    return kind.isInstance(h) ? kind.cast(h) : null;
  }

  private Object make(String name) {
    try {
      Class<?> c = Class.forName(name, true, Loader.engineLoader());
      for (Constructor<?> k : c.getConstructors()) {
        Class<?>[] p = k.getParameterTypes();
        if (p.length == 1 && p[0].isAssignableFrom(ApplicationInterface.class)) return k.newInstance(app);
      }
      return c.getConstructor().newInstance();
    } catch (ReflectiveOperationException | LinkageError e) {
      return null;
    }
  }

  @Override
  public ScreenHandler getScreenHandler(String tag) {
    return handler(tag, ScreenHandler.class);
  }

  @Override
  public GroupHandler getGroupHandler(String tag) {
    return handler(tag, GroupHandler.class);
  }

  @Override
  public GridHandler getGridHandler(String tag) {
    return handler(tag, GridHandler.class);
  }

  @Override
  public TabCardHandler getTabCardHandler(String tag) {
    return handler(tag, TabCardHandler.class);
  }

  @Override
  public DynamicLabelHandler getDynamicLabelHandler(String tag) {
    return handler(tag, DynamicLabelHandler.class);
  }

  @Override
  public TextHandler getTextHandler(String tag) {
    return handler(tag, TextHandler.class);
  }

  @Override
  public ButtonHandler getButtonHandler(String tag) {
    return handler(tag, ButtonHandler.class);
  }

  @Override
  public TogglebuttonHandler getTogglebuttonHandler(String tag) {
    return handler(tag, TogglebuttonHandler.class);
  }

  @Override
  public RadiobuttonHandler getRadiobuttonHandler(String tag) {
    return handler(tag, RadiobuttonHandler.class);
  }

  @Override
  public CheckboxHandler getCheckboxHandler(String tag) {
    return handler(tag, CheckboxHandler.class);
  }

  @Override
  public OptionmenuHandler getOptionmenuHandler(String tag) {
    return handler(tag, OptionmenuHandler.class);
  }

  @Override
  public ListboxHandler getListboxHandler(String tag) {
    return handler(tag, ListboxHandler.class);
  }

  @Override
  public ScaleHandler getScaleHandler(String tag) {
    return handler(tag, ScaleHandler.class);
  }

  @Override
  public ComboboxHandler getComboboxHandler(String tag) {
    return handler(tag, ComboboxHandler.class);
  }

  @Override
  public ActiveXHandler getActiveXHandler(String tag) {
    return handler(tag, ActiveXHandler.class);
  }
}
