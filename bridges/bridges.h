// Bridges: the services start-up calls.
#pragma once
extern "C" {
int web_register_props(void);
int web_hook_prop_callback(void);
int mail_init(void);
int mail_term(void);
// Ops of com_hook.
enum { COM_OP_SHUTDOWN = 8 };  // the engine ends: release every automation object
typedef int (*com_hook_fn)(int op, int arg);
extern com_hook_fn com_hook;  // installed by the automation start-up
// The web-deployment hook, installed while the web-deployment module runs;
// only its presence is asked (charts keep their screen colours then).
typedef int (*web_hook_fn)(int op, void *data);
extern web_hook_fn web_hook;
}
