// The "Files" and "GUI" panes as the plug-in shows them: the sections it hides, and every shown
// control driven with the mouse onto the preference value it is bound to.

#include "app/graphics/port/GraphPortPrefs.h"
#include "document/DocumentList.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "views/files/FileConfigsView.h"
#include "views/prefs/GuiConfigsView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stores a view before its children and takes the children in index order, so a search that stops
// at its first match finds the outermost, earliest one. Hidden views are stored too; the callers
// that want only shown ones test for that themselves.
void CollectPaneViews(TView& view, std::vector<TView*>& views) {
  views.push_back(&view);
  for (int i = 0; i < view.ChildCount(); ++i) {
    CollectPaneViews(*view.ChildAt(i), views);
  }
}

// The list is a snapshot of raw pointers that own nothing, so it is good only as long as the tree
// stays as it is. The lookups below walk the tree anew on each call.
std::vector<TView*> PaneViews(TView& root) {
  std::vector<TView*> views;
  CollectPaneViews(root, views);
  return views;
}

}  // namespace

// The pane is not built in SetUp: a test first sets the preferences it needs, then calls Show. The
// lookups walk the tree under mPane, so none of them may run before Show.
class FileAndGuiConfigsViewTest : public DialogTest {
protected:
  // The preference instances exist before the frame and so before any pane, because the panes'
  // controls are bound to values inside these instances.
  void SetUp() override {
    DialogTest::SetUp();
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    TBaseViewsPrefs::CreateInstance();
    TPatternEditorPrefs::CreateInstance();
    TPlayerPrefs::CreateInstance();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 520);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
  }
  // Takes things down from the user to the used: the mouse driver was made on the frame and goes
  // first, then the pane leaves the frame, then the window lets go of the frame. The preferences
  // go last, in the reverse of their creation order, so that no control outlives the value it is
  // bound to. A test that showed no pane has a null mPane.
  void TearDown() override {
    mMouse.reset();
    if (mPane) {
      mFrame->RemoveChild(mPane.Get());
      mPane = nullptr;
    }
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    mWindow = nullptr;
    mFrame = nullptr;
    TKorvaneSongViewsPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    TPatternEditorPrefs::DestroyInstance();
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  // The arguments are taken by value, so a literal nullptr arrives as std::nullptr_t and still
  // converts to the pointer the pane's constructor takes. Show overwrites mPane without removing
  // an earlier pane from the frame; a test that shows a second pane has to remove the first one
  // itself.
  template <class TPane, class... TArgs>
  TPane& Show(TArgs... args) {
    TPane* pane = new TPane(args...);
    mPane = pane;
    mFrame->InsertChild(pane, 0);
    return *pane;
  }
  // Presses and releases on the same point, the middle of the view in absolute coordinates, with
  // halves rounded down: a view at 10 that is 25 wide is hit at 22. What the click reaches is
  // therefore whatever lies at that middle, possibly a child of the view.
  void Click(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    mMouse->Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    mMouse->Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
  }
  // The texts of the text views the user sees, top to bottom in tree order.
  std::vector<std::string> VisibleTexts() const {
    std::vector<std::string> texts;
    for (TView* view : PaneViews(*mPane)) {
      if (const auto* text = dynamic_cast<const TTextView*>(view); text && text->IsVisibleInTree()) {
        // Texts that are shown but empty are left out, so the expected lists name only what can be
        // read.
        if (!text->Text().IsEmpty()) {
          texts.push_back(Utf8(text->Text()));
        }
      }
    }
    return texts;
  }
  // Finds hidden texts as well, unlike the other lookups. That lets a test tell a section that is
  // built but hidden (found, not visible) from one that was never built (null).
  const TTextView* TextView(const char* text) const {
    for (TView* view : PaneViews(*mPane)) {
      if (const auto* found = dynamic_cast<const TTextView*>(view); found && Utf8(found->Text()) == text) {
        return found;
      }
    }
    return nullptr;
  }
  // The shown labelled switch of that label.
  const TView* SwitchPair(const char* label) const {
    // A hidden pair is passed over, so null means either that no such switch exists or that it is
    // not shown. The result is typed as a plain view; callers that need the pair's label cast it
    // back.
    for (TView* view : PaneViews(*mPane)) {
      const auto* pair = dynamic_cast<const TSwitchButtonViewPair<bool>*>(view);
      if (pair && pair->IsVisibleInTree() && Utf8(pair->Label()->Text()) == label) {
        return pair;
      }
    }
    return nullptr;
  }
  // The shown number boxes in tree order.
  std::vector<TValueBox<int>*> ValueBoxes() const {
    // Tests pick boxes from this list by position. In the plug-in's GUI pane, 0 is the frame rate,
    // 1 the horizontal and 2 the vertical spacing, so a new number box in that pane shifts the
    // indices.
    std::vector<TValueBox<int>*> boxes;
    for (TView* view : PaneViews(*mPane)) {
      if (auto* box = dynamic_cast<TValueBox<int>*>(view); box && box->IsVisibleInTree()) {
        boxes.push_back(box);
      }
    }
    return boxes;
  }
  // Finds a control by the identity of its bound value, not by an equal value: two preferences
  // that both hold 9 are still told apart. The addresses are compared as void pointers, which
  // adjust nothing between a class and its base. For a widget bound through a base type, name that
  // base as the second argument, as the pop-up menu lookups do with TValue<int>.
  template <class TWidget, class TValueType>
  TWidget* WidgetOn(TValueType& value) const {
    for (TView* view : PaneViews(*mPane)) {
      if (auto* widget = dynamic_cast<TWidget*>(view); widget && widget->IsVisibleInTree() &&
                                                      static_cast<void*>(widget->Value()) == static_cast<void*>(&value)) {
        return widget;
      }
    }
    return nullptr;
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  // Made on the frame by reference, so it must be reset before mFrame is released.
  std::unique_ptr<TMouseDriver> mMouse;
  // Null until Show; afterwards the pane that was shown last.
  TPtr<TView> mPane;
};

TEST_F(FileAndGuiConfigsViewTest, ThePluginsGuiPaneShowsItsTwoSectionsAndHidesTheSongLevelOnes) {
  TObservableBaseType<bool> compact{true};
  TLumboGuiConfigsView& pane = Show<TLumboGuiConfigsView>(&compact);
  for (const char* hidden : {"Global", "Pattern Editor", "Pattern Sequencer", "Envelopes", "Scopes"}) {
    const TTextView* title = TextView(hidden);
    ASSERT_NE(title, nullptr) << hidden << ": the song-level section is built";
    EXPECT_FALSE(title->IsVisibleInTree()) << hidden;
  }
  // The comparison is exact in order and spelling. The blanks at the end of "Line number format "
  // and the three texts after it belong to the labels.
  EXPECT_EQ(VisibleTexts(),
            (std::vector<std::string>{"General", "Always start in compact mode", "Show tooltips",
                                      "Mouse warping (disable for tablet pens)", "GUI effects & animations",
                                      "User interface scaling", "Limit frame rate to", "fps",
                                      "More compatible GFX updates (might be slower)", "Phrase Editor",
                                      "Instant drag & drop", "Hide 0's in effect columns",
                                      "Syntax highlighting (color-code FX commands)", "Line number format ",
                                      "Font size ", "H-Spacing ", "V-Spacing "}));
  EXPECT_NE(Utf8(SwitchPair("Instant drag & drop")->ResolveTooltipText()).find("in the phrase editor:"), std::string::npos);
  // The tooltip is read from the parent of the switch pair, not from the pair itself as in the
  // check above.
  EXPECT_NE(Utf8(SwitchPair("Limit frame rate to")->Parent()->ResolveTooltipText()).find("Lumbo updates the screen."),
            std::string::npos)
      << "the product's name stands in the tooltip";
  // Each shown view, containers included, has to end within kWidth of the pane's left edge. The
  // pane itself is exempt, since its own width may differ from that.
  for (TView* view : PaneViews(pane)) {
    if (view->IsVisibleInTree() && view != &pane) {
      const TRectT<int> rect = view->AbsoluteRect();
      EXPECT_LE(rect.mX + rect.mWidth, pane.AbsoluteRect().mX + TPreferencePaneView::kWidth);
    }
  }
}

TEST_F(FileAndGuiConfigsViewTest, EveryGuiSwitchTogglesItsPreferenceByClickOnItsLabel) {
  TObservableBaseType<bool> compact{true};
  Show<TLumboGuiConfigsView>(&compact);
  TGraphPortPrefs& port = *TGraphPortPrefs::Instance();
  TBaseViewsPrefs& views = *TBaseViewsPrefs::Instance();
  TPatternEditorPrefs& pattern = *TPatternEditorPrefs::Instance();
  const std::pair<const char*, TObservableBaseType<bool>*> cases[] = {
      {"Always start in compact mode", &compact},
      {"Show tooltips", &views.mShowTooltips},
      {"Mouse warping (disable for tablet pens)", &views.mWarpCursorOnDrag},
      {"GUI effects & animations", &port.mVisualEffects},
      {"Limit frame rate to", &port.mApplyFrameRate},
      {"More compatible GFX updates (might be slower)", &port.mCompatibilityBlitMode},
      {"Instant drag & drop", &pattern.mInstantDragAndDropInPatternEditor},
      {"Hide 0's in effect columns", &pattern.mHideZeroPatternEffects},
      {"Syntax highlighting (color-code FX commands)", &pattern.mSyntaxHighlightingInPattern},
  };
  for (const auto& [label, value] : cases) {
    SCOPED_TRACE(label);
    const TView* pair = SwitchPair(label);
    ASSERT_NE(pair, nullptr);
    const bool before = value->Value();
    // The click goes to the label alone, not to the middle of the pair, to show that the text
    // works as part of the switch. The second click brings the old value back, so each row leaves
    // its preference as it found it.
    Click(*static_cast<const TSwitchButtonViewPair<bool>*>(pair)->Label());
    EXPECT_EQ(value->Value(), !before);
    Click(*static_cast<const TSwitchButtonViewPair<bool>*>(pair)->Label());
    EXPECT_EQ(value->Value(), before);
  }
}

TEST_F(FileAndGuiConfigsViewTest, TheFpsBoxIsDisabledWhileTheRateIsNotLimitedAndKeepsItsValue) {
  TGraphPortPrefs& port = *TGraphPortPrefs::Instance();
  // Both values are set before the pane is built, so the box has to pick up its disabled state and
  // its 40 while it is created, not from a later change.
  port.mApplyFrameRate.SetValue(false);
  port.mMaxFrameRate.SetValue(40);
  Show<TLumboGuiConfigsView>(nullptr);
  // Guards the index on the next line, and shows that a disabled box still counts as shown.
  ASSERT_EQ(ValueBoxes().size(), 3u) << "fps, H-Spacing, V-Spacing";
  TValueBox<int>* box = ValueBoxes()[0];
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_EQ(box->CurrentValue(), 40);
  Click(*SwitchPair("Limit frame rate to"));
  EXPECT_TRUE(port.mApplyFrameRate.Value());
  EXPECT_TRUE(box->IsEnabled());
  EXPECT_EQ(box->CurrentValue(), 40) << "switching on keeps the value";
  Click(*SwitchPair("Limit frame rate to"));
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_EQ(port.mMaxFrameRate.Value(), 40);
  EXPECT_EQ(SwitchPair("Always start in compact mode"), nullptr) << "left out without the product's preference";
}

TEST_F(FileAndGuiConfigsViewTest, TheLineNumberSwitchShowsHexOrDecAndTheFontRowEditsItsValues) {
  TPatternEditorPrefs& pattern = *TPatternEditorPrefs::Instance();
  pattern.mPatternNrFormatIsHex.SetValue(false);
  Show<TLumboGuiConfigsView>(nullptr);
  auto* format = WidgetOn<TSwitchButton<bool>>(pattern.mPatternNrFormatIsHex);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(Utf8(format->OnButton()->Text()), "Hex");
  EXPECT_EQ(Utf8(format->OffButton()->Text()), "Dec");
  // Starts from false, so the click on "Hex" has to change the value and the click on "Dec" has to
  // change it back.
  Click(*format->OnButton());
  EXPECT_TRUE(pattern.mPatternNrFormatIsHex.Value());
  Click(*format->OffButton());
  EXPECT_FALSE(pattern.mPatternNrFormatIsHex.Value());

  // The font preference is looked up through TValue<int>, the type the menu is bound to, so that
  // the two addresses compared in WidgetOn are those of the same subobject.
  TPopUpMenu* font = WidgetOn<TPopUpMenu, TValue<int>>(pattern.mPatternFont);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Entries(), (std::vector<TString>{TString(u"Small"), TString(u"Normal"), TString(u"Big"),
                                                   TString(u"Huge")}));
  // "Normal" is neither the first nor the last of the four entries, so one wheel step changes the
  // value whichever way the wheel moves through the list.
  pattern.mPatternFont.SetValue(kPatternFontNormal);
  const TRectT<int> rect = font->AbsoluteRect();
  mMouse->Send(rect.mX + 10, rect.mY + rect.mHeight / 2, kMouseWheelDown);
  EXPECT_NE(pattern.mPatternFont.Value(), kPatternFontNormal) << "the wheel steps the font size";

  const std::vector<TValueBox<int>*> boxes = ValueBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  TObservableBaseType<int>* const spacings[] = {&pattern.mPatternHSpacing, &pattern.mPatternVSpacing};
  for (int i = 0; i < 2; ++i) {
    TObservableBaseType<int>& spacing = *spacings[i];
    // One below the upper limit: the first click on the arrow gives 10, and the second has to
    // leave it there. The boxes are taken at i + 1 because box 0 is the frame rate.
    spacing.SetValue(9);
    Click(*boxes[size_t(i) + 1]->ArrowPair()->IncrementArrow());
    EXPECT_EQ(spacing.Value(), 10) << i;
    Click(*boxes[size_t(i) + 1]->ArrowPair()->IncrementArrow());
    EXPECT_EQ(spacing.Value(), 10) << "the box keeps within -2 to 10";
  }
}

