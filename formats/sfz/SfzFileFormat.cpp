/*
 * Turns single "name=value" entries of SFZ text into typed values on a control or sample region.
 * Both ParseOpcode methods split the entry with SplitEntry and then look for the name, by direct
 * comparison or, for sample regions, also in constant tables that pair an opcode name with the
 * member it fills. An unknown name or a value that does not parse comes back as false. ParseNote
 * reads the key opcodes, from the tables and for "key" itself.
 */
#include "formats/sfz/SfzFileFormat.h"

#include "base/text/NumberFormatting.h"
#include "base/text/TextOrdering.h"

#include <cstdint>
#include <initializer_list>

namespace {

using TSampleRegion = TSfzFileFormat::TSampleRegion;

bool SameNoCase(const TString& a, const char16_t* b) { return CompareStringsNoCase(a, b) == 0; }

// The index of the value among the names (ignoring case), or -1.
int EnumeratedValue(const TString& value, std::initializer_list<const char16_t*> names) {
  int index = 0;
  for (const char16_t* name : names) {
    if (SameNoCase(value, name)) {
      return index;
    }
    ++index;
  }
  return -1;
}

// Stores the position of the matching name, so the order of the names passed in must equal the
// numbering of the matching constants in the header: "cycle" is second in ALL, CYCLE, RANDOM and
// gives 1, kOverlapCycle. The target is written only on a match.
bool ParseEnumerated(int& target, const TString& value, std::initializer_list<const char16_t*> names) {
  const int index = EnumeratedValue(value, names);
  if (index < 0) {
    return false;
  }
  target = index;
  return true;
}

// An entry taken apart at its first '=': the name with tabs as two spaces and trimmed, the
// value exactly as it follows.
struct TOpcodeEntry {
  TString mName;
  TString mValue;
};

bool SplitEntry(const TString& entry, TOpcodeEntry& parts) {
  // Only the first '=' splits, so a file name may contain more of them: "sample=a=b.wav" gives the
  // value "a=b.wav".
  const int equals = entry.FindChar(u'=');
  if (equals < 0) {
    return false;
  }
  parts.mName = entry.SubString(0, equals);
  if (parts.mName.FindChar(u'\t') >= 0) {
    parts.mName.ReplaceAll(TString(u"\t"), TString(u"  "));
  }
  parts.mName.Trim();
  parts.mValue = entry.SubString(equals + 1);
  return true;
}

// kNote fills an int member as kInt does, but goes through ParseNote and so also accepts names
// such as "c4".
enum class TValueKind { kInt, kFloat, kNote };

// The plain numeric opcodes of a region, in the order they are tried.
struct TNumericOpcode {
  const char16_t* mName;
  TValueKind mKind;
  // Exactly one of the two member pointers is set, and mKind says which: mInt for kInt and kNote,
  // mFloat for kFloat. ParseNumeric dereferences by kind without a null check, so rows are built
  // with Int, Float and Note below, which keep the pair consistent.
  int TSampleRegion::*mInt;
  float TSampleRegion::*mFloat;
};

constexpr TNumericOpcode Int(const char16_t* name, int TSampleRegion::*member) {
  return {name, TValueKind::kInt, member, nullptr};
}
constexpr TNumericOpcode Float(const char16_t* name, float TSampleRegion::*member) {
  return {name, TValueKind::kFloat, nullptr, member};
}
constexpr TNumericOpcode Note(const char16_t* name, int TSampleRegion::*member) {
  return {name, TValueKind::kNote, member, nullptr};
}

const TNumericOpcode kRangeOpcodes[] = {
    Int(u"lochan", &TSampleRegion::mLoChan),
    Int(u"hichan", &TSampleRegion::mHiChan),
    Note(u"lokey", &TSampleRegion::mLoKey),
    Note(u"hikey", &TSampleRegion::mHiKey),
    Int(u"lovel", &TSampleRegion::mLoVel),
    Int(u"hivel", &TSampleRegion::mHiVel),
    Int(u"lobend", &TSampleRegion::mLoBend),
    Int(u"hibend", &TSampleRegion::mHiBend),
    Int(u"lobpm", &TSampleRegion::mLoBpm),
    Int(u"hibpm", &TSampleRegion::mHiBpm),
    Int(u"lochanaft", &TSampleRegion::mLoChanAft),
    Int(u"hichanaft", &TSampleRegion::mHiChanAft),
    Int(u"lopolyaft", &TSampleRegion::mLoPolyAft),
    Int(u"hipolyaft", &TSampleRegion::mHiPolyAft),
    Int(u"loprog", &TSampleRegion::mLoProg),
    Int(u"hiprog", &TSampleRegion::mHiProg),
    Float(u"lorand", &TSampleRegion::mLoRand),
    Float(u"hirand", &TSampleRegion::mHiRand),
    Float(u"lotimer", &TSampleRegion::mLoTimer),
    Float(u"hitimer", &TSampleRegion::mHiTimer),
    Int(u"seq_length", &TSampleRegion::mSeqLength),
    Int(u"seq_position", &TSampleRegion::mSeqPosition),
    Float(u"volume", &TSampleRegion::mVolume),
    Float(u"pan", &TSampleRegion::mPan),
    Float(u"width", &TSampleRegion::mWidth),
    Float(u"position", &TSampleRegion::mPosition),
    Int(u"transpose", &TSampleRegion::mTranspose),
    Int(u"tune", &TSampleRegion::mTune),
    Note(u"pitch_keycenter", &TSampleRegion::mPitchKeyCenter),
    Float(u"amp_veltrack", &TSampleRegion::mAmpVelTrack),
    Int(u"pitch_keytrack", &TSampleRegion::mPitchKeyTrack),
};

const TNumericOpcode kFlagOpcodes[] = {
    Int(u"oversampling", &TSampleRegion::mOversampling),
    Int(u"autofade", &TSampleRegion::mAutoFade),
    Int(u"autoseek", &TSampleRegion::mAutoSeek),
    Int(u"mutegroup", &TSampleRegion::mMuteGroup),
    Int(u"beatsync", &TSampleRegion::mBeatSync),
};

// Both spellings fill the same member, so when a region has both, the one parsed later wins.
const TNumericOpcode kLoopPointOpcodes[] = {
    Int(u"loop_start", &TSampleRegion::mLoopStart),
    Int(u"loopstart", &TSampleRegion::mLoopStart),
    Int(u"loop_end", &TSampleRegion::mLoopEnd),
    Int(u"loopend", &TSampleRegion::mLoopEnd),
};

bool ParseNumeric(TSampleRegion& region, const TNumericOpcode& opcode, const TString& value) {
  switch (opcode.mKind) {
    case TValueKind::kInt: {
      // Parsed into a local first, so the region's member is assigned only after success.
      int32_t number = 0;
      if (!StringToInt(number, value)) {
        return false;
      }
      region.*opcode.mInt = number;
      return true;
    }
    case TValueKind::kFloat:
      return StringToFloat(region.*opcode.mFloat, value);
    case TValueKind::kNote:
      return ParseNote(value, region.*opcode.mInt);
  }
  return false;
}

// Tries the table's opcodes in order; `known` tells whether one of them had the name.
bool ParseFromTable(TSampleRegion& region, const TOpcodeEntry& entry, const TNumericOpcode* begin,
                    const TNumericOpcode* end, bool& known) {
  for (const TNumericOpcode* opcode = begin; opcode != end; ++opcode) {
    if (SameNoCase(entry.mName, opcode->mName)) {
      // A matching name ends the search even if its value is invalid. This lets the caller tell a
      // bad value (known, false) from a name that belongs to some other table (not known, false).
      known = true;
      return ParseNumeric(region, *opcode, entry.mValue);
    }
  }
  known = false;
  return false;
}

// Takes the row count from the array type, so a row added to a table needs no change at the calls.
template <std::size_t N>
bool ParseFromTable(TSampleRegion& region, const TOpcodeEntry& entry, const TNumericOpcode (&table)[N], bool& known) {
  return ParseFromTable(region, entry, table, table + N, known);
}

}  // namespace

