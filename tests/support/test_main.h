// Runs every selected test; a skipped test fails the run unless --allow-skips is given.
#pragma once

namespace tollvane::testing {

int runTests(int argc, char** argv);

}  // namespace tollvane::testing
