#include "base/crash/StackTrace.h"

#include <backtrace.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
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

// ---- the module the reader takes in
//
// The reader would take in the symbols and the debug information of every module loaded (the
// host's and every library's, their separate debug files included: tens of megabytes and a
// tenth of a second on a machine with debug symbol packages), on the first lookup. It takes in
// the module that holds this code alone: the loader's module list, which it walks while it
// sets itself up, shows it that module only (the link wraps dl_iterate_phdr for that,
// base/CMakeLists.txt). Frames in other modules are named from their dynamic symbols, and
// their addresses in the log are enough for a symboliser afterwards.

using TModuleVisit = int (*)(dl_phdr_info* info, std::size_t size, void* data);

// True on a thread while the reader sets itself up through it. Static TLS: the crash path
// reads it in a signal handler.
__attribute__((tls_model("initial-exec"))) thread_local bool tOwnModuleOnly = false;

class TOwnModuleOnlyScope {
public:
  TOwnModuleOnlyScope() : mPrevious(tOwnModuleOnly) { tOwnModuleOnly = true; }
  ~TOwnModuleOnlyScope() { tOwnModuleOnly = mPrevious; }
  TOwnModuleOnlyScope(const TOwnModuleOnlyScope&) = delete;
  TOwnModuleOnlyScope& operator=(const TOwnModuleOnlyScope&) = delete;

private:
  bool mPrevious;
};

bool ModuleHolds(const dl_phdr_info* info, uintptr_t address) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz) {
      return true;
    }
  }
  return false;
}

uintptr_t OwnCodeAddress();

struct TOwnModuleVisit {
  TModuleVisit mVisit;
  void* mData;
};

int VisitOwnModuleOnly(dl_phdr_info* info, std::size_t size, void* data) {
  const TOwnModuleVisit* visit = static_cast<const TOwnModuleVisit*>(data);
  return ModuleHolds(info, OwnCodeAddress()) ? visit->mVisit(info, size, visit->mData) : 0;
}

// Whether the module that holds this code is the program itself (the loader lists the
// program first, without a name), and where a shared object's file is.
struct TOwnModule {
  bool mFound = false;
  bool mIsProgram = false;
  const char* mPath = nullptr;
};

int FindOwnModule(dl_phdr_info* info, std::size_t, void* data) {
  if (!ModuleHolds(info, OwnCodeAddress())) {
    return 0;
  }
  TOwnModule* own = static_cast<TOwnModule*>(data);
  own->mFound = true;
  own->mIsProgram = !info->dlpi_name || info->dlpi_name[0] == 0;
  own->mPath = own->mIsProgram ? nullptr : info->dlpi_name;
  return 1;
}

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

uintptr_t OwnCodeAddress() { return reinterpret_cast<uintptr_t>(&LoadModuleSymbols); }

// ---- the reader's sort
//
// The reader sorts the module's symbols (some 60,000 in the plug-in) and its debug records
// with a sort of its own that swaps byte by byte: a fifth of the time that making the first
// instance takes. Its calls come here instead (the link wraps it too): a quicksort that swaps
// by words, on the calling thread's stack and without the heap, as the crash path needs.

using TElementCompare = int (*)(const void* a, const void* b);

// The largest element sorted here (the reader's records are a few words each); larger ones
// go to the reader's own sort.
constexpr std::size_t kLargestSortedElement = 64;
// Below this many elements a range is sorted by insertion.
constexpr std::size_t kInsertionSortElements = 12;

void SwapElements(char* a, char* b, std::size_t size) {
  std::size_t i = 0;
  for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, a + i, sizeof(word));
    std::memcpy(a + i, b + i, sizeof(word));
    std::memcpy(b + i, &word, sizeof(word));
  }
  for (; i < size; ++i) {
    const char byte = a[i];
    a[i] = b[i];
    b[i] = byte;
  }
}

