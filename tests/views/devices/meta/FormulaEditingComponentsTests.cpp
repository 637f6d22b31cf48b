// The formula editing pieces: the fields' gutters and words, the error markers that real
// LuaJIT messages give (functions lines, the inserted line, formula lines, the first message
// of a line), and the formula joined only once the focus has left the field and its edit
// window, as one undo step.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "app/keyboard/KeyboardKey.h"
#include "document/Observer.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/text/MultilineScriptTextField.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "tests/gui/support/EditWindowTestSupport.h"
#include "views/devices/meta/FormulaEditingComponents.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks what the two script fields show, which lines an error message marks, and when several
// formula lines become one. Typed keys go through a frame into the focused field, which edits the
// device's paragraph lists, so the results are read from the device. Joining hangs on the focus: a
// watcher passes each focus notification of the field to FinishFormulaEditing, and has to be
// attached before the focus moves. One test lends the fixture's window to an edit window harness,
// which the tear-down undoes.
constexpr int kFormulaTestKeyReturn = 104;

// Runs the end-of-editing rule on every focus notification of the field, as the owners do.
class TFormulaJoinWatcher : public TObserver {
public:
  TFormulaJoinWatcher(TFormulaMetaDevice& device, TMultilineScriptTextField& field)
      : TObserver(kThreadRoleGui), mDevice(&device), mField(&field) {
    field.FocusObservable().AddNotifier(this, &TFormulaJoinWatcher::OnFocus);
  }
  // The held reference keeps the field alive until here, so the notifier can still be taken off.
  ~TFormulaJoinWatcher() override { mField->FocusObservable().RemoveNotifier(this, &TFormulaJoinWatcher::OnFocus); }

private:
  // The code is handed on unfiltered; FinishFormulaEditing decides which codes end the editing.
  void OnFocus(TObservable*, int code) { FinishFormulaEditing(*mDevice, *mField, code); }

  TPtr<TFormulaMetaDevice> mDevice;
  TPtr<TMultilineScriptTextField> mField;
};

class FormulaEditingComponentsTest : public MetaDeviceViewTest {
protected:
  void TearDown() override {
    // The watcher goes first, as it is registered with the field and holds both the field and the
    // device. The device is closed by the base tear-down further down.
    mWatcher.reset();
    mField = nullptr;
    if (mHarness) {
      mHarness.reset();
      // The fixture's tear-down takes its window back as it made it.
      mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    }
    MetaDeviceViewTest::TearDown();
  }
  TFormulaMetaDevice& NewFormula() { return InsertMeta<TFormulaMetaDevice>(Chain(), 1); }
  // Lines are removed from the end and added one by one, so a field on this list sees each step
  // and an empty list in between. Tests that check undo clear the history afterwards.
  static void SetLines(TObservableList<TObservableBaseType<TString>>& list, const std::vector<const char16_t*>& lines) {
    while (list.Count() > 0) {
      list.RemoveAt(list.Count() - 1);
    }
    for (const char16_t* line : lines) {
      list.Append(TString(line));
    }
  }
  static std::vector<std::string> Lines(const TObservableList<TObservableBaseType<TString>>& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) {
      lines.push_back(Text(list.At(i)->Value()));
    }
    return lines;
  }
  // The type decides whether the text counts as an error: in the cases below 1 gives markers and 0
  // gives none for the same message.
  static void Report(TFormulaMetaDevice& device, const char* message, int type) {
    device.mInfoText = TString(message, TString::kEncodingUtf8);
    device.mInfoTextType.SetEnumValue(TFormulaMetaDevice::TInfoTextType(type));
  }
  static std::map<int, std::string> Texts(const std::map<int, TString>& markers) {
    std::map<int, std::string> texts;
    for (const auto& [line, message] : markers) {
      texts.emplace(line, Text(message));
    }
    return texts;
  }
  // A press and its release, delivered by the frame as the window does.
  void Key(TMainFrameView& frame, int code, char16_t character = 0) {
    const TKeyboardKey key(code, 0, character);
    frame.OnKeyDown(key, 0, 0);
    frame.OnKeyDown(key, 1, 0);
  }
  // A line break is sent as a key code without a character, everything else as a character with
  // code 0. Each byte becomes one character, so the text has to be plain ASCII.
  void Type(TMainFrameView& frame, const char* text) {
    for (const char* c = text; *c; ++c) {
      if (*c == '\n') {
        Key(frame, kFormulaTestKeyReturn);
      } else {
        Key(frame, 0, char16_t(*c));
      }
    }
  }
  // The watcher is attached before the caller gives the field the focus, so no notification is
  // missed. The fixture holds one field and one watcher, which a second call would replace.
  TMultilineScriptTextField& PlaceFormulaField(TFormulaMetaDevice& device) {
    mField = CreateFormulaTextField(device);
    mField->SetSize(300, 60);
    Put(mField.Get(), 10, 10);
    mWatcher = std::make_unique<TFormulaJoinWatcher>(device, *mField);
    return *mField;
  }

  TPtr<TMultilineScriptTextField> mField;
  std::unique_ptr<TFormulaJoinWatcher> mWatcher;
  // Stays null except in the edit window test; the tear-down uses that to tell whether the window
  // has to be made anew.
  std::unique_ptr<TEditWindowHarness> mHarness;
};

