package com.stelmaran.jni;

/** Maps the java_tag text of an engine object to its handler. */
public interface FactoryInterface {
  ScreenHandler getScreenHandler(String tag);

  GroupHandler getGroupHandler(String tag);

  GridHandler getGridHandler(String tag);

  TabCardHandler getTabCardHandler(String tag);

  DynamicLabelHandler getDynamicLabelHandler(String tag);

  TextHandler getTextHandler(String tag);

  ButtonHandler getButtonHandler(String tag);

  TogglebuttonHandler getTogglebuttonHandler(String tag);

  RadiobuttonHandler getRadiobuttonHandler(String tag);

  CheckboxHandler getCheckboxHandler(String tag);

  OptionmenuHandler getOptionmenuHandler(String tag);

  ListboxHandler getListboxHandler(String tag);

  ScaleHandler getScaleHandler(String tag);

  ComboboxHandler getComboboxHandler(String tag);

  ActiveXHandler getActiveXHandler(String tag);
}
