#include "base/crash/StackTrace.h"

#include <backtrace.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <ucontext.h>
#include <atomic>
#include <cstring>

// The demangler of the GNU tool chain's libiberty: its callback form builds the name on the
// stack and calls back with the pieces, without touching the heap.
extern "C" int cplus_demangle_v3_callback(const char* mangled, int options,
                                          void (*callback)(const char* piece, std::size_t length, void* opaque),
                                          void* opaque);

namespace {

// Function arguments and cv-qualifiers, as the binary tools print demangled names.
constexpr int kDemangleOptions = (1 << 0) | (1 << 1);
// The demangler's stack use grows with the name; longer names are printed as they are.
constexpr std::size_t kLongestDemangledName = 512;

std::atomic<backtrace_state*> gSymbolReader{nullptr};
std::atomic<bool> gSymbolsReady{false};
std::atomic<bool> gModulesLoaded{false};

void IgnoreReaderError(void*, const char*, int) {}

// ---- text building without the heap

class TTextBuilder {
public:
  TTextBuilder(char* buffer, std::size_t capacity) : mBuffer(buffer), mCapacity(capacity) { mBuffer[0] = 0; }

  void Append(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length && mLength + 1 < mCapacity; ++i) {
      mBuffer[mLength++] = text[i];
    }
    mBuffer[mLength] = 0;
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }

  void AppendHex(uintptr_t value, int minimumDigits, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[2 * sizeof(uintptr_t)];
    int count = 0;
    do {
      reversed[count++] = digits[value & 0xF];
      value >>= 4;
    } while (value != 0);
    while (count < minimumDigits && count < static_cast<int>(sizeof(reversed))) {
      reversed[count++] = '0';
    }
    while (count > 0) {
      Append(&reversed[--count], 1);
    }
  }

  void AppendDecimal(unsigned value) {
    char reversed[16];
    int count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) {
      Append(&reversed[--count], 1);
    }
  }

private:
  char* mBuffer;
  std::size_t mCapacity;
  std::size_t mLength = 0;
};

void AppendDemangledPiece(const char* piece, std::size_t length, void* opaque) {
  static_cast<TTextBuilder*>(opaque)->Append(piece, length);
}

// The readable form of a symbol name into a buffer of kTraceSymbolNameCapacity bytes.
void Demangle(const char* symbol, char* buffer) {
  TTextBuilder name(buffer, kTraceSymbolNameCapacity);
  if (symbol[0] == '_' && symbol[1] == 'Z' && std::strlen(symbol) <= kLongestDemangledName &&
      cplus_demangle_v3_callback(symbol, kDemangleOptions, &AppendDemangledPiece, &name) != 0) {
    return;
  }
  TTextBuilder raw(buffer, kTraceSymbolNameCapacity);
  raw.Append(symbol);
}

struct TSymbolAnswer {
  const char* mName = nullptr;
  uintptr_t mStart = 0;
};

void TakeSymbol(void* data, uintptr_t, const char* name, uintptr_t start, uintptr_t) {
  TSymbolAnswer* answer = static_cast<TSymbolAnswer*>(data);
  if (name) {
    answer->mName = name;
    answer->mStart = start;
  }
}

struct TLineAnswer {
  const char* mFile = nullptr;
  unsigned mLine = 0;
};

// The first answer is the innermost function at the address (an inlined one, where inlined).
int TakeLine(void* data, uintptr_t, const char* file, int line, const char*) {
  TLineAnswer* answer = static_cast<TLineAnswer*>(data);
  if (!file) {
    return 0;
  }
  answer->mFile = file;
  answer->mLine = static_cast<unsigned>(line);
  return 1;
}

void SymbolizeAddress(backtrace_state* reader, uintptr_t address, bool exact, char* line) {
  // A return address lies behind its call, possibly already in the next line or function.
  const uintptr_t lookup = exact || address == 0 ? address : address - 1;
  TSymbolAnswer symbol;
  TLineAnswer source;
  if (reader) {
    backtrace_syminfo(reader, lookup, &TakeSymbol, &IgnoreReaderError, &symbol);
    backtrace_pcinfo(reader, lookup, &TakeLine, &IgnoreReaderError, &source);
  }
  if (!symbol.mName) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(lookup), &info) != 0 && info.dli_sname && info.dli_saddr) {
      symbol.mName = info.dli_sname;
      symbol.mStart = reinterpret_cast<uintptr_t>(info.dli_saddr);
    }
  }
  char name[kTraceSymbolNameCapacity];
  uintptr_t displacement = 0;
  if (symbol.mName) {
    Demangle(symbol.mName, name);
    displacement = address - symbol.mStart;
  } else {
    std::strcpy(name, "???");
  }
  FormatTraceLine(line, address, name, displacement, source.mFile, source.mLine);
}

