/*
 * Builds the two comments views as columns of widgets bound to the document's values, puts each
 * view into its dialog and takes it out again when the window closes. The column is sized from its
 * content, the view from the column and the dialog's frame from the view, so the sizes must be
 * settled in that order. An instrument view belongs to one instrument: a new selection replaces
 * the whole view rather than rebinding its fields. The editor frame at the end opens the dialogs
 * on behalf of the document files.
 */
#include "views/common/CommentsDialogs.h"

#include "app/application/Application.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "formats/documents/FileKind.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

namespace {

constexpr int kMargin = 4;
constexpr int kSpacing = 2;
constexpr int kFieldHeight = 18;
constexpr int kFieldBackgroundStyle = 2;
constexpr int kCommentsFontRole = 4;
// The text cursor over the comments.
constexpr int kTextCursorShape = 10;
constexpr int kSwitchSize = 18;
constexpr int kSwitchStyle = 5;
constexpr int kLabelHeight = 16;
constexpr int kInstrumentCommentsHeight = 280;
constexpr int kSongCommentsHeight = 200;
// The minimum widths, in spaces of the comments' font, plus the scroll bar and the borders.
constexpr int kInstrumentWidthInSpaces = 30;
constexpr int kSongWidthInSpaces = 72;
constexpr int kWidthExtra = 23;

// With a space 4 pixels wide, the instrument's 30 spaces give 30 * 4 + 23 = 143 and the song's 72
// give 72 * 4 + 23 = 311.
int MinimumWidth(int spaces) {
  return spaces * StaticTextWidth(TString(u" "), kCommentsFontRole) + kWidthExtra;
}

TPtr<TSizePolicy> StretchingWidth(int minimum, int height) {
  return new TSizePolicy(new TDynamicLength(minimum, -1), new TFixedLength(height));
}

void Append(TView* parent, TView* child) { parent->InsertChild(child, parent->ChildCount()); }

TPtr<TTextView> Label(const char16_t* text) {
  // Expanded before measuring, because the width has to fit the text that is shown, not the one
  // with the placeholders.
  const TString expanded = ExpandProductPlaceholders(TString(text));
  TPtr<TTextView> label = new TTextView(expanded, 1, 0, 0);
  label->SetSize(StaticTextWidth(expanded, 0) + 4, kLabelHeight);
  return label;
}

// A square: between two rows its height makes the gap, and alone in the column it gives an empty
// view the usual minimum width, with the same height.
TPtr<TView> Spacer(int size) {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(size, size);
  return spacer;
}

TPtr<TMultilineTextField> NewCommentsField(TMultilineTextField::TTextList& lines, int minimumWidth,
                                           int height) {
  // The field works on the caller's list itself, so the list has to outlive it; the views hold
  // their instrument or song in a TPtr for that reason.
  TPtr<TMultilineTextField> field = new TMultilineTextField(lines);
  field->SetFontRole(kCommentsFontRole);
  field->SetCursor(kTextCursorShape);
  if (TScrollBar* bar = field->ScrollBar()) {
    // The bar stays even beside short comments, in the room that kWidthExtra reserves for it;
    // UpdateVisibility applies the changed flag at once.
    bar->mAutoHide = false;
    bar->UpdateVisibility();
  }
  field->SetSizePolicy(StretchingWidth(minimumWidth, height).Get());
  return field;
}

// The switch with its label beside it.
TPtr<TView> ShowAfterLoading(TObservableBaseType<bool>& flag, TPtr<TSwitchButton<bool>>& button) {
  // The button goes back through the reference so that the view can hand it out later, while the
  // returned pair is what goes into the column.
  button = new TSwitchButton<bool>(&flag, kSwitchStyle);
  button->SetSize(kSwitchSize, kSwitchSize);
  return new TSwitchButtonViewPair<bool>(
      button.Get(), ExpandProductPlaceholders(TString(u"Show comments after loading")), -1);
}

TPtr<TDynamicColumnLayoutView> Column() {
  TPtr<TDynamicColumnLayoutView> column = new TDynamicColumnLayoutView();
  column->SetMargins(kMargin, kMargin, kMargin, kMargin);
  column->SetSpacing(kSpacing);
  return column;
}

// The view takes the column's content size.
void Finish(TView* view, TDynamicColumnLayoutView* column) {
  // Read once all the rows are in: a row appended after this call would count in neither the
  // column's size nor the view's.
  const TPointT<int> size = column->ContentSize();
  column->SetPosition(0, 0);
  column->SetSize(size.mX, size.mY);
  Append(view, column);
  view->SetSize(size.mX, size.mY);
}

}  // namespace

// ---- the instrument's view

