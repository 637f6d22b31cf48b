#pragma once

// The constant texts of the string layer: prebuilt strings for the values and formats that
// documents are full of ("0", "1", "true", "%d", "%.9g", ...). Handing one out is a shared
// copy, so the number and boolean fast paths neither format nor allocate.
//
// The table is built by InitConstantStrings during the process-wide start-up and emptied by
// ReleaseConstantStrings during the process-wide shut-down, while no other thread uses it;
// in between every function only reads it. Outside that time the accessors build the same
// texts anew, so they work before start-up and after shut-down as well.

class TString;

enum class EConstantValue : int {
  kMinusOne,       // "-1"
  kZero,           // "0"
  kOne,            // "1"
  kYes,            // "YES"
  kNo,             // "NO"
  kTrue,           // "true"
  kFalse,          // "false"
  kZeroPointZero,  // "0.0"
  kZeroPointFive,  // "0.5"
  kOnePointZero,   // "1.0"
  kDollarM,        // "$M", the start of every product placeholder
  kPercentS,       // "%s", the marker of the formatting functions
  kInfinity,       // "INF"
  kMinusInfinity,  // "-INF"
  kNaN,            // "NaN"
  kCount
};

enum class EConstantFormat : int {
  kInt,               // "%d"
  kLong,              // "%ld"
  kLongLong,          // "%lld"
  kUnsigned,          // "%u"
  kUnsignedLong,      // "%lu"
  kUnsignedLongLong,  // "%llu"
  kFloat,             // "%f"
  kFloat3,            // "%.3f"
  kGeneral,           // "%g"
  kGeneral9,          // "%.9g"
  kDouble,            // "%lf"
  kDouble3,           // "%.3lf"
  kDoubleGeneral,     // "%lg"
  kDoubleGeneral17,   // "%.17lg"
  kCount
};

// Start-up: starts the calling thread's CString ring over, then builds the values and the
// formats. Shut-down: empties both and frees the calling thread's CString buffers.
void InitConstantStrings();
void ReleaseConstantStrings();

bool ConstantValuesReady();
bool ConstantFormatsReady();

// A shared copy of the constant while the table is built, else a new string of its text.
TString ConstantValue(EConstantValue value);
TString ConstantFormat(EConstantFormat format);

// The constant's text, always available.
const char* ConstantValueText(EConstantValue value);
const char* ConstantFormatText(EConstantFormat format);
