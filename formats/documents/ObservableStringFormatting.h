#pragma once

// Message formatters that take the text from an observable string (a member of a document):
// the format's product placeholders are expanded and its first "%s" replaced by the
// observable's current value; the second form then replaces the next "%s" by the text.

#include "base/text/String.h"
#include "document/ObservableValue.h"

TString FormatWithObservableString(const TString& format, TObservableBaseType<TString> observable);
TString FormatWithObservableStringAndString(const TString& format, TObservableBaseType<TString> observable,
                                            const TString& text);
