// Container boxes: object rectangles and innermost containers.
#pragma once

#include "display/object_rect.h"