TEST_F(FormulaEditingComponentsTest, TheFormulaShowsItsGutterLabelsAndBothFieldsTheDevicesWords) {
  TFormulaMetaDevice& device = NewFormula();
  const TPtr<TMultilineScriptTextField> formula = CreateFormulaTextField(device);
  const TPtr<TMultilineScriptTextField> functions = CreateFunctionsScriptField(device, std::nullopt, nullptr);
  EXPECT_FALSE(formula->ShowsLineNumbers());
  EXPECT_EQ(Text(formula->GutterLabel()), "y =");
  EXPECT_EQ(Text(formula->FollowingLinesLabel()), "...");
  EXPECT_TRUE(functions->ShowsLineNumbers());
  // Both fields are checked for the same words, so a name known to only one of them fails.
  for (TMultilineScriptTextField* field : {formula.Get(), functions.Get()}) {
    EXPECT_FALSE(field->mReadOnly);
    EXPECT_EQ(field->Cursor(), 10);
    EXPECT_EQ(field->Kind(), kScriptKindLuaScript);
    for (const char16_t* name : {u"PLAYING", u"LINEF", u"OUTPUT"}) {
      EXPECT_EQ(field->Keywords().count(TString(name)), 1u) << Text(TString(name));
    }
  }
  EXPECT_TRUE(functions->ScrollBar()->mAutoHide);
}

TEST_F(FormulaEditingComponentsTest, LuaJitMessagesMarkFunctionLinesAndFormulaLinesAroundTheInsertedLine) {
  TFormulaMetaDevice& device = NewFormula();
  SetLines(device.mFunctionsParagraphs, {u"x = 1", u"y = 2", u"z = = 3", u"w = 4", u"v = 5"});
  // Captured from luajit -e over the five function lines, the inserted line and the formula.
  struct TCase {
    const char* mMessage;
    int mType;
    // The keys are lines counted from 0 within their own field, not the numbers in the message.
    std::map<int, std::string> mFunctions;
    std::map<int, std::string> mFormula;
  };
  const TCase cases[] = {
      {"luajit: (command line):3: unexpected symbol near '='", 1, {{2, " unexpected symbol near '='"}}, {}},
      {"luajit: (command line):7: unexpected symbol near ')'", 1, {}, {{0, " unexpected symbol near ')'"}}},
      {"luajit: (command line):6: unexpected symbol near 'return'", 1, {}, {}},
      {"stack traceback:\n\t[C]: in function 'error'", 1, {}, {}},
      {"luajit: (command line):3: attempt to perform arithmetic on a nil value\nstack traceback:\n"
       "\t(command line):3: in function 'f'\n\t(command line):8: in main chunk",
       1,
       {{2, " attempt to perform arithmetic on a nil value"}},
       {{1, " in main chunk"}}},
      {"luajit: (command line):3: unexpected symbol near '='", 0, {}, {}},
  };
  const TPtr<TMultilineScriptTextField> formula = CreateFormulaTextField(device);
  const TPtr<TMultilineScriptTextField> functions = CreateFunctionsScriptField(device, std::nullopt, nullptr);
  // The same two fields serve all cases, so each update also has to remove the marks of the one
  // before: the third case expects none after the second marked the formula.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mMessage);
    Report(device, c.mMessage, c.mType);
    const TFormulaErrorMarkers markers = FormulaErrorMarkers(device);
    EXPECT_EQ(Texts(markers.mFunctions), c.mFunctions);
    EXPECT_EQ(Texts(markers.mFormula), c.mFormula);
    UpdateFormulaErrorMarkers(device, *functions, *formula);
    std::set<int> functionLines;
    std::set<int> formulaLines;
    for (const auto& [line, text] : c.mFunctions) {
      functionLines.insert(line);
    }
    for (const auto& [line, text] : c.mFormula) {
      formulaLines.insert(line);
    }
    EXPECT_EQ(functions->MarkedLines(), functionLines);
    EXPECT_EQ(formula->MarkedLines(), formulaLines);
  }
}