TInstrumentCommentsDialogView::TInstrumentCommentsDialogView(TKorvaneInstrument* instrument)
    : mInstrument(instrument) {
  const int minimumWidth = MinimumWidth(kInstrumentWidthInSpaces);
  mLayout = Column();
  // The empty view leaves the field and switch pointers null, so users of the accessors have to
  // test them.
  if (!mInstrument) {
    Append(mLayout.Get(), Spacer(minimumWidth).Get());
    Finish(this, mLayout.Get());
    return;
  }
  TInstrumentGlobalProperties& properties = mInstrument->GlobalProperties();
  Append(mLayout.Get(), Label(u"Name").Get());
  // The name is not one stored string: it is worked out from the preset's path or name and written
  // to two places. The field therefore gets a getter and a setter, where the song's fields take a
  // pointer to their value.
  mNameField = new TTextField(
      new TLinkedViewValue<TString>(this, {this, &TInstrumentCommentsDialogView::InstrumentName},
                                    {this, &TInstrumentCommentsDialogView::SetInstrumentName}),
      kFieldBackgroundStyle);
  mNameField->SetSizePolicy(StretchingWidth(minimumWidth, kFieldHeight).Get());
  Append(mLayout.Get(), mNameField.Get());
  Append(mLayout.Get(), Spacer(4).Get());
  Append(mLayout.Get(), Label(u"Comments").Get());
  mCommentsField = NewCommentsField(properties.mComments, minimumWidth, kInstrumentCommentsHeight);
  Append(mLayout.Get(), mCommentsField.Get());
  Append(mLayout.Get(), Spacer(2).Get());
  Append(mLayout.Get(), ShowAfterLoading(properties.mShowCommentsAfterLoading, mShowAfterLoading).Get());
  Finish(this, mLayout.Get());
}

TString TInstrumentCommentsDialogView::InstrumentName() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mInstrument) {
    return TString();
  }
  const TString path = mInstrument->GetSelectedPresetPath();
  TString name;
  if (!path.IsEmpty()) {
    name = ExtractFileBaseNameForPatterns(path, FileKindPatterns(TFileHandlerHook::kFileKindInstrument));
  }
  // An empty base name is treated like an empty path: both fall back to the preset's name.
  return name.IsEmpty() ? mInstrument->GetSelectedPresetName() : name;
}

void TInstrumentCommentsDialogView::SetInstrumentName(TString name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mInstrument) {
    return;
  }
  // InstrumentName reads only the preset, so mName is set as well to keep the instrument's own
  // copy in step.
  mInstrument->SetSelectedPreset(name, mInstrument->GetSelectedPresetLibrary());
  mInstrument->mName = name;
}

// ---- the song's view

TSongCommentsDialogView::TSongCommentsDialogView(TKorvaneSong* song) : mSong(song) {
  const int minimumWidth = MinimumWidth(kSongWidthInSpaces);
  mLayout = Column();
  if (!mSong) {
    Append(mLayout.Get(), Spacer(minimumWidth).Get());
    Finish(this, mLayout.Get());
    return;
  }
  // The widgets below are bound to members of this object, which belongs to the song; mSong holds
  // the song while the view lives.
  TGlobalSongData& data = mSong->GlobalSongData();
  TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
  row->SetSpacing(kSpacing);
  mSongNameField = new TTextField(&data.mSongName, kFieldBackgroundStyle);
  // Both text fields have a minimum of 0 because the row that holds them carries the minimum width
  // for all three parts.
  mSongNameField->SetSizePolicy(StretchingWidth(0, kFieldHeight).Get());
  mArtistField = new TTextField(&data.mArtist, kFieldBackgroundStyle);
  mArtistField->SetSizePolicy(StretchingWidth(0, kFieldHeight).Get());
  Append(row.Get(), mSongNameField.Get());
  Append(row.Get(), Label(u"by").Get());
  Append(row.Get(), mArtistField.Get());
  row->SetSizePolicy(StretchingWidth(minimumWidth, kFieldHeight).Get());
  Append(mLayout.Get(), row.Get());
  mCommentsField = NewCommentsField(data.mSongComments, minimumWidth, kSongCommentsHeight);
  Append(mLayout.Get(), mCommentsField.Get());
  Append(mLayout.Get(), ShowAfterLoading(data.mShowSongCommentsAfterLoading, mShowAfterLoading).Get());
  Finish(this, mLayout.Get());
}

// ---- the dialogs

namespace {

// Shows the content centred in the dialog, modeless with a close button.
template <class TContent>
void ShowContent(TDialog& dialog, TContent* content, const char16_t* title) {
  // The view becomes a child of the background and is also named as its content; ReleaseContent
  // undoes both steps.
  TDialogBackgroundView* background = dialog.Frame()->Background();
  background->InsertChild(content, 0);
  background->SetContentView(content);
  // The content's size must be final here, as the window's size is derived from it; the view's
  // constructor has set it through Finish.
  const TPointT<int> size =
      dialog.Frame()->LayoutForContent(ExpandProductPlaceholders(TString(title)), content->Size());
  dialog.ShowCentered(size, false);
}

template <class TContent>
void ReleaseContent(TDialog& dialog, TPtr<TContent>& content) {
  // A second call finds the pointer null and does nothing, so closing may follow an earlier
  // release.
  if (!content) {
    return;
  }
  // Without a frame there is nothing to detach from, but the reference is still dropped below.
  if (TDialogMainFrameView* frame = dialog.Frame()) {
    TDialogBackgroundView* background = frame->Background();
    // Cleared before the child is removed, so that the background does not name a view it no
    // longer holds; another view set as content stays.
    if (background->ContentView() == content.Get()) {
      background->SetContentView(nullptr);
    }
    background->RemoveChild(content.Get());
  }
  content = nullptr;
}

// No song gives no instrument, for which the view builds its empty form.
TKorvaneInstrument* SelectedInstrumentOf(TKorvaneSong* song) {
  return song ? song->SelectedInstrument() : nullptr;
}

}  // namespace

