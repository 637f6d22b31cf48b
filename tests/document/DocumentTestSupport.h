#pragma once

// What the document framework's tests share: the framework started as the API start-up starts
// it, the weak-reference registry (parents and list owners are weak pointers), system globals
// whose status messages are recorded, and the thread system of ObservationTest, whose queues
// the test thread pumps.

#include "base/core/WeakPtr.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "document/DocumentTypeRegistry.h"
#include "tests/document/ObservationTestSupport.h"

#include <string>
#include <utility>
#include <vector>

struct TRecordedStatus {
  std::string mText;
  int mSeverity;
  bool operator==(const TRecordedStatus&) const = default;
};

class DocumentFrameworkTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    mMadeRegistry = !WeakReferenceRegistryExists();
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    SetStatusHandler(&RecordStatus, this);
    InitDocumentFramework();
  }

  void TearDown() override {
    FinalizeDocumentFramework();
    SetStatusHandler(nullptr, nullptr);
    TSystemGlobals::DestroyInstance();
    ObservationTest::TearDown();
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
  }

  // The status messages shown so far, and forget them.
  std::vector<TRecordedStatus> TakeStatusMessages() { return std::exchange(mStatus, {}); }

  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

private:
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<DocumentFrameworkTest*>(context)->mStatus.push_back({Utf8(text), severity});
  }

  bool mMadeRegistry = false;
  std::vector<TRecordedStatus> mStatus;
};
