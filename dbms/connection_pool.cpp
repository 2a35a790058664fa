// The connection pool: closed connections kept connected for a DECLARE
// CONNECTION with the same options, oldest trimmed first.
#include <cstdio>
#include <cstring>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

dbm_connection *oldest_pooled(dbm_engine **engine_out, const dbm_engine *only) {
  dbm_connection *oldest = nullptr;
  for (dbm_engine *e = state().engines; e; e = e->next) {
    if (only && e != only) continue;
    for (dbm_connection *c = e->conn_list; c; c = c->next) {
      if ((c->flags & DBM_CONN_POOLED) && (!oldest || c->pool_seq < oldest->pool_seq)) {
        oldest = c;
        *engine_out = e;
      }
    }
  }
  return oldest;
}

void disconnect_pooled(dbm_engine *e, dbm_connection *c) {
  State &s = state();
  dbm_engine *prev = s.current;
  dbm_connection *prev_conn = e->cur_conn;
  s.current = e;
  e->cur_conn = c;
  dbm_call_support(DBM_OP_DISCONNECT);
  e->cur_conn = prev_conn == c ? nullptr : prev_conn;
  dbm_connection_free(c);  // lowers the pooled count
  s.current = prev;
}

}  // namespace

namespace fw::dbms {

int pool_trim(int limit) {
  State &s = state();
  while (s.pooled > 0 && s.pooled >= limit) {
    dbm_engine *e = nullptr;
    dbm_connection *c = oldest_pooled(&e, nullptr);
    if (!c) {
      s.pooled = 0;  // the count had gone wrong; nothing is pooled
      break;
    }
    disconnect_pooled(e, c);
  }
  return s.pooled;
}

void pool_enter(dbm_connection *c) {
  State &s = state();
  dbm_engine *e = c->engine;
  dbm_connection *prev_conn = e->cur_conn;
  e->cur_conn = c;
  dbm_call_support(DBM_OP_POOL_ENTER);
  e->cur_conn = prev_conn == c ? nullptr : prev_conn;
  if (e->default_conn == c) e->default_conn = nullptr;
  // A name no statement can give, so that no lookup finds it.
  char hidden[80];
  std::snprintf(hidden, sizeof hidden, "0x%08x_%.40s", unsigned(s.pool_seq), c->name ? c->name : "");
  if (char *name = sm_strdup(hidden)) {
    sm_ffree(c->name);
    c->name = name;
  }
  for (dbm_connection **at = &e->conn_list; *at; at = &(*at)->next) {
    if (*at == c) {
      *at = c->next;
      break;
    }
  }
  c->next = e->conn_list;
  e->conn_list = c;
  c->flags |= DBM_CONN_POOLED;
  c->pool_seq = s.pool_seq++;
  s.pooled++;
}

void pool_release_engine(dbm_engine *e) {
  dbm_engine *owner = nullptr;
  while (dbm_connection *c = oldest_pooled(&owner, e)) disconnect_pooled(owner, c);
}

}  // namespace fw::dbms

extern "C" {

int dm_set_conn_pool_size(int n) {
  State &s = state();
  if (n >= 0) {
    pool_trim(n + 1);
    s.pool_size = n;
  }
  return s.pool_size;
}

}  // extern "C"
