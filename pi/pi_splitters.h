// Splitters through the driver: every frameset of a shown form gets a
// driver splitter window, outer framesets first, and the core's splitter
// requests about sizes and panes go to the driver. The layer's hook sits in
// front of the core's in the splitter slot.
#pragma once

#include "screen/objects.h"

struct pi_form_rec;
struct split_splitter;

extern "C" {

// The record of a frameset that has a driver splitter: its extension
// record of tag 4. The driver keeps its own data behind it.
struct pi_splitter_rec {
  ext_node head;
  split_splitter *frameset;
  pi_form_rec *form;
};

// Chains pi_splitter_hook in front of the splitter slot (the core's own
// hook first when the slot is empty).
void pi_splitter_install(void);
// Takes the layer's hook out again, the previous one back.
void pi_splitter_uninstall(void);
int pi_splitter_hook(int code, int arg, void *data);
// The frameset's record, null without a driver splitter.
pi_splitter_rec *pi_splitter_record(split_splitter *frameset);
}
