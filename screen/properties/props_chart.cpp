// The chart table of the box kind: every chart property id, answered by the
// chart record's getter and setter.
#include "display/chart_props.h"
#include "screen/objects.h"
#include "screen/properties/props_family.h"

namespace {

// title (30); the codes 1-59 at 170 on (173-175 and 180 are no chart
// properties); the y1 (and y_) and y2 axis rows.
constexpr int kFirstIds[] = {30, 171, 172, 176, 177, 178, 179};
constexpr int kRows = sizeof kFirstIds / sizeof kFirstIds[0] + (229 - 181 + 1) + (293 - 270 + 1);

struct ChartTable {
  prop_table_entry rows[kRows + 1];
  ChartTable() {
    int n = 0;
    for (int id : kFirstIds) rows[n++].id = id;
    for (int id = 181; id <= 229; ++id) rows[n++].id = id;
    for (int id = 270; id <= 293; ++id) rows[n++].id = id;
    rows[n].id = 0;
  }
};

}  // namespace

namespace fw::props {
const prop_kind_desc *chart_descs() {
  static const ChartTable table;
  static const prop_kind_desc kDescs[] = {{OBJ_BOX, table.rows, PROP_ROW_ID, chart_prop_get, chart_prop_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