TEST_F(FormulaEditingComponentsTest, ThreeTypedLinesJoinWhenTheFocusLeavesTheFieldAsOneUndoStep) {
  TFormulaMetaDevice& device = NewFormula();
  SetLines(device.mFormulaParagraphs, {u""});
  // Filling the list must not be left as an undo step, or the check below could pass without a
  // join.
  mSong->ClearUndoHistory();
  TMultilineScriptTextField& field = PlaceFormulaField(device);
  field.TakeFocus();
  Type(*mFrame, "A *\nB\n+ C  ");
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"A *", "B", "+ C  "}))
      << "nothing joined while the focus stays";
  // A click into the functions field takes the focus away.
  const TPtr<TMultilineScriptTextField> functions = CreateFunctionsScriptField(device, std::nullopt, nullptr);
  functions->SetSize(300, 60);
  Put(functions.Get(), 10, 100);
  const TPointT<int> at = CentreOf(*functions);
  Press(at.mX, at.mY);
  ReleaseHere();
  EXPECT_FALSE(field.HasFocus());
  EXPECT_TRUE(functions->HasFocus());
  EXPECT_EQ(mFrame->FocusView(), functions.Get());
  // Work queued for the gui role is run before the result is read.
  PumpRole(kThreadRoleGui);
  // The parts are joined with single blanks and the two blanks after C are dropped.
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"A * B + C"}));
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // One undo restores all three lines, trailing blanks included, so the join is a single step
  // apart from the typing.
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"A *", "B", "+ C  "}));
}

TEST_F(FormulaEditingComponentsTest, TheFocusInTheEditWindowIsNoEndOfEditingItsClosingIs) {
  // The harness is set up before the field is placed and clicked, as the click is meant to open
  // the edit window.
  mHarness = std::make_unique<TEditWindowHarness>(mWindow, mFrame.Get(), &PumpRole);
  TFormulaMetaDevice& device = NewFormula();
  SetLines(device.mFormulaParagraphs, {u""});
  mSong->ClearUndoHistory();
  TMultilineScriptTextField& field = PlaceFormulaField(device);
  ASSERT_TRUE(field.EditsInSeparateWindow());
  const TPointT<int> at = CentreOf(field);
  Press(at.mX, at.mY);
  ReleaseHere();
  ASSERT_NE(mHarness->mCopy, nullptr) << "the edit window opened";
  mHarness->mCopy->TakeFocus();
  // The keys go to the copy in its own frame, yet the device's lines change at once.
  Type(*mHarness->mCopyFrame, "A\nB\nC");
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"A", "B", "C"}))
      << "the focus moved into the edit window: no join";
  EXPECT_TRUE(field.IsEditing());

  // The window closes: the field takes the copy's state back and editing ends.
  mHarness->mEditWindow->DestroyNativeWindow();
  // The test hands the state back itself after closing the window. This call ends the editing, and
  // only then are "A", "B" and "C" joined to "A B C".
  field.TakeOverFromEditCopy(*mHarness->mCopy);
  EXPECT_FALSE(field.IsEditing());
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"A B C"}));
  mSong->Undo();
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(FormulaEditingComponentsTest, OneLineIsLeftAloneAndOtherCodesJoinNothing) {
  TFormulaMetaDevice& device = NewFormula();
  TMultilineScriptTextField& field = PlaceFormulaField(device);
  SetLines(device.mFormulaParagraphs, {u"A", u"B"});
  // Two lines are there to be joined, so an unchanged count shows that this code is ignored.
  FinishFormulaEditing(device, field, 2);
  EXPECT_EQ(device.mFormulaParagraphs.Count(), 2);
  SetLines(device.mFormulaParagraphs, {u"  A + B  "});
  mSong->ClearUndoHistory();
  FinishFormulaEditing(device, field, 3);
  // The outer blanks are still there, which a join would have trimmed, and no empty undo step is
  // left behind.
  EXPECT_EQ(Lines(device.mFormulaParagraphs), (std::vector<std::string>{"  A + B  "}));
  EXPECT_FALSE(mSong->CanUndo());
}

}  // namespace
