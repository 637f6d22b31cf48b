#pragma once

// TSerializableList<T>: a document value that is an ordered list of values of type T (each a
// TSerializable), written as one text: the elements' own texts joined by single spaces, a
// space inside an element's text written as backslash and space. Reading clears the list and
// appends one element per piece of the text, split at every space without a backslash before
// it. Unlike an observable list it is one member value, not an XML element per entry.
//
//   TSerializableList<TObservableBaseType<bool>> flags;
//   flags.Append(true);
//   flags.Append(false);
//   flags.ToString();   // "true false"
//
// Document data: read and written on the thread that owns the node it belongs to.

#include "document/Serializable.h"

#include <memory>
#include <utility>
#include <vector>

class TSerializableListBase : public TSerializable {
public:
  bool IsPlainText() const override { return false; }
  TString ToString() const override;
  void FromString(const TString& text) override;

  virtual int Count() const = 0;

  // The text form's pieces, unescaped, and back.
  static std::vector<TString> SplitEscapedText(const TString& text);
  static TString JoinEscapedTexts(const std::vector<TString>& texts);

protected:
  virtual const TSerializable& ElementAt(int index) const = 0;
  virtual TSerializable& AppendNewElement() = 0;
  virtual void ClearElements() = 0;
};

template <class T>
class TSerializableList : public TSerializableListBase {
public:
  int Count() const override { return static_cast<int>(mElements.size()); }
  T& At(int index) { return *mElements[static_cast<std::size_t>(index)]; }
  const T& At(int index) const { return *mElements[static_cast<std::size_t>(index)]; }

  // Notifies 2 and 3 around the change.
  template <class TArgument>
  void Append(TArgument&& value) {
    NotifyChange([this, &value] { mElements.push_back(std::make_unique<T>(std::forward<TArgument>(value))); });
  }
  void Clear() {
    NotifyChange([this] { mElements.clear(); });
  }

protected:
  const TSerializable& ElementAt(int index) const override { return At(index); }
  TSerializable& AppendNewElement() override {
    mElements.push_back(std::make_unique<T>());
    return *mElements.back();
  }
  void ClearElements() override { mElements.clear(); }

private:
  std::vector<std::unique_ptr<T>> mElements;
};
