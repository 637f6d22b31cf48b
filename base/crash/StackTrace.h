#pragma once

// Stack traces of the calling thread and their symbolised text, as the crash handling writes
// them to the log under "CrashLog".
//
// A trace is a list of code addresses, innermost first: return addresses, except that the
// first address of a trace walked from a crash is the faulting instruction itself. A trace
// line reads
//   0x5581c2a4be10: TPlayerEngine::Process(int) +0001A (player/PlayerEngine.cpp, line 412)
// with the demangled name of the symbol that holds the address, the distance from the
// symbol's start (hexadecimal, at least five digits) and, where the debug information tells,
// the source file (its last three path components) and line; "???" and +00000 for an address
// no symbol holds. Names and lines of the module that holds this code (the plug-in's library,
// or the program it is linked into) come from its symbol table and its DWARF information
// (libbacktrace); the frames of every other module (the host's, the system libraries') are
// named from their dynamic symbols (dladdr), without file and line: reading every loaded
// module's symbols and debug files would cost each process tens of megabytes, and the
// addresses in the log are enough for a symboliser afterwards. An empty trace is the single
// line "StackWalk failed".
//
// Symbolising allocates nothing on the heap (the symbol reader maps its memory, the demangler
// works on the stack) and writes through a sink, so the crash handler calls it from a signal
// handler. The symbol reader is set up on first use, once per process; two threads crashing at
// once may both set it up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TStackTrace {
  static constexpr int kCapacity = 128;
  uintptr_t mAddresses[kCapacity] = {};
  int mCount = 0;
  // The first address is the faulting instruction, not a return address.
  bool mStartsAtFault = false;
};

// The calling thread's stack, without the frames of the capture itself.
TStackTrace CaptureCurrentStack();

// The stack of a crashed thread, called on that thread from its signal handler with the
// handler's context (a ucontext_t): the faulting instruction first, then its callers; the
// first `skip` addresses are dropped. When the walk cannot find the faulting frame the trace
// holds the faulting address alone.
TStackTrace WalkStack(const void* signalContext, int skip);

using TTraceLineSink = void (*)(void* context, const char* line);

// One line per address (or the single "StackWalk failed") to the sink.
void SymbolizeStack(const TStackTrace& trace, TTraceLineSink sink, void* context);
std::vector<std::string> SymbolizeStack(const TStackTrace& trace);

// The symbol reader, set up once per process (also on the first symbolising).
void InitializeSymbols();
bool SymbolsReady();
// Reads the symbols of the module that holds this code ahead of the first trace (once per
// process).
void LoadModuleSymbols();

// ---- the pieces of a line

// The maximum length of a symbol name (longer names are cut) and of a line.
inline constexpr std::size_t kTraceSymbolNameCapacity = 260;
inline constexpr std::size_t kTraceLineCapacity = 4096;

// The path from the character behind the third '/' from the end: "/a/b/c/d/file.cpp" gives
// "c/d/file.cpp"; a path with fewer separators is kept whole.
const char* ShortSourcePath(const char* path);

// "0x<address>: <name> +<displacement>" and, with a file, " (<short file>, line <line>)",
// cut to kTraceLineCapacity - 1 characters. Writes into a buffer of kTraceLineCapacity bytes.
void FormatTraceLine(char* buffer, uintptr_t address, const char* name, uintptr_t displacement, const char* file,
                     unsigned line);
