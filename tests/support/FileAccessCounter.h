#pragma once

#include <cstdint>

// The file-access counter of the test programs: a program that asks for a count stands in for
// the C library's open, open64, openat, openat64, fopen and fopen64, counts each call on the
// calling thread and hands it on. A test runs the code under test on a thread of its own and
// expects that thread's count to stay as it was (the real-time paths open no file).
namespace FileAccessCounter {

// The files the calling thread opened (or tried to) since it started.
int64_t ThreadFileOpenCount();

}  // namespace FileAccessCounter
