// Boxes shown by another process: found by that process's id, read with the ordinary window calls
// (caption, text, buttons, icon) and closed with their OK button, as a player would.
#pragma once

#ifdef _WIN32

#include <vector>

#include "selftest/verdict.h"

namespace tollvane::selftest {

// The visible dialog windows (a message box is one) that the process owns.
std::vector<void*> dialogsOf(unsigned long processId);

SeenBox readBox(void* dialog);

// Presses OK; false when the box has gone already.
bool pressOk(void* dialog);

}  // namespace tollvane::selftest

#endif