TEST_F(FileAndGuiConfigsViewTest, ThePluginsFilesPaneShowsNoMidiOptionsNorTheSampleFormat) {
  TKorvaneSongViewsPrefs& prefs = *TKorvaneSongViewsPrefs::Instance();
  // Set before the pane is built and compared again further down: building the pane with its
  // sample format control hidden must not write to this preference.
  prefs.mSampleExportMode.SetValue(TKorvaneSongViewsPrefs::kSampleExportWavGzipped);
  TLumboFileConfigsView& pane = Show<TLumboFileConfigsView>();
  ASSERT_NE(pane.Column(), nullptr);
  for (const char* hidden : {"MIDI Import", "Song/Instrument/Sfz Export", "Sample format"}) {
    const TTextView* text = TextView(hidden);
    ASSERT_NE(text, nullptr) << hidden;
    EXPECT_FALSE(text->IsVisibleInTree()) << hidden;
  }
  for (const char* shown : {"WAV Import", "Raw Audio Import", "Device Chain Import"}) {
    ASSERT_NE(TextView(shown), nullptr) << shown;
    EXPECT_TRUE(TextView(shown)->IsVisibleInTree()) << shown;
  }
  EXPECT_EQ(prefs.mSampleExportMode.Value(), TKorvaneSongViewsPrefs::kSampleExportWavGzipped);

  const std::pair<const char*, TObservableBaseType<bool>*> cases[] = {
      {"Import loop settings from files", &prefs.WavImportPrefs().mImportLoops},
      {"Big-endian", &prefs.RawImportPrefs().mBigEndian},
      {"Replace existing chain", &prefs.DeviceChainImportPrefs().mReplaceExistingDevices},
  };
  for (const auto& [label, value] : cases) {
    SCOPED_TRACE(label);
    ASSERT_NE(SwitchPair(label), nullptr);
    const bool before = value->Value();
    // One click only, so these preferences stay flipped for the rest of the test. The row passes
    // whatever the default is, because it compares with the value read just before.
    Click(*SwitchPair(label));
    EXPECT_EQ(value->Value(), !before) << "the song views' saved import default changes";
  }
  TPopUpMenu* bits = WidgetOn<TPopUpMenu, TValue<int>>(prefs.RawImportPrefs().mBits);
  ASSERT_NE(bits, nullptr);
  const int bitsBefore = prefs.RawImportPrefs().mBits.Value();
  const TRectT<int> rect = bits->AbsoluteRect();
  mMouse->Send(rect.mX + 10, rect.mY + rect.mHeight / 2, kMouseWheelDown);
  // Only a difference is asked for, so the default must not sit at the end of the list towards
  // which the wheel moves.
  EXPECT_NE(prefs.RawImportPrefs().mBits.Value(), bitsBefore);
}

