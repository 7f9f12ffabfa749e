// alert.h -- the modal alert box: an icon, a text and a row or column of buttons.
// The declarations are public, in brix/alert.h.
#pragma once

#include "brix/alert.h"

namespace brix {

// Puts the alert state back to its program-start values (its menu goes with ResetMenus).
void ResetAlert();

}  // namespace brix
