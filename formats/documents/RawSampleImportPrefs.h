#pragma once

// TRawSampleImportPrefs: how a file of raw sample data is read: the sample format, the rate,
// the header bytes to skip and the byte order.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"

class TRawSampleImportPrefs : public TDocumentNode {
public:
  enum TBits : int {
    kBits8Signed = 0,
    kBits8Unsigned = 1,
    kBits16Signed = 2,
    kBits16Unsigned = 3,
    kBits32SignedInt = 4,
    kBits32UnsignedInt = 5,
    kBits32Float = 6,
  };
  // The rates by position: 8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000, 33075, 44100,
  // 48000, 88200, 96000, 192000.
  enum TRate : int {
    kRate8000 = 0,
    kRate44100 = 9,
    kRate192000 = 13,
  };

  TRawSampleImportPrefs();
  ~TRawSampleImportPrefs() override;
  // Copies every value through its observable, so observers hear of each change; assigning
  // the object to itself changes nothing.
  TRawSampleImportPrefs& operator=(const TRawSampleImportPrefs& other);

  TObservableEnum<TBits> mBits{kBits16Signed};
  TObservableEnum<TRate> mSamplerate{kRate44100};
  TObservableBaseType<int> mSkipHeaderBytes{0};
  TObservableBaseType<bool> mBigEndian{false};
};

template <>
struct TEnumValueNames<TRawSampleImportPrefs::TBits> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"8 Bit Signed",      "8 Bit Unsigned",      "16 Bit Signed",
                                             "16 Bit Unsigned",   "32 Bit Signed Int",   "32 Bit Unsigned Int",
                                             "32 Bit IEEE Float"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TRawSampleImportPrefs::TRate> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"8000",  "9600",  "11025", "12000", "16000", "22050", "24000",
                                             "32000", "33075", "44100", "48000", "88200", "96000", "192000"};
    return kNames;
  }
};
