// Fills the window driver's mail slot (Windows build), so window snapshots
// can be attached to mail messages.
#pragma once

void mail_snapshot_register(void);
