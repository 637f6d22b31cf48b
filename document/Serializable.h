#pragma once

// TSerializable: an observable that can be written as text and read back, the form in which
// document members reach XML files and undo records. TConstValue<T> and TValue<T> are the
// interfaces through which widgets and document code read and set one value of type T; the
// stored values implement them (ObservableValue.h), and some widgets implement them with a
// getter and setter of their own.

#include "base/text/String.h"
#include "document/Observable.h"

#include <string>
#include <string_view>

class TSerializable : public TObservable {
public:
  // Plain texts (numbers, flags) need no escaping in XML; free texts (strings, paths, enum
  // names) are escaped for the characters XML does not allow.
  virtual bool IsPlainText() const = 0;
  virtual TString ToString() const = 0;
  // Parses the text and sets the value; a text that does not parse changes nothing.
  virtual void FromString(const TString& text) = 0;
  // The same from UTF-8 text up to its first 0 byte (what the XML reader holds): by default
  // FromString of the decoded text; plain numbers read their common forms from the bytes.
  virtual void FromUtf8(std::string_view text) { FromString(TString(std::string(text).c_str(), TString::kEncodingUtf8)); }
  // True when the text is itself an XML document (a whole node standing in for a value).
  virtual bool IsXmlFragment() const { return false; }
};

template <class T>
class TConstValue : public TSerializable {
public:
  using TValueType = T;
  virtual const T* ValuePtr() const = 0;
  const T& Value() const { return *ValuePtr(); }
};

template <class T>
class TValue : public TConstValue<T> {
public:
  // Notifies 2, assigns, notifies 3; nothing when the value equals the stored one.
  virtual void SetValue(const T& value) = 0;
  // Notifies 2, assigns, notifies 3, also for an equal value.
  virtual void SetValueAlways(const T& value) = 0;
  // Assigns without notifying.
  virtual void SetValueSilently(const T& value) = 0;
};
