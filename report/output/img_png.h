// The PNG reader the report writer's image readers use: the one the
// Windows driver's image cache has too.
#pragma once

#include "platform/images/img_readers.h"
