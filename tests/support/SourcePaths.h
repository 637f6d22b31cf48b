#pragma once

// The checkout's folders as the test programs find them: the source folder (resources/, the
// code the tests read) and tests/data. Every test program's files see this header (the build
// includes it ahead of each), and the folders' names are compiled into tests/support alone, so
// that every other test file compiles to the same object from any checkout and the compiler
// cache serves a clone in another folder what an earlier build compiled.

namespace TestEnvironment {

const char* SourceFolder();
const char* TestDataFolder();
// A file or folder of the checkout or of the build tree, named from the top of it. The build
// names the helper programs, plug-ins and scripts that the tests start this way
// (lumbo_test_paths in cmake/LumboTargets.cmake), for the same reason.
const char* InSourceTree(const char* relative);
const char* InBuildTree(const char* relative);

}  // namespace TestEnvironment

#define LUMBO_SOURCE_DIR (::TestEnvironment::SourceFolder())
#define LUMBO_TEST_DATA_DIR (::TestEnvironment::TestDataFolder())
