package com.stelmaran.jni;

/** Group events; the answers reach the engine (negative refuses exit and validation). */
public interface GroupHandler {
  default int groupEntry(GroupInterface group, int flags) { return 0; }

  default int groupExit(GroupInterface group, int flags) { return 0; }

  default int groupValidate(GroupInterface group, int flags) { return 0; }
}
