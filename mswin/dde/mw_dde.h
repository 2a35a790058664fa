// DDE of the Windows driver: the server that lets other programs read and
// write the fields of open screens, and the client that links fields to
// other programs' items. One DDEML instance serves both.
//
// What other programs may do is set in the ini section "Stelmaran Dde":
//   DdeServer / DdeClient  "Off" switches the side off at start-up.
//   DdeItems               "screen!field" or "screen!*" entries: the only
//                          fields a request, advise or poke reaches.
//   DdeOpenScreens         screens a connection may open; otherwise only
//                          topics of screens already open are accepted.
//   DdeExecute             "On" lets an execute run "^name" or
//                          "^name(arguments)" whose name
//   DdeExecuteProcedures   lists; nothing else ever runs.
#pragma once

#include <cstddef>
#include <cstdint>

struct scr_record;
struct mw_field_rec;
struct pi_field_rec;

extern "C" {

// The DDE state record; the driver's globals hold it (dde_data).
struct dde_state {
  uint32_t instance;       // DDEML instance, 0 when DDE did not start
  void *service;           // HSZ of the service name (the application name)
  int32_t code_page;       // CP_WINANSI for every string handle
  uint32_t xltable_format;
  uint32_t link_format;
  int32_t server_off;      // 1: incoming connections are refused
  int32_t client_off;      // 1: received data is not written into fields
  int32_t client_linking;  // 1 while the client has made a link: connections open no screens
  void *server_convs;      // dde_server_conv list
  void *client_convs;      // dde_client_conv list
  // Called when a warm link reports new data (screen name, field name).
  int (*notify)(const char *screen, const char *field);
};

// The record (null before the driver allocated it).
dde_state *dde_state_get(void);
// Start-up (after the ini options) and shutdown; 1 done, 0 not started.
int dde_start(void);
void dde_stop(void);
// The advise of a changed field: DDEML asks every advise loop on it again.
void dde_post_advise(const char *screen, const char *field);
// 1 when a server conversation has advise items on the screen's topic.
int dde_srv_topic_advised(const char *screen);
// Writes received data into a field's occurrences (also the client's).
// With all_or_nothing, every piece is checked against the field first and
// nothing is stored unless all fit. What it did:
enum {
  DDE_WRITE_STORED = 1,      // the pieces are in the field
  DDE_WRITE_CLIENT_OFF = 0,  // nothing stored: received data is switched off (sm_dde_client_off)
  DDE_WRITE_BUSY = -1,       // nothing stored: the executive is busy
  DDE_WRITE_NO_SCREEN = -2,  // the screen is no longer open
  DDE_WRITE_NO_FIELD = -3,   // the screen has no such field
  DDE_WRITE_NOT_FIT = -4     // a piece is too long or breaks the field's character edit
};
int dde_write_field_data(const char *data, size_t size, const char *field, scr_record *screen, int all_or_nothing);

// The client's links of a field (the field-window code calls these).
void *dde_link_connect(mw_field_rec *field, const char *name, scr_record *screen);
void *dde_link_restore(mw_field_rec *field, const char *name, scr_record *screen);
void dde_link_disconnect(mw_field_rec *field, const char *name, scr_record *screen);
// The client conversation records: freed one by one at shutdown.
void dde_client_free_all(void);
// The partner ended a client conversation.
void dde_client_disconnected(void *conversation);
// The client's share of the callback.
void *dde_client_data(unsigned type, void *topic, void *item, void *conversation, void *data, uintptr_t word1);
// The clipboard's "Link" block (application, topic, item); 0 when there is
// none or it cannot be read.
int dde_paste_link_clipboard(void *window, char *service, size_t service_size, char *topic, size_t topic_size, char *item,
                       size_t item_size);

// The script functions.
int sm_dde_client_connect_hot(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_connect_warm(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_connect_cold(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_disconnect(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_request(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_poke(const char *service, const char *topic, const char *item, const char *text);
int sm_dde_execute(const char *service, const char *topic, const char *command);
int sm_dde_client_paste_link_hot(const char *field);
int sm_dde_client_paste_link_warm(const char *field);
int sm_dde_client_paste_link_cold(const char *field);
int sm_dde_server_on(void);
int sm_dde_server_off(void);
int sm_dde_client_on(void);
int sm_dde_client_off(void);
}
