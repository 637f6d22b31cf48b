#pragma once

// Observable enumerations: an observable int whose values have names. The value is -1 (none)
// or an index into the names, and its text is the name (free text): documents store
// "Alphabetic" rather than 0, and read any letter case back.
//
//   enum class TSortOption { kAlphabetic, kDate, kSize };
//   template <>
//   struct TEnumValueNames<TSortOption> {
//     static TObservableEnumBase::TNames Names() {
//       static constexpr const char* kNames[] = {"Alphabetic", "Date", "Size"};
//       return kNames;
//     }
//   };
//   TObservableEnum<TSortOption> sortOption;   // kAlphabetic
//   sortOption.FromString(u"date");            // kDate

#include "base/text/String.h"
#include "document/ObservableValue.h"

#include <span>
#include <vector>

class TObservableEnumBase : public TObservableBaseType<int> {
public:
  using TNames = std::span<const char* const>;

  explicit TObservableEnumBase(int value = 0) : TObservableBaseType<int>(value) {}
  TObservableEnumBase(const TObservableEnumBase& other) = default;

  // The names of the values, in value order (7-bit texts).
  virtual TNames ValueNames() const = 0;
  std::vector<TString> GetValueNames() const;

  bool IsPlainText() const override { return false; }
  // The name at the value; the empty text for -1 and for any value without a name.
  TString ToString() const override;
  // Sets the index of the first name that equals the text ignoring case; an empty text or one
  // that is no name changes nothing.
  void FromString(const TString& text) override;
};

// The names of an enumeration, given by its owner.
template <class TEnum>
struct TEnumValueNames;

template <class TEnum>
class TObservableEnum : public TObservableEnumBase {
public:
  explicit TObservableEnum(TEnum value = TEnum(0)) : TObservableEnumBase(static_cast<int>(value)) {}

  TNames ValueNames() const override { return TEnumValueNames<TEnum>::Names(); }

  TEnum EnumValue() const { return static_cast<TEnum>(Value()); }
  void SetEnumValue(TEnum value) { SetValue(static_cast<int>(value)); }
};
