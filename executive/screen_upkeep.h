// Executive upkeep of a screen after its fields changed.
#pragma once

struct scr_record;

extern "C" {
// Sorts the screen's fields into position order (element table).
void nav_sort_fields(scr_record *screen);
// Recomputes member ranges and counts of the screen's groups.
void edit_groups_rebuild(scr_record *screen);
// Rebuilds the screen's field-name index.
void edit_name_index_build(scr_record *screen);
}
