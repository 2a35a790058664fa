// The COM bridge's and object API's process-wide state, outside the Windows
// backend's own objects: one object, each part commented. fw::com::reset()
// puts it back as the program starts (tests).
#pragma once

#include <string>
#include <vector>

struct com_component_system;

namespace fw::com {

// The component systems (object_api.cpp).
struct ObjectApi {
  std::vector<const com_component_system *> systems;  // by number - 1; null: never registered
  int current = 0;                                   // the current system's number
  std::string error_handler;                         // sm_obj_onerror's name; empty: none
};

// The COM status (com_status.cpp).
struct Status {
  int code = 0;                // HRESULT of the last recorded outcome
  bool has_text = false;       // a text goes with it
  std::string text;            // its text
  bool has_handler = false;    // sm_com_onerror named a handler (an empty name counts)
  std::string handler;         // the COM error handler's name
  bool quiet = false;          // error reporting off (attaching to a running object)
};

// ActiveX property names (ax_props.cpp), sorted by name ignoring case.
struct AxName {
  std::string name;
  int id;  // 10240 plus its registration number
};
struct AxNames {
  std::vector<AxName> names;
};

struct State {
  ObjectApi objects;  // the component systems and the object error handler
  Status status;      // the COM status and its handler
  AxNames ax;         // the ActiveX property names met
};

State &state();
void reset();

}  // namespace fw::com
