// A game's own DLL, shipped in its program's folder, that imports a DLL nobody shipped.
extern "C" int TollvaneMissingFunction();

extern "C" __declspec(dllexport) int TollvaneEngineStart() { return TollvaneMissingFunction(); }
