/*
 * Drives the preferences dialog from opening to closing: which pane a stored index shows, how
 * clicks and the wheel move between panes, and what destroying the native window writes to disk.
 * Open builds each dialog from a fresh set of four panes and keeps it in mDialogs, so the tests
 * work on references while the fixture holds the dialogs. The shown pane and the preference behind
 * Shown() follow each other, so tests set one and read the other. Message boxes go to a handler
 * that records them in mMessages.
 */
#include "views/prefs/PreferencesDialog.h"

#include "base/desktop/MessageBoxes.h"
#include "base/files/Path.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/bitmaps/SidebarChooser.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "tests/document/XmllintSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "views/files/FileConfigsView.h"
#include "views/prefs/GuiConfigsView.h"
#include "views/prefs/ThemeConfigsView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

// What the dialog saves: one value, so that the file shows it was written from memory.
class TPrefsDialogTestDocument : public TDocumentRoot {
public:
  TPrefsDialogTestDocument() {
    // The element name derived from mVolume is Volume, which the closing test looks for in the
    // file.
    AddObservableMember(mVolume, MemberNameToElementName(u"mVolume"), kXmlReadWrite);
    InitTypeName();
  }
  // Differs from the 11 that the closing test sets, so a default written by mistake would be
  // noticed.
  TObservableBaseType<int> mVolume{7};
};

class PreferencesDialogTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The icons have to exist before a dialog is built. Their size of 24 by 20 returns in the
    // sidebar test's expected item sizes.
    for (const char* name : {"PrefsKeyboard", "PrefsImport", "PrefsGui", "PrefsThemes"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 24, 20, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    }
    // Answers OK at once, so no box waits for a user. The handler captures this fixture, so
    // TearDown has to remove it.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mMessages.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(u"OK");
    });
  }
  void TearDown() override {
    for (TPtr<TPreferencesDialog>& dialog : mDialogs) {
      // Many tests close their dialogs themselves, so only those still open are destroyed here.
      if (dialog->HasNativeWindow()) {
        dialog->DestroyNativeWindow();
      }
    }
    // The dialogs are released while the TBaseViewsPrefs instance, whose preference they follow,
    // still exists.
    mDialogs.clear();
    SetMessageBoxHandler(nullptr);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  // Creates new panes on each call, so two dialogs open at once do not share views.
  static TPreferencesDialog::TPanes FourPanes() {
    return {new TTitledPreferencePaneView(u"Keyboard Preferences", u"Keys", u"Icons/PrefsKeyboard.bmp"),
            new TLumboFileConfigsView(), new TLumboGuiConfigsView(nullptr), new TThemeConfigsView()};
  }
  // The reference stays usable when mDialogs grows, because the vector relocates its pointers and
  // not the dialogs. It ends with the entry: after pop_back or clear it must not be used. The
  // defaults give a dialog that saves nothing on closing.
  TPreferencesDialog& Open(TDocumentRoot* document = nullptr, const TString& path = TString()) {
    mDialogs.emplace_back(new TPreferencesDialog(FourPanes(), document, path));
    FitFrame(*mDialogs.back());
    return *mDialogs.back();
  }
  // Returns the live preference and not a copy, so setting it switches the pane of an open dialog.
  static TObservableBaseType<int>& Shown() { return TBaseViewsPrefs::Instance()->mLastShownPreferencePane; }
  static std::string ShownLabel(const TPreferencesDialog& dialog) {
    return dialog.CurrentPane() ? Utf8(dialog.CurrentPane()->SidebarLabel()) : "none";
  }
  static TPointT<int> ItemCentre(const TPreferencesDialog& dialog, int index) {
    const TRectT<int> rect = dialog.Sidebar().IconViews()[size_t(index)]->AbsoluteRect();
    return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2};
  }
  std::string ConfigPath() const { return SettingsFolder() + "Config.xml"; }

  std::vector<TPtr<TPreferencesDialog>> mDialogs;
  std::vector<std::string> mMessages;
};

