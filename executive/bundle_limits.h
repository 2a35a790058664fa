// Data bundles: the limit on the number of bundles.
#pragma once

extern "C" {
// Returns the bundle limit; a positive value sets it first.
int bnd_limit(int value);
}
