/*
 * Checks how edits made through a multiline field share undo recording with the application that
 * owns the document. The document registers its list as undoable, the application takes the
 * document, and the field edits that list directly. One edit runs with no maneuver open, the next
 * inside a maneuver the test itself begins and ends.
 */
#include "gui/widgets/multiline/MultilineTextField.h"

#include "base/folders/KnownFolders.h"
#include "tests/base/EnvironmentSupport.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

namespace {

class TAppTextDocument : public TDocumentRoot {
public:
  TAppTextDocument() {
    // Registration ties the list to this document with undo recording, so the edit inside the
    // maneuver can end up as one step in its undo chain.
    AddObservableListMember(mLines, TString(u"Lines"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TMultilineTextField::TTextList mLines;
};

// The field's scroll bar loads the shipped arrow icons.
class MultilineTextFieldAppTest : public ApplicationTest {
protected:
  TScopedVariable mResources{kResourceDirectoryVariable, std::string(LUMBO_SOURCE_DIR) + "/resources/"};
};

TEST_F(MultilineTextFieldAppTest, ListsOfTheApplicationsDocumentGetNoManeuverFromTheField) {
  TTestApplication& application = MakeApplication();
  const TPtr<TAppTextDocument> document(new TAppTextDocument());
  application.SetDocument(document.Get());
  TPtr<TMultilineTextField> field = new TMultilineTextField(document->mLines);
  field->mTextDirection = 0;
  field->InsertText(TString(u"typed"));
  EXPECT_EQ(field->Text(), TString(u"typed"));
  EXPECT_FALSE(document->IsManeuverOpen());
  EXPECT_EQ(document->UndoChain().Count(), 0) << "the application opens the steps of its own document";

  document->BeginManeuver(&application);  // as the application does around a user event
  field->InsertText(TString(u"!"));
  EXPECT_TRUE(document->IsManeuverOpen()) << "the field leaves the application's maneuver open";
  document->EndManeuver();
  ASSERT_EQ(document->UndoChain().Count(), 1);
  EXPECT_EQ(document->UndoChain().UndoName(), TString(u"Insert Text")) << "but names it";
  // The field works on the document's list, so it is released while the document is still alive.
  field = nullptr;
  application.SetDocument(nullptr);
}

}  // namespace
