// textfield.h -- numeric entry: the one-line text field, its clipboard, and the modal EditReal.
// The declarations are public, in brix/textfield.h; here the Reset calls of the tests.
#pragma once

#include "brix/textfield.h"

namespace brix {

// Puts the edit buffer, clipboard and focus of brix/textfield.h back to their program-start values.
void ResetTextFields();

}  // namespace brix