void AppendLine(void* context, const char* line) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

}  // namespace

__attribute__((noinline)) TStackTrace CaptureCurrentStack() {
  void* frames[TStackTrace::kCapacity + 1];
  const int count = backtrace(frames, TStackTrace::kCapacity + 1);
  TStackTrace trace;
  // The trace starts at the return address into the caller. Before it stand this function and
  // whatever sits between it and the walk (a sanitizer's wrapper of backtrace, for one).
  void* const intoCaller = __builtin_return_address(0);
  int first = 1;
  for (int i = 0; i < count; ++i) {
    if (frames[i] == intoCaller) {
      first = i;
      break;
    }
  }
  for (int i = first; i < count && trace.mCount < TStackTrace::kCapacity; ++i) {
    trace.mAddresses[trace.mCount++] = reinterpret_cast<uintptr_t>(frames[i]);
  }
  return trace;
}

TStackTrace WalkStack(const void* signalContext, int skip) {
  TStackTrace trace;
  const ucontext_t* context = static_cast<const ucontext_t*>(signalContext);
  const uintptr_t faultAddress = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
  void* frames[TStackTrace::kCapacity + 16];
  const int count = backtrace(frames, TStackTrace::kCapacity + 16);
  // The walk passes the handler's own frames and the signal frame, then the faulting one.
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<uintptr_t>(frames[i]) == faultAddress) {
      first = i;
      break;
    }
  }
  if (first < 0) {
    if (skip == 0) {
      trace.mAddresses[trace.mCount++] = faultAddress;
      trace.mStartsAtFault = true;
    }
    return trace;
  }
  for (int i = first + skip; i < count && trace.mCount < TStackTrace::kCapacity; ++i) {
    trace.mAddresses[trace.mCount++] = reinterpret_cast<uintptr_t>(frames[i]);
  }
  trace.mStartsAtFault = skip == 0;
  return trace;
}

void InitializeSymbols() {
  if (!gSymbolReader.load(std::memory_order_acquire)) {
    // The executable is found by the reader itself; the shared objects through the loader.
    backtrace_state* reader = backtrace_create_state(nullptr, 1, &IgnoreReaderError, nullptr);
    backtrace_state* expected = nullptr;
    // A reader made by a second thread at the same time stays unused (the reader is never freed).
    gSymbolReader.compare_exchange_strong(expected, reader, std::memory_order_acq_rel);
  }
  gSymbolsReady.store(true, std::memory_order_release);
}

bool SymbolsReady() { return gSymbolsReady.load(std::memory_order_acquire); }

void LoadModuleSymbols() {
  if (gModulesLoaded.exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  if (!SymbolsReady()) {
    InitializeSymbols();
  }
  // The reader takes in every loaded module on its first lookup.
  if (backtrace_state* reader = gSymbolReader.load(std::memory_order_acquire)) {
    TLineAnswer ignored;
    backtrace_pcinfo(reader, reinterpret_cast<uintptr_t>(&LoadModuleSymbols), &TakeLine, &IgnoreReaderError,
                     &ignored);
  }
}

void SymbolizeStack(const TStackTrace& trace, TTraceLineSink sink, void* context) {
  if (!SymbolsReady()) {
    InitializeSymbols();
  }
  if (trace.mCount == 0) {
    sink(context, "StackWalk failed");
    return;
  }
  LoadModuleSymbols();
  backtrace_state* reader = gSymbolReader.load(std::memory_order_acquire);
  char line[kTraceLineCapacity];
  for (int i = 0; i < trace.mCount; ++i) {
    SymbolizeAddress(reader, trace.mAddresses[i], i == 0 && trace.mStartsAtFault, line);
    sink(context, line);
  }
}

std::vector<std::string> SymbolizeStack(const TStackTrace& trace) {
  std::vector<std::string> lines;
  SymbolizeStack(trace, &AppendLine, &lines);
  return lines;
}

const char* ShortSourcePath(const char* path) {
  int separators = 0;
  for (const char* p = path + std::strlen(path); p-- > path;) {
    if (*p == '/' && ++separators == 3) {
      return p + 1;
    }
  }
  return path;
}

void FormatTraceLine(char* buffer, uintptr_t address, const char* name, uintptr_t displacement, const char* file,
                     unsigned line) {
  TTextBuilder text(buffer, kTraceLineCapacity);
  // As the C library prints a pointer.
  if (address == 0) {
    text.Append("(nil)");
  } else {
    text.Append("0x");
    text.AppendHex(address, 1, false);
  }
  text.Append(": ");
  text.Append(name);
  text.Append(" +");
  text.AppendHex(displacement, 5, true);
  if (file) {
    text.Append(" (");
    text.Append(ShortSourcePath(file));
    text.Append(", line ");
    text.AppendDecimal(line);
    text.Append(")");
  }
}