bool TSfzFileFormat::TControlRegion::ParseOpcode(const TString& entry) {
  TOpcodeEntry parts;
  if (!SplitEntry(entry, parts)) {
    return false;
  }
  if (SameNoCase(parts.mName, u"default_path")) {
    mDefaultPath = parts.mValue;
    return true;
  }
  if (SameNoCase(parts.mName, u"overlapping_mode")) {
    return ParseEnumerated(mOverlappingMode, parts.mValue, {u"ALL", u"CYCLE", u"RANDOM"});
  }
  return false;
}

bool TSfzFileFormat::TSampleRegion::ParseOpcode(const TString& entry) {
  TOpcodeEntry parts;
  if (!SplitEntry(entry, parts)) {
    return false;
  }
  if (SameNoCase(parts.mName, u"sample")) {
    mSample = parts.mValue;
    return true;
  }
  if (SameNoCase(parts.mName, u"key")) {
    int key = 0;
    if (!ParseNote(parts.mValue, key)) {
      return false;
    }
    // Narrows the zone to one key and makes it the root. Entry order matters: "key=60" then
    // "lokey=48" gives keys 48 to 60, while the reverse order gives 60 to 60.
    mLoKey = mHiKey = mPitchKeyCenter = key;
    return true;
  }
  bool known = false;
  bool parsed = ParseFromTable(*this, parts, kRangeOpcodes, known);
  // A known opcode stops here whether or not its value parsed; only unknown names go on to the
  // comparisons and tables below.
  if (known) {
    return parsed;
  }
  if (SameNoCase(parts.mName, u"trigger")) {
    return ParseEnumerated(mTrigger, parts.mValue, {u"ATTACK", u"RELEASE", u"FIRST", u"LEGATO"});
  }
  if (SameNoCase(parts.mName, u"interpolation")) {
    return ParseEnumerated(mInterpolation, parts.mValue,
                           {u"NO_INTERPOLATION", u"INTERPOLATE_LINEAR", u"INTERPOLATE_CUBIC", u"INTERPOLATE_SINC"});
  }
  parsed = ParseFromTable(*this, parts, kFlagOpcodes, known);
  if (known) {
    return parsed;
  }
  if (SameNoCase(parts.mName, u"loop_mode") || SameNoCase(parts.mName, u"loopmode")) {
    return ParseEnumerated(mLoopMode, parts.mValue,
                           {u"NO_LOOP", u"ONE_SHOT", u"LOOP_CONTINUOUS", u"LOOP_SUSTAIN", u"LOOP_UNSET"});
  }
  // The last table, so its result is final and `known` is no longer looked at.
  return ParseFromTable(*this, parts, kLoopPointOpcodes, known);
}