TEST_F(PreferencesDialogTest, TheStoredPaneOpensAndAnOutOfRangeOneOpensTheFirstAndIsStoredAsZero) {
  struct TCase {
    int mStored;
    const char* mShown;
    int mStoredAfter;
  };
  // With four panes, 4 is one past the last index and -2 lies below the first, so both fall back
  // to pane 0 and the stored value is corrected too. 3 and 1 are in range and stay.
  const TCase cases[] = {{4, "Keys", 0}, {3, "Theme", 3}, {1, "Files", 1}, {-2, "Keys", 0}};
  for (const TCase& c : cases) {
    Shown().SetValue(c.mStored);
    TPreferencesDialog& dialog = Open();
    EXPECT_EQ(ShownLabel(dialog), c.mShown) << "stored " << c.mStored;
    EXPECT_EQ(Shown().Value(), c.mStoredAfter) << "stored " << c.mStored;
    // The current pane must be visible and the other pages hidden.
    for (int i = 0; i < dialog.Pages().ViewCount(); ++i) {
      EXPECT_EQ(dialog.Pages().ViewAt(i)->IsVisible(), dialog.Pages().ViewAt(i) == dialog.CurrentPane());
    }
    // Closed before the next round changes the stored index, so this dialog no longer has a window
    // then.
    dialog.DestroyNativeWindow();
  }
}

