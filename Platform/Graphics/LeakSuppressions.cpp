// fontconfig keeps its font sets and character sets reachable only through
// offsets it encodes in place of pointers, so the leak checker of sanitized
// builds cannot see that they are still in use. Every program that draws
// text links this library, so the suppression lives here (one definition per
// program: any other suppression belongs in this list).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
