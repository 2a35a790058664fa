// Simple MAPI's records and entry types, as the mail transport passes them.
// Windows has them in <mapi.h>; elsewhere they are declared here after the
// published interface, so that a library of the same shape can be loaded.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <mapi.h>
#else
#include <cstdint>

// Fixed at 32 bits because unsigned long is 64 bits wide on many non-Windows systems, while MAPI's
// ULONG is 32 everywhere. Field order and widths in these records must match the loaded library's.
typedef uint32_t ULONG;
typedef uintptr_t ULONG_PTR;
typedef ULONG FLAGS;
typedef ULONG_PTR LHANDLE, *LPLHANDLE;
typedef char *LPSTR;
typedef unsigned char *LPBYTE;
typedef void *LPVOID;

struct MapiFileTagExt {
  ULONG ulReserved;
  // Lengths are byte counts; the transport passes them without the terminating zero.
  ULONG cbTag;
  LPBYTE lpTag;
  ULONG cbEncoding;
  LPBYTE lpEncoding;
};

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  // Null, or a MapiFileTagExt that must stay alive during the send.
  LPVOID lpFileType;
};

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
};
typedef MapiRecipDesc *lpMapiRecipDesc;

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  lpMapiRecipDesc lpOriginator;
  ULONG nRecipCount;
  lpMapiRecipDesc lpRecips;
  ULONG nFileCount;
  MapiFileDesc *lpFiles;
};
typedef MapiMessage *lpMapiMessage;

// Values repeat because they belong to different fields: 0x2 asks for a new session in MAPILogon's
// flags, but for a receipt in a message's flFlags.
enum : ULONG {
  MAPI_ORIG = 0, MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3,
  MAPI_LOGON_UI = 0x1, MAPI_NEW_SESSION = 0x2, MAPI_RECEIPT_REQUESTED = 0x2, MAPI_PASSWORD_UI = 0x20000,
  SUCCESS_SUCCESS = 0
};

typedef ULONG (*LPMAPILOGON)(ULONG_PTR ui_param, LPSTR profile, LPSTR password, FLAGS flags, ULONG reserved,
                             LPLHANDLE session);
typedef ULONG (*LPMAPILOGOFF)(LHANDLE session, ULONG_PTR ui_param, FLAGS flags, ULONG reserved);
typedef ULONG (*LPMAPISENDMAIL)(LHANDLE session, ULONG_PTR ui_param, lpMapiMessage message, FLAGS flags,
                                ULONG reserved);
typedef ULONG (*LPMAPIRESOLVENAME)(LHANDLE session, ULONG_PTR ui_param, LPSTR name, FLAGS flags, ULONG reserved,
                                   lpMapiRecipDesc *recipient);
// Takes back the record that MAPIResolveName allocates; the program's own allocator must not free
// it.
typedef ULONG (*LPMAPIFREEBUFFER)(LPVOID buffer);
#endif
