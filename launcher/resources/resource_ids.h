// Resource numbers that tollvane.rc gives and the launcher's code looks up.
#pragma once

// The failure box's manifest. Not 1 to 16, the numbers the loaders read manifests from by
// themselves (Wine reads 2 of a program as well as of a library): this one is read only when a
// box is shown.
#define TOLLVANE_BOX_MANIFEST_ID 101