TInstrumentCommentsDialog::TInstrumentCommentsDialog(TKorvaneSong* song)
    : TDialog(nullptr, kPlainDialog, TWindowCaption::kCloseButton, true), mSong(song) {
  mContentView = new TInstrumentCommentsDialogView(SelectedInstrumentOf(song));
  ShowContent(*this, mContentView.Get(), u"Instrument Info");
  if (song) {
    // Paired with the removal in the destructor, which needs the same object and method to find
    // this entry.
    song->SelectedInstrumentChangedObservable().AddNotifier(
        this, &TInstrumentCommentsDialog::OnSelectedInstrumentChanged);
  }
}

TInstrumentCommentsDialog::~TInstrumentCommentsDialog() {
  // The dialog holds the song weakly and may outlive it; then there is no observable left to
  // leave.
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TInstrumentCommentsDialog::OnSelectedInstrumentChanged);
  }
}

bool TInstrumentCommentsDialog::IsDialogOpen() {
  const TInstrumentCommentsDialog* dialog = Instance();
  // The instance alone is not enough: the object can still exist after its window has gone, and
  // ShowOrCreate must then make a new one.
  return dialog && dialog->HasNativeWindow();
}

void TInstrumentCommentsDialog::ShowOrCreate(TKorvaneSong* song) {
  // An open dialog keeps the song it was made with; the argument counts only for a new one.
  if (IsDialogOpen()) {
    Instance()->Show(false, true);
    return;
  }
  new TInstrumentCommentsDialog(song);
}

void TInstrumentCommentsDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnClosed();
  // With mContentView null, a later change of selection returns early in
  // OnSelectedInstrumentChanged and builds no view for a closed window.
  ReleaseContent(*this, mContentView);
}

void TInstrumentCommentsDialog::OnSelectedInstrumentChanged(TObservable* sender, int code) {
  // The observable's other codes are passed over, so the selection is read only once it has
  // changed.
  if (code != TObservable::kDidChange || !mContentView) {
    return;
  }
  // The new view keeps the old one's size, and so the window keeps its own.
  const TPointT<int> size = mContentView->Size();
  // Size and position are both taken before ReleaseContent, which sets mContentView to null.
  const TPointT<int> position = mContentView->Position();
  ReleaseContent(*this, mContentView);
  // A song that has gone, or one without a selected instrument, gives the empty view here.
  mContentView = new TInstrumentCommentsDialogView(SelectedInstrumentOf(mSong.Get()));
  mContentView->SetPosition(position.mX, position.mY);
  // Replaces the size that the constructor's Finish chose, which differs between an empty view and
  // a filled one.
  mContentView->SetSize(size.mX, size.mY);
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(mContentView.Get(), 0);
  background->SetContentView(mContentView.Get());
}

// This dialog follows no selection and keeps no song of its own: the content view alone holds it,
// until OnClosed releases the view.
TSongCommentsDialog::TSongCommentsDialog(TKorvaneSong* song)
    : TDialog(nullptr, kPlainDialog, TWindowCaption::kCloseButton, true) {
  mContentView = new TSongCommentsDialogView(song);
  ShowContent(*this, mContentView.Get(), u"Song Comments");
}

bool TSongCommentsDialog::IsDialogOpen() {
  const TSongCommentsDialog* dialog = Instance();
  return dialog && dialog->HasNativeWindow();
}

void TSongCommentsDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnClosed();
  ReleaseContent(*this, mContentView);
}

// ---- the document files' frame

TCommentsEditorFrame::TCommentsEditorFrame(const TKorvaneSongViewsPrefs& prefs)
    : TSongViewsEditorFrame(prefs, TTakeSlotOver()) {}

void TCommentsEditorFrame::ShowInstrumentComments(TKorvaneSong& song) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A request before the end of the start-up is dropped, not kept for later. Unlike ShowOrCreate,
  // this leaves an open dialog where it is instead of bringing it to front.
  if (HasFinishedStartUp() && !TInstrumentCommentsDialog::IsDialogOpen()) {
    new TInstrumentCommentsDialog(&song);
  }
}

void TCommentsEditorFrame::ShowSongComments(TKorvaneSong& song) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only the song's own dialog is tested, so an open instrument dialog does not keep this one from
  // opening.
  if (HasFinishedStartUp() && !TSongCommentsDialog::IsDialogOpen()) {
    new TSongCommentsDialog(&song);
  }
}

bool TCommentsEditorFrame::HasFinishedStartUp() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // When set, this function decides alone: its false is final and the application is not asked.
  if (mStartUpFinished) {
    return mStartUpFinished();
  }
  const TApplication* application = GetApplication();
  // No application counts as not started, so no comments dialog opens.
  return application && application->HasStarted();
}
