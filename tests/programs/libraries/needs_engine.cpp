// A game that imports its own DLL (tollvane_engine.dll, in its folder), which in turn imports one
// that is missing: the system cannot start it.
extern "C" __declspec(dllimport) int TollvaneEngineStart();

int main() { return TollvaneEngineStart(); }
