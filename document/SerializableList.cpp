#include "document/SerializableList.h"

std::vector<TString> TSerializableListBase::SplitEscapedText(const TString& text) {
  std::vector<TString> pieces;
  // The empty text is the empty list, not one empty element.
  if (text.Length() == 0) {
    return pieces;
  }
  TString piece;
  for (int i = 0; i < text.Length(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\\' && i + 1 < text.Length() && text[i + 1] == u' ') {
      piece.AppendChar(u' ');
      ++i;
    } else if (unit == u' ') {
      pieces.push_back(piece);
      piece = TString();
    } else {
      piece.AppendChar(unit);
    }
  }
  pieces.push_back(piece);
  return pieces;
}

TString TSerializableListBase::JoinEscapedTexts(const std::vector<TString>& texts) {
  TString joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) {
      joined.AppendChar(u' ');
    }
    const TString& text = texts[i];
    for (int k = 0; k < text.Length(); ++k) {
      if (text[k] == u' ') {
        joined.AppendChar(u'\\');
      }
      joined.AppendChar(text[k]);
    }
  }
  return joined;
}

TString TSerializableListBase::ToString() const {
  std::vector<TString> texts;
  texts.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) {
    texts.push_back(ElementAt(i).ToString());
  }
  return JoinEscapedTexts(texts);
}

void TSerializableListBase::FromString(const TString& text) {
  const std::vector<TString> pieces = SplitEscapedText(text);
  NotifyChange([this, &pieces] {
    ClearElements();
    for (const TString& piece : pieces) {
      AppendNewElement().FromString(piece);
    }
  });
}
