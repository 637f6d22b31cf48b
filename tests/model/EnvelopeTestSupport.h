#pragma once

// What the envelope tests share: the document framework with the program's number texts, a
// root holding one envelope for undo and files, envelopes built from a short description, a
// recorder of content-changed events, and the points as a compact text ("0:0.5 4:1").

#include "base/text/ConstantStrings.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeSelectionContent.h"
#include "tests/document/DocumentTestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

class TEnvelopeTestRoot : public TDocumentRoot {
public:
  TEnvelopeTestRoot() : mpEnvelope(new TEnvelope()) {
    AddNodeMember(mpEnvelope.Get(), MemberNameToElementName(TString(u"mpEnvelope")),
                  kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TEnvelope> mpEnvelope;
};

// Counts the content-changed events it hears and keeps the last snapshot.
class TEnvelopeEventRecorder : public TObserver {
public:
  explicit TEnvelopeEventRecorder(EThreadRole role = kThreadRoleGui) : TObserver(role) {}
  void OnContentChanged(TObservable* sender, int code) {
    if (code == TObservable::kDidChange) {
      ++mEvents;
      mLast = static_cast<TEnvelopeContentChangedObservable*>(sender)->Data();
    }
  }
  void Watch(TEnvelope& envelope) {
    envelope.ContentChangedObservable().AddNotifier(this, &TEnvelopeEventRecorder::OnContentChanged);
  }
  void Unwatch(TEnvelope& envelope) {
    envelope.ContentChangedObservable().RemoveNotifier(this, &TEnvelopeEventRecorder::OnContentChanged);
  }

  int mEvents = 0;
  TPtr<TEnvelopeData> mLast;
};

inline TString EnvelopeText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

inline std::string EnvelopeNames(const std::vector<TString>& names) {
  std::string text;
  for (const TString& name : names) {
    text += (text.empty() ? "" : ",") + name.ToStdString(TString::kEncodingUtf8);
  }
  return text;
}

// The codes 2 and 3 an observable sends.
class TEnvelopeBangRecorder : public TObserver {
public:
  TEnvelopeBangRecorder() : TObserver(kThreadRoleGui) {}
  void OnBang(TObservable*, int code) {
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      mCodes.push_back(code);
    }
  }
  std::vector<int> mCodes;
};

// "time:value" or "time:value:curve" per point, with %g.
inline std::string EnvelopePointText(const TEnvelopePoint& point) {
  char text[64];
  if (point.mCurve != 0.0f) {
    std::snprintf(text, sizeof text, "%d:%g:%g", point.mTime, point.mValue, point.mCurve);
  } else {
    std::snprintf(text, sizeof text, "%d:%g", point.mTime, point.mValue);
  }
  return text;
}

inline std::string EnvelopePointsText(const std::vector<TEnvelopePoint>& points) {
  std::string text;
  for (const TEnvelopePoint& point : points) {
    text += (text.empty() ? "" : " ") + EnvelopePointText(point);
  }
  return text;
}

inline std::string EnvelopePointsText(const TEnvelope& envelope) {
  std::vector<TEnvelopePoint> points;
  envelope.GetPoints(points);
  return EnvelopePointsText(points);
}

// The envelope's document classes, for tests that read or copy envelopes.
inline void RegisterEnvelopeDocumentClasses() {
  RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
  RegisterDocumentClass<TEnvelopeSelection>(TString(u"TEnvelopeSelection"));
  RegisterDocumentClass<TEnvelopeSelectionContent>(TString(u"TEnvelopeSelectionContent"));
}

class EnvelopeTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    InitConstantStrings();
    RegisterEnvelopeDocumentClasses();
  }
  void TearDown() override {
    PumpUntilIdle();
    ReleaseConstantStrings();
    DocumentFrameworkTest::TearDown();
  }

  // An envelope of the length and mode with the points, stored as given (no quantization).
  static TPtr<TEnvelope> MakeEnvelope(int length, TEnvelope::TPlayMode mode,
                                      const std::vector<TEnvelopePoint>& points) {
    TPtr<TEnvelope> envelope(new TEnvelope());
    envelope->mLength = length;
    envelope->mPlayMode.SetEnumValue(mode);
    for (const TEnvelopePoint& point : points) {
      envelope->PointList().Append(point);
    }
    return envelope;
  }
};
