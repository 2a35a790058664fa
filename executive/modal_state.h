// Engine-wide words that say the engine runs input of its own: a nested
// input loop (a menu, the file box), one of its own windows (the system
// menu, a database dialog); the global option word and the input state
// word.
#pragma once

// Bits of the modal-input word.
enum {
  EXE_MODAL_MENU = 0x01,           // the character-mode menu runs its loop
  EXE_MODAL_FILE_BOX = 0x02,       // the file box runs its loop
  EXE_MODAL_NO_VALIDATION = 0x04,  // field edits are not checked meanwhile
  EXE_MODAL_NO_MENUS = 0x08,       // screens read meanwhile install no menus
};

// Bits of the input state word that the display reads.
enum {
  EXE_IN_MONO_MARKERS = 0x40,           // indicators in white or black on the form's background
  EXE_IN_MNEMONICS_HIDDEN = 0x100000,   // mnemonics drawn like the rest of the text
};

// Bits of the global option word.
enum {
  EXE_OPT_REPORT_AS_SCREEN = 0x100,  // report files read without the report flag
};

extern "C" {
// The modal-input word: nonzero while the engine runs a nested input loop of
// its own; while it is nonzero the key reader's timers rest.
int exe_modal_input_word(void);
// Sets the word; returns the old one.
int exe_modal_input_set(int word);
// The modal-window flag: set while one of the engine's own nested windows
// opens or runs; screens opened then end no screen below and install no
// menus.
int exe_modal_window_flag(void);
int exe_modal_window_set(int on);
// The global option word.
int exe_option_word(void);
int exe_option_word_set(int word);
// The input state word (EXE_IN_* bits); the setter returns the old word.
// The engine's own windows (the file box) save, clear and restore it.
int exe_input_state_word(void);
int exe_input_state_set(int word);
}

namespace fw::exe {
// Sets bits of the modal-input word for a scope and puts the old word back.
class ModalInput {
 public:
  explicit ModalInput(int bits) : old_(exe_modal_input_set(exe_modal_input_word() | bits)) {}
  ~ModalInput() { exe_modal_input_set(old_); }
  ModalInput(const ModalInput &) = delete;
  ModalInput &operator=(const ModalInput &) = delete;

 private:
  int old_;
};
}  // namespace fw::exe
