// Whether a message with the catalog text of `number` (its words up to the
// first "%") was shown and names `arg`.
#pragma once

#include <string>

#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"

namespace fwjava {

inline bool message_shown(int number, const std::string &arg = "") {
  std::string text = sm_msg_get(number);
  text = text.substr(0, text.find('%'));
  for (const std::string &m : fwtest::messages())
    if (m.find(text) != std::string::npos && m.find(arg) != std::string::npos) return true;
  return false;
}

}  // namespace fwjava
