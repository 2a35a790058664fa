// Screen property handlers: the hook they ask about components.
#pragma once

extern "C" {
// The service hook: SCREEN_SERVICE_COMPONENT with 0 or 1 makes a screen a
// plain screen or a component; the compiled form's service records (type
// 40) are read and written through it. A slot the engine itself never fills.
enum {
  SCREEN_SERVICE_READ = 12,       // (0, ffile_hook_record) a service record of a screen file
  SCREEN_SERVICE_FREED = 13,      // (0, screen) a screen is being freed
  SCREEN_SERVICE_COMPONENT = 14,
  SCREEN_SERVICE_WRITE = 15       // (0, ffile_hook_write) write a screen's service records
};
typedef int (*screen_service_fn)(int op, int arg, void *data);
extern screen_service_fn screen_service_hook;
}
