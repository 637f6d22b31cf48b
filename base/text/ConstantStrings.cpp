/*
 * Keeps two tables of prebuilt strings beside the literals they are made from, with one ready flag
 * for each table. The accessors test the flag first and copy from the table when it is set;
 * otherwise they build the string from the literal. The literals are compile-time constants, so
 * this second way works even before other static initialisers have run.
 */
#include "base/text/ConstantStrings.h"

#include "base/text/String.h"
#include "base/text/NarrowStringRing.h"

#include <atomic>

namespace {

constexpr int kValueCount = static_cast<int>(EConstantValue::kCount);
constexpr int kFormatCount = static_cast<int>(EConstantFormat::kCount);

// The entries stand in the order of EConstantValue, whose enumerators index them; a text left out
// would shift the later ones and leave a null pointer at the end.
constexpr const char* kValueTexts[kValueCount] = {"-1",  "0",   "1",  "YES", "NO",  "true", "false", "0.0",
                                                  "0.5", "1.0", "$M", "%s",  "INF", "-INF", "NaN"};
constexpr const char* kFormatTexts[kFormatCount] = {"%d",   "%ld", "%lld", "%u",  "%lu",   "%llu", "%f",
                                                    "%.3f", "%g",  "%.9g", "%lf", "%.3lf", "%lg",  "%.17lg"};

std::atomic<bool> gValuesReady{false};
std::atomic<bool> gFormatsReady{false};

// Function-local, so that strings built by other static initialisers may use them.
TString* Values() {
  static TString values[kValueCount];
  return values;
}

TString* Formats() {
  static TString formats[kFormatCount];
  return formats;
}

}  // namespace

void InitConstantStrings() {
  ResetNarrowStringRing();
  // Each part is complete before its flag lets readers see it.
  for (int i = 0; i < kValueCount; ++i) {
    Values()[i] = TString(kValueTexts[i]);
  }
  // Pairs with the acquire load in ConstantValuesReady: a thread that sees true also sees the
  // finished strings.
  gValuesReady.store(true, std::memory_order_release);
  for (int i = 0; i < kFormatCount; ++i) {
    Formats()[i] = TString(kFormatTexts[i]);
  }
  gFormatsReady.store(true, std::memory_order_release);
}

void ReleaseConstantStrings() {
  // The flag drops before the strings are emptied, so later calls build from the literals instead
  // of copying an empty string.
  gValuesReady.store(false, std::memory_order_release);
  for (int i = 0; i < kValueCount; ++i) {
    Values()[i] = TString();
  }
  gFormatsReady.store(false, std::memory_order_release);
  for (int i = 0; i < kFormatCount; ++i) {
    Formats()[i] = TString();
  }
  FreeNarrowStringRing();
}

bool ConstantValuesReady() { return gValuesReady.load(std::memory_order_acquire); }

bool ConstantFormatsReady() { return gFormatsReady.load(std::memory_order_acquire); }

TString ConstantValue(EConstantValue value) {
  const int index = static_cast<int>(value);
  return ConstantValuesReady() ? Values()[index] : TString(kValueTexts[index]);
}

TString ConstantFormat(EConstantFormat format) {
  const int index = static_cast<int>(format);
  return ConstantFormatsReady() ? Formats()[index] : TString(kFormatTexts[index]);
}

const char* ConstantValueText(EConstantValue value) { return kValueTexts[static_cast<int>(value)]; }

const char* ConstantFormatText(EConstantFormat format) { return kFormatTexts[static_cast<int>(format)]; }
