// Java, EJB and JCo objects of the object API (systems 8, 9 and 7).
#include "bridges/com/object_api.h"
#include "bridges/java/jvm_state.h"

extern "C" const com_component_system *jvm_component_system(int mode) {
  static const com_component_system systems[3] = {};
  return &systems[mode < 0 || mode > 2 ? 0 : mode];
}
