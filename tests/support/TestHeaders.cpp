// The program that makes the test programs' precompiled headers (tests/CMakeLists.txt): it
// compiles with them as the test programs do, and does nothing.
int main() { return 0; }
