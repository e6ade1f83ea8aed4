// A game that imports a DLL (tests/programs/component) which the tests leave out of its folder: the
// loader then ends it before it runs, with STATUS_DLL_NOT_FOUND (0xC0000135), as a game whose
// Visual C++ runtime is missing ends.
extern "C" __declspec(dllimport) int tollvaneTestComponent();

int main() { return tollvaneTestComponent(); }
