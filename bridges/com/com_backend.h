// The COM backend's one entry: every COM operation of the engine is a
// numbered operation on a request record. The slot is empty until COM has
// started (on Windows only); every caller tests it first.
#pragma once

struct obj_id_record;

extern "C" {

// Operations of com_backend.
enum com_backend_op {
  COM_OP_PROP_GET = 0,          // object, text = member path -> value
  COM_OP_PROP_PUT = 1,          // object, text = member path, value = value text
  COM_OP_CREATE_CLSID = 2,      // text = CLSID text, extra = licence key or none -> id
  COM_OP_CREATE = 3,            // text = class name, extra = licence key or none -> id
  COM_OP_RELEASE_WRAPPERS = 4,  // id: a server object's automation objects are deleted
  COM_OP_DESTROY = 5,           // record: an automation or server object
  COM_OP_CALL = 6,              // id, text = member path, extra = argument text -> value
  COM_OP_SET_HANDLER = 7,       // id, text = event name, value = handler name
  COM_OP_SHUTDOWN = 8,          // the engine ends
  COM_OP_STATUS_TEXT = 9,       // id = status code, value = 512-byte buffer
  COM_OP_RELEASE_ALL = 10,      // every object the backend made
  COM_OP_RECEIVE_ARGS = 11,     // extra = list of targets
  COM_OP_RETURN_ARGS = 12,      // extra = list of sources
  COM_OP_CREATE_RUN = 13,       // text = class name -> id
  COM_OP_QUERY_INTERFACE = 14,  // id, text = interface-id text -> id
  COM_OP_ATTACH = 15            // text = class name -> id of a running object
};

// Size of the buffer of a status text.
enum { COM_STATUS_TEXT_SIZE = 512 };

struct com_request {
  obj_id_record *object;  // the target (looked up from id for ops 4, 6, 7, 14)
  const char *text;       // member path, class text, event name or interface id
  const char *extra;      // argument text, licence key or list of names
  char *value;            // in: value text, handler name or buffer; out: result text
  int id;                 // object id in; new id or status code out
  void *record;           // the object record of a destroy
};

typedef int (*com_backend_fn)(int op, com_request *request);
extern com_backend_fn com_backend;

}  // extern "C"
