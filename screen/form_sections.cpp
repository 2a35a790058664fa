// Compiled form sections: hands each record of a compiled screen to its
// section reader.
#include "screen/form_sections.h"

#include <string>

#include "executive/field_values.h"
#include "screen/form_format.h"
#include "screen/form_readers.h"
#include "screen/occurrence_props.h"
#include "screen/sync_tview.h"

namespace {

// Field values of a compiled form: {length, field, occurrence, text} entries,
// each stored through the field value API.
int read_values(cfile *s, const cf_record_header *h, int data_length) {
  int left = data_length;
  for (int k = 0; k < h->count; ++k) {
    if (left < 6) return -1;
    int len = cf_read_u16(s), field = cf_read_u16(s), occ = cf_read_u16(s);
    if (len < 6 || len > left || cf_error(s)) return -1;
    std::string v(static_cast<size_t>(len - 6), '\0');
    if (len > 6 && cf_read(s, v.data(), len - 6) != len - 6) return -1;
    v.resize(v.find('\0') == std::string::npos ? v.size() : v.find('\0'));
    sm_o_putfield(field, occ, v.c_str());
    left -= len;
  }
  return 0;
}

}  // namespace

extern "C" {

int ffile_read_section(const ffile_read_context *c) {
  if (!c || !c->stream || !c->header) return -1;
  cfile *s = c->stream;
  const cf_record_header *h = c->header;
  switch (h->type) {
    case FF_SCREEN: return ffile_read_screen(s, h, c->file_type, c->row, c->col);
    case FF_FIELD_TABLE: return ffile_read_field_count(s, h);
    case FF_FIELDS:
    case FF_FIELDS_MORE: return ffile_read_fields(s, h, c->product_version);
    case FF_TVIEWS: return ffile_read_table_views(s, h);
    case FF_TEXTS: return ffile_read_texts(s, h, c->product_version);
    case FF_TEXT_EDITS: return ffile_read_text_edits(s, h);
    case FF_BOXES: return ffile_read_boxes(s, h);
    case FF_VALUES: return read_values(s, h, c->data_length);
    case FF_OCC_PROPS:
      return c->product_version >= FF_V_OCC_PROPS ? prop_occ_read_section(s, h) : 0;
    case FF_SELECTIONS: return ffile_read_selections(s, h);
    case FF_SCREEN_EDITS: return ffile_read_screen_edits(s, h, c->product_version);
    case FF_CARD_MEMBERS: return ffile_read_card_members(s, h);
    case FF_SYNC: return grp_sync_read(s, h->count);
    default:
      // PENDING: scroll settings (13), groups (16), the older synchronised
      // arrays (17, 18), the service and splitter records (40, 41) come with
      // the occurrence stores, groups, and splitter readers; until then the
      // screen-file reader skips them.
      return 0;
  }
}

}