void InsertionSortElements(char* base, std::size_t count, std::size_t size, TElementCompare compare) {
  char held[kLargestSortedElement];
  for (std::size_t i = 1; i < count; ++i) {
    char* at = base + i * size;
    if (compare(at - size, at) <= 0) {
      continue;
    }
    std::memcpy(held, at, size);
    char* hole = at;
    do {
      std::memcpy(hole, hole - size, size);
      hole -= size;
    } while (hole > base && compare(hole - size, held) > 0);
    std::memcpy(hole, held, size);
  }
}

// Hoare's partition around the median of the first, middle and last elements; the smaller
// side is sorted by recursion (so the depth stays below the logarithm of the count), the
// larger one by the loop.
void SortElements(char* base, std::size_t count, std::size_t size, TElementCompare compare) {
  char pivot[kLargestSortedElement];
  while (count > kInsertionSortElements) {
    char* first = base;
    char* middle = base + (count / 2) * size;
    char* last = base + (count - 1) * size;
    if (compare(middle, first) < 0) {
      SwapElements(middle, first, size);
    }
    if (compare(last, middle) < 0) {
      SwapElements(last, middle, size);
      if (compare(middle, first) < 0) {
        SwapElements(middle, first, size);
      }
    }
    std::memcpy(pivot, middle, size);
    std::ptrdiff_t low = -1;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(count);
    for (;;) {
      do {
        ++low;
      } while (compare(base + low * static_cast<std::ptrdiff_t>(size), pivot) < 0);
      do {
        --high;
      } while (compare(pivot, base + high * static_cast<std::ptrdiff_t>(size)) < 0);
      if (low >= high) {
        break;
      }
      SwapElements(base + low * static_cast<std::ptrdiff_t>(size), base + high * static_cast<std::ptrdiff_t>(size),
                   size);
    }
    const std::size_t left = static_cast<std::size_t>(high) + 1;
    const std::size_t right = count - left;
    if (left < right) {
      SortElements(base, left, size, compare);
      base += left * size;
      count = right;
    } else {
      SortElements(base + left * size, right, size, compare);
      count = left;
    }
  }
  InsertionSortElements(base, count, size, compare);
}

}  // namespace

extern "C" void __real_backtrace_qsort(void* base, std::size_t count, std::size_t size, TElementCompare compare);

extern "C" void __wrap_backtrace_qsort(void* base, std::size_t count, std::size_t size, TElementCompare compare) {
  if (size == 0 || size > kLargestSortedElement) {
    __real_backtrace_qsort(base, count, size, compare);
    return;
  }
  SortElements(static_cast<char*>(base), count, size, compare);
}

extern "C" int __real_dl_iterate_phdr(TModuleVisit visit, void* data);

// Every call of dl_iterate_phdr in the modules linked with this layer comes here: the reader's
// while it sets itself up on this thread sees the module that holds this code alone, every
// other one the loader's whole list.
extern "C" int __wrap_dl_iterate_phdr(TModuleVisit visit, void* data) {
  if (!tOwnModuleOnly) {
    return __real_dl_iterate_phdr(visit, data);
  }
  TOwnModuleVisit own{visit, data};
  return __real_dl_iterate_phdr(&VisitOwnModuleOnly, &own);
}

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
    // The reader opens the file it is given first, as the program's: the program finds itself;
    // a shared object (the plug-in in a host) names its own file, so that the reader does not
    // take in the host's program, which the loader's list then shows it no more.
    TOwnModule own;
    __real_dl_iterate_phdr(&FindOwnModule, &own);
    const char* file = own.mFound && !own.mIsProgram ? own.mPath : nullptr;
    backtrace_state* reader = backtrace_create_state(file, 1, &IgnoreReaderError, nullptr);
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
  // The reader takes in the module on its first lookup.
  const TOwnModuleOnlyScope ownModule;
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
  // A reader whose set-up failed tries again at each lookup: with the same module alone.
  const TOwnModuleOnlyScope ownModule;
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
