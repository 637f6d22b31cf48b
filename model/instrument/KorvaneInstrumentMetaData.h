#pragma once

// TKorvaneInstrumentMetaData: a light document root that reads only the name and the global
// properties out of an instrument document, so that the comments of an instrument file can be
// shown without building the instrument. Its root element is the instrument documents' own,
// "KorvaneInstrument"; every other element of such a document is skipped.
//
// GUI thread.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/DocumentRoot.h"
#include "document/ObservableValue.h"

class TInstrumentGlobalProperties;

class TKorvaneInstrumentMetaData : public TDocumentRoot {
public:
  // The path of the instrument file the data comes from, kept for the caller.
  explicit TKorvaneInstrumentMetaData(const TString& path);

  const TString& Path() const { return mPath; }
  // The comment lines of the global properties, in order.
  TStringDeque GetComments() const;

  // Read from the document, never written.
  TObservableBaseType<TString> mName;

private:
  TString mPath;
  TPtr<TInstrumentGlobalProperties> mpGlobalProperties;
};
