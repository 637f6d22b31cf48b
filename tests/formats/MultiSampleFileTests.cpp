/*
 * Checks how loading a multi-sample file deals with a reader that throws partway. A stub format
 * adds a chosen number of records and then throws, while the fixture's message-box handler stores
 * each box instead of showing it. With two records the load must swallow the error, show one box
 * and keep the records; with none the exception must reach the caller and no box appears.
 */
#include "formats/sfz/MultiSampleFile.h"

#include "base/desktop/MessageBoxes.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TSampleFile = TMultiSampleFile::TSampleFile;

// A format whose reading gives some records and then fails.
class TFailingFormat : public TMultiSampleFile {
public:
  TFailingFormat(const TString& path, int recordsBeforeFailure)
      : TMultiSampleFile(path), mRecordsBeforeFailure(recordsBeforeFailure) {}

  void Read() override {
    for (int i = 0; i < mRecordsBeforeFailure; ++i) {
      TPtr<TSampleFile> record(new TSampleFile());
      record->mPath = TString(u"sample.wav");
      mSampleFiles.push_back(record);
    }
    // Thrown whatever the count: with 0 the loop is skipped and the list is still as it was when
    // Read began.
    throw TReadableException(TString(u"Broken after the first regions."));
  }
  void Write() override {}

private:
  int mRecordsBeforeFailure;
};

struct TShownBox {
  int mKind;
  std::string mText;
  std::string mCaption;
};

// System globals whose message-box handler records every box.
class MultiSampleFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSystemGlobals::CreateInstance()->OnCreated();
    SetMessageBoxHandler([this](TString& result, int kind, const TString& text, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      mShown.push_back({kind, Utf8(text), Utf8(caption)});
      // Answers with the first button offered, or an empty string when there are none.
      result = buttons.empty() ? TString() : buttons.front();
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    SetMessageBoxHandler(nullptr);
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }

  TTempFolder mFolder;
  std::vector<TShownBox> mShown;
};

TEST_F(MultiSampleFileTest, FailureAfterSomeRecordsWarnsAndKeepsThem) {
  TPtr<TMultiSampleFile> file(new TFailingFormat(mFolder.Path("kit/x.ms"), 2));
  TPtr<TSampleFile> stale(new TSampleFile());
  stale->mPath = TString(u"stale.wav");
  // A leftover record would make the size checked below 3 instead of 2.
  file->SetSampleFiles({stale});
  EXPECT_NO_THROW(file->Load());
  ASSERT_EQ(mShown.size(), 1u);
  EXPECT_EQ(mShown[0].mKind, 1);
  EXPECT_EQ(mShown[0].mText, "Broken after the first regions.");
  EXPECT_EQ(mShown[0].mCaption, "Korvane Lumbo");
  // The list was emptied before reading, and the records read are resolved.
  const auto records = file->SampleFiles();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Utf8(records[0]->mPath), mFolder.Native("kit/sample.wav"));
  // Read sets only the path, so this name is filled in afterwards, from sample.wav.
  EXPECT_EQ(records[1]->mName, u"sample");
}

TEST_F(MultiSampleFileTest, FailureBeforeTheFirstRecordPassesOn) {
  TPtr<TMultiSampleFile> file(new TFailingFormat(mFolder.Path("x.ms"), 0));
  EXPECT_EQ(ExceptionText([&] { file->Load(); }), "Broken after the first regions.");
  EXPECT_TRUE(mShown.empty());
}

}  // namespace
