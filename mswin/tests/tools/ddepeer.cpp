// ddepeer: another program's side of DDE for the tests, through DDEML.
#include <windows.h>
#include <ddeml.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/common/tool_usage.h"

namespace {

// Plays the other program in a DDE conversation, as client or server, and runs a few clipboard and
// window checks that need no DDEML. run takes the options, finishes the window and clipboard
// commands at once, and starts DDEML for the rest. A client command connects, does one transaction
// and prints its outcome; serve and advise stay in pump, the message loop through which DDEML
// reaches callback. A second thread reads standard input and only posts thread messages, so the
// globals holding the served value and the advise countdown are changed on the main thread alone.
const char kUsage[] =
    "usage: ddepeer [--hex] [--xltable] request SERVICE TOPIC ITEM\n"
    "       ddepeer poke SERVICE TOPIC ITEM TEXT\n"
    "       ddepeer execute SERVICE TOPIC COMMAND\n"
    "       ddepeer connect SERVICE TOPIC\n"
    "       ddepeer [--hex] advise SERVICE TOPIC ITEM COUNT\n"
    "       ddepeer [--refuse-pokes] serve SERVICE TOPIC ITEM VALUE\n"
    "       ddepeer window CLASS\n"
    "       ddepeer count CLASS\n"
    "       ddepeer status\n"
    "       ddepeer setlink SERVICE TOPIC ITEM\n"
    "       ddepeer answer TITLE BUTTON-ID\n"
    "request prints the data received (escaped: \\r \\n \\t \\0 \\xHH; --hex: hex bytes), or \"nodata\";\n"
    "--xltable asks for the XLTABLE format instead of CF_TEXT.\n"
    "poke and execute print \"ack\" or \"nack\"; connect prints \"connected\" or \"refused\".\n"
    "advise prints \"advising\" once the hot advise loop runs (or \"refused\"), then \"data TEXT\"\n"
    "for each of COUNT changes; it also ends when its standard input ends.\n"
    "serve offers ITEM of TOPIC under SERVICE with VALUE, prints \"serving\", then a line for each\n"
    "transaction (connect, request, advstart, advstop, poke TEXT, execute TEXT, disconnect); each\n"
    "line of its standard input is the item's new value (advised to every loop); \"quit\" or the end\n"
    "of the input ends it. --refuse-pokes answers pokes with no acknowledgement.\n"
    "window prints \"found\" when a top-level window of the class exists, else \"none\".\n"
    "count prints the number of windows of the class, top-level and child windows alike.\n"
    "status prints the text of the frame's status bar (class zuvframe).\n"
    "setlink puts SERVICE, TOPIC and ITEM on the clipboard in the \"Link\" format.\n"
    "answer presses the button BUTTON-ID (6 yes, 7 no) of the top-level window TITLE: \"answered\",\n"
    "or \"none\" when there is no such window.\n"
    "Status: 0 done, 1 no data, refused or nack, 2 wrong use or DDE not started.\n";

DWORD g_instance = 0;
bool g_hex = false;
bool g_refuse_pokes = false;
// Set in run before the service is registered, because callback compares incoming topic and item
// names with them. g_value is the current item text, replaced by a poke or by a line of input.
std::string g_topic, g_item, g_value;
HSZ g_service_hsz = nullptr, g_item_hsz = nullptr, g_topic_hsz = nullptr;
int g_advise_left = 0;
// The thread that called DdeInitializeA and runs pump; the reader thread and callback post their
// messages to it.
DWORD g_main_thread = 0;
enum { MSG_VALUE = WM_APP + 1, MSG_QUIT = WM_APP + 2 };

// Flushes after each line, since a script waiting on a pipe for "serving" or "advising" would
// otherwise see it only when the buffer fills. The length is passed explicitly, so a NUL inside
// the text does not cut the line.
void line(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Keeps any data on one printable line. The bytes 61 0D 00 give a\r\0, or "61 0d 00" with --hex. A
// backslash is doubled, so a literal \r in the data differs from a carriage return. A terminating
// NUL counts as data and is shown as well.
std::string shown(const BYTE *p, DWORD n) {
  std::string out;
  char buf[8];
  for (DWORD i = 0; i < n; ++i) {
    const unsigned c = p[i];
    if (g_hex) {
      std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", c);
      out += buf;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0) {
      out += "\\0";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string text_of(HSZ h) {
  char buf[256] = "";
  DdeQueryStringA(g_instance, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}

// Copies the bytes out before DdeUnaccessData, after which the pointer may no longer be used. NULs
// are kept; a handle that can't be accessed gives an empty string.
std::string data_text(HDDEDATA data) {
  DWORD n = 0;
  const BYTE *p = DdeAccessData(data, &n);
  if (!p) return {};
  std::string s(reinterpret_cast<const char *>(p), n);
  DdeUnaccessData(data);
  return s;
}

HDDEDATA value_data(HSZ item, UINT format) {
  if (format != CF_TEXT) return nullptr;
  // The size counts the terminating NUL, as CF_TEXT expects: "abc" is sent as 4 bytes. DDEML
  // copies the buffer, so g_value may change afterwards, and it frees the handle once callback has
  // returned it.
  return DdeCreateDataHandle(g_instance, reinterpret_cast<BYTE *>(const_cast<char *>(g_value.c_str())),
                             static_cast<DWORD>(g_value.size() + 1), 0, item, CF_TEXT, 0);
}

// DDEML calls this while the main thread handles messages, in pump or inside a waiting
// DdeClientTransaction. The meaning of the result depends on the type: TRUE or null for connect
// and advstart, a data handle or null for requests, DDE_F flags for poke, execute and advise data.
HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      if (_stricmp(text_of(hsz1).c_str(), g_topic.c_str()) != 0) return nullptr;
      line("connect " + text_of(hsz1));
      return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_DISCONNECT: line("disconnect"); return nullptr;
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
      // XTYP_ADVREQ is DDEML fetching the new value for a loop after DdePostAdvise; it gets the
      // same answer as a request but prints nothing, as pump reports the change with "posted".
      if (_stricmp(text_of(hsz2).c_str(), g_item.c_str()) != 0) return nullptr;
      if (type == XTYP_REQUEST) line("request " + text_of(hsz2));
      return value_data(hsz2, format);
    case XTYP_ADVSTART:
      if (_stricmp(text_of(hsz2).c_str(), g_item.c_str()) != 0 || format != CF_TEXT) return nullptr;
      line("advstart " + text_of(hsz2));
      return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_ADVSTOP: line("advstop " + text_of(hsz2)); return nullptr;
    case XTYP_POKE: {
      const std::string t = data_text(data);
      line("poke " + shown(reinterpret_cast<const BYTE *>(t.data()), static_cast<DWORD>(t.size())));
      if (g_refuse_pokes) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
      // The line above shows the poked bytes whole, but the value stops at the first NUL: "new\0"
      // is stored as "new". Without a NUL, find gives npos and substr takes everything.
      g_value = t.substr(0, t.find('\0'));
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    case XTYP_EXECUTE: {
      const std::string t = data_text(data);
      line("execute " + shown(reinterpret_cast<const BYTE *>(t.data()), static_cast<DWORD>(t.size())));
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    case XTYP_ADVDATA: {
      DWORD n = 0;
      const BYTE *p = data ? DdeAccessData(data, &n) : nullptr;
      line("data " + (p ? shown(p, n) : std::string()));
      if (p) DdeUnaccessData(data);
      // With COUNT 2 the first change leaves 1 and the second leaves 0, which posts MSG_QUIT and
      // ends pump.
      if (--g_advise_left <= 0) PostThreadMessageA(g_main_thread, MSG_QUIT, 0, 0);
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    default: return nullptr;
  }
}

// Standard input, line by line, for serve and advise (a thread of its own:
// the main thread runs the message loop DDEML needs).
DWORD WINAPI read_input(void *) {
  char buf[512];
  while (std::fgets(buf, sizeof buf, stdin)) {
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (s == "quit") break;
    // The string is handed over with the message: pump deletes it.
    PostThreadMessageA(g_main_thread, MSG_VALUE, 0, reinterpret_cast<LPARAM>(new std::string(s)));
  }
  // Reached by "quit" and by the end of input alike. Values posted earlier are ahead of it in the
  // queue, so pump handles them first.
  PostThreadMessageA(g_main_thread, MSG_QUIT, 0, 0);
  return 0;
}

// Runs the message loop until MSG_QUIT; serve takes new values from it.
void pump(bool serving) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before the reader posts
  // Closing the handle does not stop the thread; it goes on reading, and may still be waiting in
  // fgets when pump returns.
  CloseHandle(CreateThread(nullptr, 0, read_input, nullptr, 0, nullptr));
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // Thread messages carry no window. The test keeps a window's own message with the same number
    // from being taken for one of these.
    if (m.hwnd == nullptr && m.message == MSG_QUIT) break;
    if (m.hwnd == nullptr && m.message == MSG_VALUE) {
      auto *s = reinterpret_cast<std::string *>(m.lParam);
      // For advise the lines are dropped; there only the end of the input matters.
      if (serving) {
        g_value = *s;
        // The new value must be stored first, because DDEML answers this call by asking callback
        // for the data of each advise loop.
        DdePostAdvise(g_instance, g_topic_hsz, g_item_hsz);
        line("posted " + g_value);
      }
      delete s;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

struct ClassCount {
  const char *name;
  int count;
};

BOOL CALLBACK count_window(HWND w, LPARAM p) {
  auto *c = reinterpret_cast<ClassCount *>(p);
  char name[64] = "";
  GetClassNameA(w, name, sizeof name);
  if (_stricmp(name, c->name) == 0) ++c->count;
  return TRUE;
}

// Top-level windows and, below each, all its descendants.
BOOL CALLBACK count_tree(HWND w, LPARAM p) {
  count_window(w, p);
  // EnumChildWindows already visits descendants at every depth, so the callback here is
  // count_window. With count_tree, a grandchild would be counted once from the top-level window
  // and again from its parent.
  EnumChildWindows(w, count_window, p);
  return TRUE;
}

// Returns null when no server accepts. The string handles are needed only for the call itself, so
// they are freed whatever the result.
HCONV connect(const char *service, const char *topic) {
  HSZ s = DdeCreateStringHandleA(g_instance, service, CP_WINANSI);
  HSZ t = DdeCreateStringHandleA(g_instance, topic, CP_WINANSI);
  HCONV c = DdeConnect(g_instance, s, t, nullptr);
  DdeFreeStringHandle(g_instance, s);
  DdeFreeStringHandle(g_instance, t);
  return c;
}

int run(int argc, char **argv) {
  int i = 1;
  bool xltable = false;
  // Options are recognised only before the command word; after it, an argument starting with '-'
  // is plain text, so such a value can be poked or served.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--hex") == 0) g_hex = true;
    else if (std::strcmp(argv[i], "--xltable") == 0) xltable = true;
    else if (std::strcmp(argv[i], "--refuse-pokes") == 0) g_refuse_pokes = true;
    else return fw::tools::wrong_use(kUsage);
  }
  if (i >= argc) return fw::tools::wrong_use(kUsage);
  const std::string cmd = argv[i++];
  const int left = argc - i;
  char **a = argv + i;
  if (cmd == "status" && left == 0) {
    HWND frame = FindWindowA("zuvframe", nullptr);
    // The frame is checked first because FindWindowExA with a null parent would search the
    // desktop's children and could find another program's bar.
    HWND bar = frame ? FindWindowExA(frame, nullptr, "msctls_statusbar32", nullptr) : nullptr;
    char text[512] = "";
    // GetWindowTextA would read the caption the system keeps, not the bar's own text.
    if (bar) SendMessageA(bar, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    line(text);
    return bar ? 0 : 1;
  }
  if (cmd == "setlink" && left == 3) {
    std::string block = std::string(a[0]) + '\0' + a[1] + '\0' + a[2] + '\0' + '\0';
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.size());
    if (!g || !OpenClipboard(nullptr)) return 1;
    std::memcpy(GlobalLock(g), block.data(), block.size());
    GlobalUnlock(g);
    EmptyClipboard();
    // Once this succeeds the clipboard owns the memory, so it must not be freed here.
    const bool set = SetClipboardData(RegisterClipboardFormatA("Link"), g) != nullptr;
    CloseClipboard();
    line(set ? "set" : "failed");
    return set ? 0 : 1;
  }
  if (cmd == "answer" && left == 2) {
    HWND w = FindWindowA(nullptr, a[0]);
    const int id = std::atoi(a[1]);
    if (!w) {
      line("none");
      return 1;
    }
    // Posts the notification a click on the button would send to its parent. Posting does not
    // wait, so "answered" says only that the window was found, not that it has acted yet.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
    line("answered");
    return 0;
  }
  if (cmd == "count" && left == 1) {
    ClassCount c{a[0], 0};
    EnumWindows(count_tree, reinterpret_cast<LPARAM>(&c));
    line(std::to_string(c.count));
    return 0;
  }
  if (cmd == "window" && left == 1) {
    const bool found = FindWindowA(a[0], nullptr) != nullptr;
    line(found ? "found" : "none");
    return found ? 0 : 1;
  }
  const bool ok = (cmd == "request" && left == 3) || (cmd == "poke" && left == 4) || (cmd == "execute" && left == 3) ||
                  (cmd == "connect" && left == 2) || (cmd == "advise" && left == 4) || (cmd == "serve" && left == 4);
  if (!ok) return fw::tools::wrong_use(kUsage);
  g_main_thread = GetCurrentThreadId();
  // A client needs no server transactions. The server refuses conversations coming from its own
  // DDEML instance.
  const DWORD flags = cmd == "serve" ? CBF_FAIL_SELFCONNECTIONS : APPCMD_CLIENTONLY;
  if (DdeInitializeA(&g_instance, callback, flags, 0) != DMLERR_NO_ERROR) {
    std::fputs("ddepeer: DDE did not start\n", stderr);
    return 2;
  }
  int status = 0;
  if (cmd == "serve") {
    g_topic = a[1];
    g_item = a[2];
    g_value = a[3];
    g_service_hsz = DdeCreateStringHandleA(g_instance, a[0], CP_WINANSI);
    g_topic_hsz = DdeCreateStringHandleA(g_instance, a[1], CP_WINANSI);
    g_item_hsz = DdeCreateStringHandleA(g_instance, a[2], CP_WINANSI);
    DdeNameService(g_instance, g_service_hsz, nullptr, DNS_REGISTER);
    line("serving");
    pump(true);
    DdeNameService(g_instance, g_service_hsz, nullptr, DNS_UNREGISTER);
  } else {
    HCONV conv = connect(a[0], a[1]);
    if (!conv) {
      // No conversation is reported in the word each command uses for failure, so a script need
      // not tell a missing server from a refusal.
      line(cmd == "poke" || cmd == "execute" ? "nack" : cmd == "request" ? "nodata" : "refused");
      DdeUninitialize(g_instance);
      return 1;
    }
    // connect has no third argument, and for execute a[2] is the command text, so neither makes an
    // item handle.
    HSZ item = cmd == "execute" || cmd == "connect" ? nullptr : DdeCreateStringHandleA(g_instance, a[2], CP_WINANSI);
    const UINT format = xltable ? RegisterClipboardFormatA("XLTABLE") : CF_TEXT;
    if (cmd == "connect") {
      line("connected");
    } else if (cmd == "request") {
      HDDEDATA d = DdeClientTransaction(nullptr, 0, conv, item, format, XTYP_REQUEST, 10000, nullptr);
      DWORD n = 0;
      const BYTE *p = d ? DdeAccessData(d, &n) : nullptr;
      if (p) {
        line(shown(p, n));
        DdeUnaccessData(d);
      } else {
        line("nodata");
        status = 1;
      }
      // A handle returned by a synchronous request belongs to the client, which must free it after
      // its last access.
      if (d) DdeFreeDataHandle(d);
    } else if (cmd == "poke" || cmd == "execute") {
      const char *text = cmd == "poke" ? a[3] : a[2];
      DWORD result = 0;
      // The length includes the terminating NUL. An execute transaction carries no format, hence
      // the 0.
      HDDEDATA r = DdeClientTransaction(reinterpret_cast<BYTE *>(const_cast<char *>(text)),
                                        static_cast<DWORD>(std::strlen(text) + 1), conv, item,
                                        cmd == "poke" ? CF_TEXT : 0, cmd == "poke" ? XTYP_POKE : XTYP_EXECUTE, 10000,
                                        &result);
      // A completed transaction is not enough: the server's answer in result must have DDE_FACK
      // set as well.
      const bool acked = r && (result & DDE_FACK);
      line(acked ? "ack" : "nack");
      status = acked ? 0 : 1;
    } else {  // advise
      // Set before the loop starts, since callback may receive data, and count it down, while the
      // XTYP_ADVSTART transaction is still waiting.
      g_advise_left = std::atoi(a[3]);
      HDDEDATA r = DdeClientTransaction(nullptr, 0, conv, item, format, XTYP_ADVSTART, 10000, nullptr);
      if (!r) {
        line("refused");
        status = 1;
      } else {
        line("advising");
        // A COUNT of 0 skips the wait: the loop is started, reported and stopped at once.
        if (g_advise_left > 0) pump(false);
        DdeClientTransaction(nullptr, 0, conv, item, format, XTYP_ADVSTOP, 10000, nullptr);
      }
    }
    if (item) DdeFreeStringHandle(g_instance, item);
    DdeDisconnect(conv);
  }
  DdeUninitialize(g_instance);
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  // Lines end in a bare LF: the host's scripts read them as they come.
  _setmode(_fileno(stdout), _O_BINARY);
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  return run(argc, argv);
}
