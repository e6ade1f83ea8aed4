// A DLL that the tests build and never ship beside the program that imports it
// (tests/programs/needs_component.cpp), so that its start fails in the loader for real.
extern "C" __declspec(dllexport) int tollvaneTestComponent() { return 7; }