bool ParseNote(const TString& text, int& key) {
  int32_t number = 0;
  // Numbers are tried first and taken as they are, with no limit to 0..127. A note name starts
  // with a letter, fails here and goes on below.
  if (StringToInt(number, text)) {
    key = number;
    return true;
  }
  // The shortest note name is a letter and one octave digit.
  if (text.Length() < 2) {
    return false;
  }
  // Semitones of the letters a to g above c.
  static constexpr int kLetterSemitones[] = {9, 11, 0, 2, 4, 5, 7};
  char16_t letter = text[0];
  if (letter >= u'A' && letter <= u'Z') {
    letter = static_cast<char16_t>(letter - u'A' + u'a');
  }
  if (letter < u'a' || letter > u'g') {
    return false;
  }
  // Indexed from 'a', although octaves start at c, which is why a and b hold the highest values.
  // For "Bb3" the letter gives 11, the flat lowers it to 10, and 10 + 3 * 12 + 12 is 58.
  int value = kLetterSemitones[letter - u'a'];
  int octaveStart = 1;
  // A 'b' in second place is a flat, while one in first place is the note b. An accidental moves
  // the start of the octave from index 1 to 2. The value may leave 0..11: "cb4" starts from -1 and
  // gives 59, the key just below c4.
  if (text[1] == u'#') {
    ++value;
    octaveStart = 2;
  } else if (text[1] == u'b' || text[1] == u'B') {
    --value;
    octaveStart = 2;
  }
  int32_t octave = 0;
  if (!StringToInt(octave, text.SubString(octaveStart))) {
    return false;
  }
  // An octave so far out that the key leaves the int range is no note either.
  const int64_t result = value + static_cast<int64_t>(octave) * 12 + 12;
  // The sum is made in 64 bits so that this test sees the true value: octave 200000000 gives about
  // 2.4 billion, above INT32_MAX, and is refused with the key untouched.
  if (result < INT32_MIN || result > INT32_MAX) {
    return false;
  }
  key = static_cast<int>(result);
  return true;
}
