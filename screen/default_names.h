// Default names ("sync1", "sync2" ...) for objects made one after another.
#pragma once

#include <string>
#include <unordered_set>

#include "screen/objects.h"

// Gives the names obj_default_name would give one call at a time: the
// smallest number after the prefix that no object of the screen is named
// with. The screen's own names are read once, at construction; the hooks'
// objects (report widgets, panes, the mail system) are asked per candidate.
// Valid while no object of the screen loses or changes its name; a name that
// an object gets otherwise in the meantime is told with taken().
class ObjDefaultNamer {
 public:
  ObjDefaultNamer(scr_record *screen, const char *prefix);
  std::string next();
  void taken(void *object);

 private:
  void note(const char *name, size_t length);

  scr_record *screen_;
  std::string prefix_;
  std::unordered_set<int> used_;  // numbers after the prefix that are names already
  int next_ = 1;                  // every number below it is used
};
