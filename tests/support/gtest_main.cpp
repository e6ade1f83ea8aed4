/*
 * Passes the command line to the shared test runner and returns its result.
 */
#include "tests/support/test_main.h"

int main(int argc, char** argv) { return tollvane::testing::runTests(argc, argv); }
