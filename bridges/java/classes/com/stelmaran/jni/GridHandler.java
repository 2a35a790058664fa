package com.stelmaran.jni;

/** Grid events with the member field whose element the engine passes. */
public interface GridHandler {
  default int gridEntry(GridInterface grid, FieldInterface member, int occurrence, int flags) { return 0; }

  default int gridExit(GridInterface grid, FieldInterface member, int occurrence, int flags) { return 0; }

  default int gridValidate(GridInterface grid, FieldInterface member, int occurrence, int flags) { return 0; }

  default int gridRowEntry(GridInterface grid, FieldInterface member, int row, int flags) { return 0; }

  default int gridRowExit(GridInterface grid, FieldInterface member, int row, int flags) { return 0; }
}