TEST_F(PreferencesDialogTest, TheSidebarListsThePanesAndClicksAndTheWheelSwitchWithinTheEnds) {
  TPreferencesDialog& dialog = Open();
  EXPECT_EQ(Utf8(dialog.Title().Value()), "Preferences");
  std::vector<std::string> labels;
  int widestCaption = 0;
  for (const TSidebarChooserIconView* item : dialog.Sidebar().IconViews()) {
    widestCaption = std::max(widestCaption, StaticTextWidth(item->Caption(), item->mFontId));
  }
  // The bound is 25 pixels. Beyond it the caption and not the icon decides the item width, which
  // the size check below relies on.
  ASSERT_GT(widestCaption, 24 + 7 - 6) << "the skin's font draws \"Theme\" wider than the icon leaves room for";
  for (const TSidebarChooserIconView* item : dialog.Sidebar().IconViews()) {
    labels.push_back(Utf8(item->Caption()));
    // All items share the widest caption's width: with 40 pixels each item is 46 by 42, whatever
    // its own caption needs.
    EXPECT_EQ(item->Size(), TPointT<int>(widestCaption + 6, 20 + 22))
        << "the widest caption with 3 pixels on each side, and the icon with room for the label";
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Keys", "Files", "GUI", "Theme"}));
  EXPECT_EQ(dialog.Pages().Size(), TPointT<int>(338, 484));
  EXPECT_EQ(dialog.Panes()[2]->Title(), TString(u"GUI Preferences"));

  TMouseDriver mouse(*dialog.Frame());
  const TPointT<int> gui = ItemCentre(dialog, 2);
  mouse.Press(gui.mX, gui.mY);
  mouse.Release(gui.mX, gui.mY);
  EXPECT_EQ(ShownLabel(dialog), "GUI");
  EXPECT_EQ(Shown().Value(), 2);

  const TPointT<int> last = ItemCentre(dialog, 3);
  // One step down goes from pane 2, chosen by the click, to pane 3. The second must then change
  // nothing.
  mouse.Send(last.mX, last.mY, kMouseWheelDown);
  EXPECT_EQ(ShownLabel(dialog), "Theme");
  mouse.Send(last.mX, last.mY, kMouseWheelDown);
  EXPECT_EQ(Shown().Value(), 3) << "no step past the last pane";
  // Three steps lead from pane 3 to pane 0, so the last two of the five test the lower end.
  for (int i = 0; i < 5; ++i) {
    mouse.Send(last.mX, last.mY, kMouseWheelUp);
  }
  EXPECT_EQ(Shown().Value(), 0) << "no step before the first pane";
  EXPECT_EQ(ShownLabel(dialog), "Keys");

  Shown().SetValue(1);
  EXPECT_EQ(ShownLabel(dialog), "Files") << "the pane follows the preference set from outside";
}

TEST_F(PreferencesDialogTest, ClosingWritesTheDocumentToItsPathAsValidXml) {
  TPrefsDialogTestDocument document;
  document.mVolume.SetValue(11);
  TPreferencesDialog& dialog = Open(&document, TString(ConfigPath().c_str(), TString::kEncodingUtf8));
  EXPECT_FALSE(std::filesystem::exists(ConfigPath())) << "nothing is written while the dialog is open";
  dialog.DestroyNativeWindow();
  ASSERT_TRUE(std::filesystem::exists(ConfigPath()));
  const std::string text = ReadTextFile(ConfigPath());
  EXPECT_NE(text.find("<Volume>11</Volume>"), std::string::npos) << text;
  // The parse check runs only where xmllint can be started. Elsewhere the text search above has to
  // do.
  if (RunXmllint({"--version"}, nullptr) == 0) {
    EXPECT_EQ(RunXmllint({"--noout", ConfigPath()}, nullptr), 0) << text;
  }
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(PreferencesDialogTest, WithoutPathOrDocumentClosingWritesNothing) {
  TPrefsDialogTestDocument document;
  // A document but an empty path.
  Open(&document, TString()).DestroyNativeWindow();
  {
    TPtr<TPrefsDialogTestDocument> gone(new TPrefsDialogTestDocument());
    TPreferencesDialog& dialog = Open(gone.Get(), TString(ConfigPath().c_str(), TString::kEncodingUtf8));
    // The document goes while the dialog is open and has a usable path, so its absence alone has
    // to keep the file from being written.
    gone = nullptr;
    dialog.DestroyNativeWindow();
  }
  Open(nullptr, TString(ConfigPath().c_str(), TString::kEncodingUtf8)).DestroyNativeWindow();
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(PreferencesDialogTest, AFailedSaveIsShownAsAnErrorAndTheDialogStillCloses) {
  TPrefsDialogTestDocument document;
  // The test creates neither of these folders, so the save has no place to write to.
  const std::string path = SettingsFolder() + "missing/folder/Config.xml";
  TPreferencesDialog& dialog = Open(&document, TString(path.c_str(), TString::kEncodingUtf8));
  dialog.DestroyNativeWindow();
  EXPECT_FALSE(dialog.HasNativeWindow());
  ASSERT_EQ(mMessages.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this text. What follows the opening quote is left open, except that the message must end
  // with the closing quote.
  EXPECT_EQ(mMessages[0].rfind("Korvane Lumbo: Failed to save the app preferences:\n\n'", 0), 0u) << mMessages[0];
  EXPECT_EQ(mMessages[0].back(), '\'');
}

TEST_F(PreferencesDialogTest, TheNewestDialogIsTheInstanceUntilItGoes) {
  EXPECT_EQ(TPreferencesDialog::Instance(), nullptr);
  TPreferencesDialog& first = Open();
  EXPECT_EQ(TPreferencesDialog::Instance(), &first);
  TPreferencesDialog& second = Open();
  EXPECT_EQ(TPreferencesDialog::Instance(), &second);
  second.DestroyNativeWindow();
  // Drops the fixture's reference to the second dialog, and pumping the GUI role then lets pending
  // work finish before the check. The instance must fall back to the first dialog, which is still
  // open, and not to null.
  mDialogs.pop_back();
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TPreferencesDialog::Instance(), &first);
  first.DestroyNativeWindow();
  mDialogs.clear();
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TPreferencesDialog::Instance(), nullptr);
}
