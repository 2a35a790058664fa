// Compiled form sections: hands each record of a compiled screen to its
// section reader.
#include "screen/form_sections.h"

#include <string>

#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/splitter.h"
#include "foundation/streams/record_file.h"
#include "screen/form_format.h"
#include "screen/form_readers.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_screen.h"
#include "screen/sync_tview.h"


extern "C" {

// The answer must stay in step with ffile_read_section: a type given a case there but missing here
// would go to the foreign-record hook. Types 12, 21, FF_CONTROLS and CF_END_RECORD are known here
// yet have no case there, so they are passed over with 0.
int ffile_known_record(int type) {
  switch (type) {
    case FF_SCREEN: case FF_FIELD_TABLE: case 12: case FF_SCROLLING: case FF_FIELDS_MORE:
    case FF_GROUPS: case FF_SYNC_OLD1: case FF_SYNC_OLD2: case FF_TVIEWS: case FF_TEXTS: case 21:
    case FF_VALUES: case FF_SELECTIONS: case FF_BOXES: case FF_OCC_CONTROLS: case FF_TEXT_EDITS:
    case FF_OCC_PROPS: case FF_SCREEN_EDITS: case FF_CONTROLS: case FF_SYNC: case FF_CARD_MEMBERS:
    case FF_SERVICE: case FF_SPLITTERS: case FF_FIELDS: case CF_END_RECORD:
      return 1;
    default: return 0;
  }
}

// Each reader's result is returned unchanged. FF_SCREEN has to come before the other sections,
// because its reader pushes the screen that they fill.
int ffile_read_section(const ffile_read_context *c) {
  if (!c || !c->stream || !c->header) return -1;
  cfile *s = c->stream;
  const cf_record_header *h = c->header;
  // Hooks take a single pointer, so stream and header travel together in this record.
  ffile_hook_record record{s, h};
  switch (h->type) {
    case FF_SCREEN: {
      // A null record tells the splitter hook that this is the set-up call; the FF_SPLITTERS case
      // uses the same operation with the record to read. A failure from the hook replaces the 0.
      int rc = ffile_read_screen(s, h, c->file_type, c->row, c->col);
      // The splitter component sets up a screen with splitters as soon as
      // its record stands.
      if (rc == 0 && c->file_type == CF_TYPE_SPLIT_SCREEN && splitter_hook)
        rc = splitter_hook(SPLIT_OP_READ, 0, nullptr);
      return rc;
    }
    case FF_FIELD_TABLE: return ffile_read_field_count(s, h);
    case FF_FIELDS:
    case FF_FIELDS_MORE: return ffile_read_fields(s, h, c->product_version);
    case FF_TVIEWS: return ffile_read_table_views(s, h);
    case FF_TEXTS: return ffile_read_texts(s, h, c->product_version);
    case FF_TEXT_EDITS: return ffile_read_text_edits(s, h);
    case FF_BOXES: return ffile_read_boxes(s, h);
    case FF_VALUES: return scrl_read_initial_texts(s, h, c->data_length);
    case FF_SCROLLING: return scrl_read_scroll_records(s, h);
    case FF_SYNC_OLD1:
    case FF_SYNC_OLD2: return grp_sync_read_old(s, h->count);
    case FF_OCC_CONTROLS: return prop_occ_read_section(s, h);
    case FF_OCC_PROPS:
      // For a product version below FF_V_OCC_PROPS the content stays unread and the result is
      // still 0, so moving past it is left to the caller.
      return c->product_version >= FF_V_OCC_PROPS ? prop_occ_read_section(s, h) : 0;
    case FF_SELECTIONS: return ffile_read_selections(s, h);
    case FF_SCREEN_EDITS: return ffile_read_screen_edits(s, h, c->product_version);
    case FF_CARD_MEMBERS: return ffile_read_card_members(s, h);
    case FF_SYNC: return grp_sync_read(s, h->count);
    // Without an installed hook the record counts as success and nothing is consumed, so the rest
    // of the form can still load.
    case FF_SERVICE: return screen_service_hook ? screen_service_hook(SCREEN_SERVICE_READ, 0, &record) : 0;
    case FF_SPLITTERS: return splitter_hook ? splitter_hook(SPLIT_OP_READ, 0, &record) : 0;
    case FF_GROUPS: return edit_groups_read(s, h);
    default: return 0;
  }
}

}