TEST_F(FileAndGuiConfigsViewTest, TheSongLevelPanesShowEverySection) {
  Show<TKorvaneGuiConfigsView>();
  for (const char* shown : {"Global", "Pattern Editor", "Pattern Sequencer", "Envelopes", "Scopes",
                            "More compatible GFX rendering (might be slower)", "Show track color blends"}) {
    ASSERT_NE(TextView(shown), nullptr) << shown;
    EXPECT_TRUE(TextView(shown)->IsVisibleInTree()) << shown;
  }
  TPlayerPrefs& player = *TPlayerPrefs::Instance();
  const bool detach = player.mDetachSequencerWithPatternFollow.Value();
  // Clicks the middle of the whole pair. The expected value is the negation of the one read
  // before, so the test does not depend on the default.
  Click(*SwitchPair("Separate edit & play positions (with pattern follow disabled)"));
  EXPECT_EQ(player.mDetachSequencerWithPatternFollow.Value(), !detach);

  // Show does not remove the old pane, and TearDown removes only the one in mPane. mPane still
  // holds the first pane here, until Show replaces it.
  mFrame->RemoveChild(mPane.Get());
  Show<TKorvaneFileConfigsView>();
  ASSERT_NE(TextView("MIDI Import"), nullptr);
  EXPECT_TRUE(TextView("MIDI Import")->IsVisibleInTree());
  EXPECT_TRUE(TextView("Sample format")->IsVisibleInTree());
}
