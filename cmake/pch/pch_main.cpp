// Compiled only to make the shared precompiled header of the test programs
// (they are position-independent executables, so they cannot share the
// libraries' header).
int main() { return 0; }
