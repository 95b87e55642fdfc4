// Links every library the app links and does nothing: what any launch of the
// app costs before its own work.
int main() {
    return 0;
}
