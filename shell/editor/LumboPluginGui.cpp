#include "shell/editor/LumboPluginGui.h"

#include "app/application/Application.h"
#include "app/application/TimerDispatcher.h"
#include "app/clipboard/Clipboards.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/ReadableException.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/PresetLibraries.h"
#include "model/song/LumboSong.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "shell/editor/EditorDoors.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/DiskBrowserToggle.h"
#include "shell/editor/LumboKeyboardHandler.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/prefs/LumboPrefs.h"
#include "shell/update/UpdateCheck.h"
#include "views/browser/DiskBrowserTabBar.h"
#include "views/browser/LumboDiskBrowserView.h"
#include "views/files/FileHandler.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>

namespace {

constexpr int kPluginGuiSeparatorWidth = 2;
constexpr int kPluginGuiBrowserMargin = 6;

void PluginGuiLog(const char16_t* text) { WriteLogEntry(TString(u"Lumbo"), TString(text)); }

TLengthPolicy* PluginGuiFollowing() { return new TDynamicLength(0, -1); }

// The window's size in host units.
TAudioPluginShell::TEditorSize PluginGuiHostSize(const TWindow& window, const TPointT<int>& size) {
  const TPointT<int> host = UnscaleByRatio(size, window.UIScale());
  return {host.mX, host.mY};
}

// The skin's colour of body frames (a protected slot of the skin, which products override).
struct TPluginGuiSkinAccess : TSkin {
  static TColor BodyFrameColorOf(TSkin& skin) { return (skin.*(&TPluginGuiSkinAccess::BodyFrameColor))(); }
};

TDiskBrowserLayoutPreferences PluginGuiBrowserLayout(TLumboPrefs* prefs) {
  if (!prefs) {
    return {};
  }
  return {&prefs->mDiskBrowserIsVisible, &prefs->mDiskBrowserWidth, &prefs->mEditorIsVisible};
}

TLumboEditorFramePreferences PluginGuiFramePreferences(TLumboPrefs* prefs) {
  if (!prefs) {
    return {};
  }
  return {&prefs->mEditorIsVisible, &prefs->mSampleNavigatorWidth};
}

// Tells the live input which of the editors that take notes holds the keys (none for a null
// focus view): notes go to the phrase being edited or preview the shown sample.
void PluginGuiSetEditorFocusFlags(const TFocusRootView* focus) {
  if (TNoteOnOffInputHandler* handler = TNoteOnOffInputHandler::Instance()) {
    const auto* phraseEditor = dynamic_cast<const TInstrumentPhraseEditorView*>(focus);
    handler->mPhraseEditorFocused = phraseEditor && phraseEditor->IsVisibleInTree();
    handler->mSampleWaveViewFocused = dynamic_cast<const TSampleWaveView*>(focus) != nullptr;
  }
}

}  // namespace

// ---- TLumboPluginGui

TLumboPluginGui::TLumboPluginGui(TAudioPluginShell::TDocument* document)
    : TGui(document), mpDocument2(document), mpPrefs(static_cast<TLumboPrefs*>(GetApplicationPreferences())) {
  // The view tree: the root column, one row holding the splitter's slot, the separator and the
  // tab bar's slot; the resize grip above it all.
  mpRootLayout = new TDynamicColumnLayoutView();
  mpRootLayout->SetMargins(kRootMargin, kRootMargin, kRootMargin, kRootMargin);
  InsertChild(mpRootLayout.Get(), ChildCount());
  TPtr<TDynamicRowLayoutView> row(new TDynamicRowLayoutView());
  row->SetLengthPolicies(PluginGuiFollowing(), PluginGuiFollowing());
  mpRootLayout->InsertChild(row.Get(), mpRootLayout->ChildCount());

  auto* lumboDocument = dynamic_cast<TLumboPluginDocument*>(document);
  // The editor reaches the instance's engine, devices and live input through these doors only.
  const TEditorDoors doors = InstanceEditorDoors();
  TPtr<TLumboEditorFrameContent> content(new TLumboEditorFrameContent(
      lumboDocument ? &lumboDocument->Song() : nullptr, PluginGuiFramePreferences(mpPrefs), doors));
  content->mSetEditorVisibleHook = [this](bool visible) { SetEditorVisible(visible); };
  content->mRefitWindowHook = [this]() { ApplyEditorMode(); };
  TLumboGlobalPropertiesHooks& barHooks = content->Frame().GlobalPropertiesView().mHooks;
  if (mpPrefs) {
    barHooks.mAutomaticallyCheckForUpdates = &mpPrefs->mAutomaticallyCheckForUpdates;
  }
  // A user's request: it runs even with the automatic checks off.
  barHooks.mCheckForUpdates = [] { CheckForUpdates(1); };
  mpEditorFrame = content.Get();
  mpKeyboardHandler = new TLumboKeyboardHandler(this);
  // The disk browser in its row beside the editor, the splitter between them, then the
  // separator and the browser's tab bar.
  mpDiskBrowser = new TLumboDiskBrowserView(lumboDocument ? &lumboDocument->Song() : nullptr,
                                            doors.mPreviewNotes, doors.mFiles);
  mpBrowserRow = new TDynamicRowLayoutView();
  mpBrowserRow->SetMargins(kPluginGuiBrowserMargin, kPluginGuiBrowserMargin, kPluginGuiBrowserMargin,
                           kPluginGuiBrowserMargin);
  mpBrowserRow->SetBackgroundStyle(12);
  mpDiskBrowser->SetLengthPolicies(PluginGuiFollowing(), PluginGuiFollowing());
  mpBrowserRow->InsertChild(mpDiskBrowser.Get(), 0);
  TPtr<TDynamicRowLayoutView> editorSide(new TDynamicRowLayoutView());
  editorSide->SetLengthPolicies(PluginGuiFollowing(), PluginGuiFollowing());
  editorSide->InsertChild(mpEditorFrame.Get(), 0);
  const TDiskBrowserLayoutPreferences layout = PluginGuiBrowserLayout(mpPrefs);
  mpSplitter = new TLumboDiskBrowserSplitterView(editorSide.Get(), mpBrowserRow.Get(),
                                                 mpEditorFrame->MinimumWidth(), layout);
  ApplyContentMinimumWidth();
  row->InsertChild(mpSplitter.Get(), row->ChildCount());

  mpBackgroundView = new TBackgroundView(15);
  mpBackgroundView->SetLengthPolicies(new TFixedLength(kPluginGuiSeparatorWidth), PluginGuiFollowing());
  row->InsertChild(mpBackgroundView.Get(), row->ChildCount());
  mpTabBar = new TLumboDiskBrowserTabBar(mpDiskBrowser.Get(), layout);
  mpTabBar->VisibilityButton().SetKeyBindingAction(ToggleDiskBrowserKeyAction());
  mpTabBar->SetLengthPolicies(new TFixedLength(mpTabBar->Width()), new TDynamicLength(mpTabBar->Height(), -1));
  row->InsertChild(mpTabBar.Get(), row->ChildCount());

  mpResizeCorner = new TLumboPluginGuiResizeCornerView(this);
  InsertChild(mpResizeCorner.Get(), ChildCount());

  if (mpPrefs) {
    mpPrefs->mEditorIsVisible.AddDidChangeNotifier<&TLumboPluginGui::ApplyEditorVisibility>(this);
    mpPrefs->LoadedObservable().AddDidChangeNotifier<&TLumboPluginGui::OnPreferencesLoaded>(this);
  }
  ApplyEditorVisibility();
  const TPointT<int> size = IsFullEditorShown() ? FullEditorDefaultSize() : CompactEditorSize();
  SetSize(size.mX, size.mY);

  if (TNoteOnOffInputHandler* handler = TNoteOnOffInputHandler::Instance()) {
    handler->mEditorFlag = 1;
  }
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddFrameTimer(TTimerHandler(this, &TLumboPluginGui::RunFrameTimerTick), 1);
    mFrameTimerStarted = true;
  }
}

TLumboPluginGui::~TLumboPluginGui() {
  if (mFrameTimerStarted) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      timers->RemoveTimer(TTimerHandler(this, &TLumboPluginGui::RunFrameTimerTick));
    }
  }
  // System boxes from now on: the dialogs die with the editor.
  SetMessageBoxHandler({});
  PluginGuiLog(u"Shutting down file I/O...");
  if (TFileHandler* files = TFileHandler::Instance()) {
    files->AbortSampleLoading();
    files->AbortSamplePrehearing();
  }
  PluginGuiLog(u"Shutting down graphport...");
  if (TGraphPort* port = TGraphPort::Instance()) {
    port->ReleaseDisplay();
  }
  PluginGuiLog(u"Releasing preferences...");
  if (mpPrefs) {
    mpPrefs->mEditorIsVisible.RemoveDidChangeNotifier<&TLumboPluginGui::ApplyEditorVisibility>(this);
    mpPrefs->LoadedObservable().RemoveDidChangeNotifier<&TLumboPluginGui::OnPreferencesLoaded>(this);
    mpPrefs = nullptr;
    ReleasePreferences();
  }
  mpDocument2 = nullptr;
  mpKeyboardHandler = nullptr;
  mpResizeCorner = nullptr;
  mpTabBar = nullptr;
  mpSplitter = nullptr;
  mpBackgroundView = nullptr;
  mpBrowserRow = nullptr;
  mpDiskBrowser = nullptr;
  mpEditorFrame = nullptr;
  mpRootLayout = nullptr;
  // The instance's capture and drag state belong to the editor's views: they go with them.
  ForgetGuiInputState();
}

TLumboPrefs* TLumboPluginGui::Preferences() const { return mpPrefs; }

bool TLumboPluginGui::CanResizeTo(TAudioPluginShell::TEditorSize size) const {
  if (!IsFullEditorShown()) {
    return false;
  }
  TRatio scale{8, 8};
  if (TWindow* window = Window()) {
    scale = window->UIScale();
  } else if (TGraphPort* port = TGraphPort::Instance()) {
    scale = port->GetUIScaleFactor();
  }
  const TPointT<int> minimum = UnscaleByRatio({kMinimumWidth, kMinimumHeight}, scale);
  return size.mX >= minimum.mX && size.mY >= minimum.mY;
}

TPointT<int> TLumboPluginGui::FullEditorDefaultSize() const {
  TPointT<int> stored{0, 0};
  if (const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    stored = prefs->mWindowedModeSize.Value();
  }
  const TRectT<int> work = GetDesktopWorkArea();
  const auto side = [](int value, int minimum, int workLength) {
    return value < minimum ? minimum : std::max(minimum, std::min(value, workLength));
  };
  return {side(stored.mX, kMinimumWidth, work.mWidth), side(stored.mY, kMinimumHeight, work.mHeight)};
}

TPointT<int> TLumboPluginGui::CompactEditorSize() const {
  return {2 * kRootMargin + mpEditorFrame->CompactWidth(), 2 * kRootMargin + mpEditorFrame->CompactHeight()};
}

void TLumboPluginGui::ApplyContentMinimumWidth() {
  const int minimum = mpEditorFrame->MinimumWidth();
  mpEditorFrame->SetLengthPolicies(new TDynamicLength(minimum, -1), PluginGuiFollowing());
  mpSplitter->SetLengthPolicies(new TDynamicLength(minimum + kPluginGuiSeparatorWidth, -1), PluginGuiFollowing());
}

void TLumboPluginGui::ApplyEditorVisibility() {
  const bool visible = mpPrefs && mpPrefs->mEditorIsVisible.Value();
  ApplyContentMinimumWidth();
  mpBackgroundView->SetVisible(visible);
  mpTabBar->SetVisible(visible);
  mpResizeCorner->SetVisible(visible);
  mFullEditorShown = visible;
}

void TLumboPluginGui::OnPreferencesLoaded() {
  if (TSkin* skin = TSkin::Current()) {
    skin->UpdateTextureColors();
  }
  if (TWindow* window = Window()) {
    window->InvalidateAll();
  } else {
    RefreshLinkedValues();
  }
}

void TLumboPluginGui::OnWindowOpened() {
  TWindow* window = Window();
  TAudioPluginShell* shell = Shell();
  if (shell && !shell->CanResizeEditor()) {
    PluginGuiLog(u"Host does not support UI resizing. Force full editor to be always shown.");
    if (mpPrefs) {
      mpPrefs->mEditorIsVisible = true;
    }
    if (TControl* toggle = mpEditorFrame->EditorVisibilityToggle()) {
      toggle->SetTooltip(
          TString(u"Toggle visibility of the instrument editor.\n"
                  u"DISABLED. Plugin host does not support window resizing."));
      toggle->SetEnabled(false);
    }
  }
  const bool full = mpPrefs && mpPrefs->mEditorIsVisible.Value();
  const TPointT<int> size = full ? FullEditorDefaultSize() : CompactEditorSize();
  const TPointT<int> minimum = full ? TPointT<int>{kMinimumWidth, kMinimumHeight} : size;
  SetSize(size.mX, size.mY);
  if (window && window->NativeWindow()) {
    window->NativeWindow()->SetMinimumSize(minimum);
    window->NativeWindow()->SetSize(size);
  }
  if (!window) {
    return;
  }
  if (TApplication* application = GetApplication()) {
    application->SetMainWindow(window);
  }
  auto* viewWindow = dynamic_cast<TViewWindow*>(window);
  auto* document = dynamic_cast<TLumboPluginDocument*>(Document());
  if (viewWindow && document) {
    viewWindow->SetDocumentRoot(&document->Song());
  }
}

void TLumboPluginGui::OnWindowClosing(TMainFrameView* next) {
  TWindow* window = Window();
  if (IsFullEditorShown() && window) {
    if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
      prefs->mWindowedModeSize = TPointT<int>{Width(), Height()};
    }
  }
  if (TApplication* application = GetApplication()) {
    application->ReleaseMainWindow();
  }
}

TFocusRootView* TLumboPluginGui::InitialFocusView() { return mpEditorFrame->CurrentFocusView(); }

void TLumboPluginGui::FocusCycleViews(std::vector<TFocusRootView*>& views) {
  mpEditorFrame->CollectFocusAreas(views);
  for (TFocusRootView* list : mpDiskBrowser->FocusableLists()) {
    views.push_back(list);
  }
}

void TLumboPluginGui::OnWindowDeactivated(TWindow* other) {
  if (TClipboardGlobals* clipboards = TClipboardGlobals::Instance()) {
    clipboards->ExportLastWriter();
  }
  // The releases of held notes go to the window that has the keyboard now.
  mpKeyboardHandler->ReleaseAllNoteKeys();
  PluginGuiSetEditorFocusFlags(nullptr);
}

void TLumboPluginGui::OnWindowActivated() {
  if (TClipboardGlobals::Instance()) {
    RefreshClipboardsFromSystem();
  }
  mpEditorFrame->ResetPendingPhraseInput();
  PluginGuiSetEditorFocusFlags(FocusView());
  // Folders and drives may have changed while the window was in the background.
  mpDiskBrowser->Rescan(false);
  mpTabBar->RelayoutDrives();
  mpEditorFrame->Refresh();
}

bool TLumboPluginGui::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  // A disabled instance takes no keys: they stay the host's.
  if (ShowsFatalErrorNotice()) {
    return false;
  }
  return mpKeyboardHandler->OnKey(key, released, repeat != 0);
}

void TLumboPluginGui::OnAppActivated() {
  // Files may have changed meanwhile; the second pass catches what the first one's listing
  // raced with.
  InvalidateUserLibraryPresetLists();
  InvalidateUserLibraryPresetLists();
}

void TLumboPluginGui::RunFrameTimerTick() { OnTimerTick(); }

void TLumboPluginGui::OnTimerTick() {
  if (TApplication* application = GetApplication()) {
    application->OnIdle();
  }
  ++mFrameCount;
  const float elapsed = mFrameTimer.ElapsedMilliseconds();
  if (elapsed > 1000.0f) {
    if (TGraphPort* port = TGraphPort::Instance()) {
      port->SetMeasuredFrameRate(static_cast<float>(mFrameCount) * 1000.0f / elapsed);
    }
    mFrameCount = 0;
    mFrameTimer.Restart();
  }
}

void TLumboPluginGui::Draw(TSurface& port) {
  TGui::Draw(port);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TColor colour = TPluginGuiSkinAccess::BodyFrameColorOf(*skin);
  const int width = Width();
  const int height = Height();
  port.FillRect({0, 0, width, kFrameBorder}, colour, 1.0f);
  port.FillRect({0, height - kFrameBorder, width, kFrameBorder}, colour, 1.0f);
  port.FillRect({0, kFrameBorder, kFrameBorder, height - 2 * kFrameBorder}, colour, 1.0f);
  port.FillRect({width - kFrameBorder, kFrameBorder, kFrameBorder, height - 2 * kFrameBorder}, colour, 1.0f);
}

void TLumboPluginGui::OnResized() {
  mpRootLayout->SetPosition(0, 0);
  mpRootLayout->SetSize(Width(), Height());
  mpResizeCorner->SetPosition(Width() - mpResizeCorner->Width(), Height() - mpResizeCorner->Height());
}

void TLumboPluginGui::OnFontsChanged() {
  if (Window()) {
    ApplyEditorMode();
  }
}

void TLumboPluginGui::ShowActivatedAgain(bool hadFocus) {
  TWindow* window = Window();
  if (window && hadFocus && IsFullEditorShown()) {
    window->Show(false, true);
  }
}

bool TLumboPluginGui::ApplyEditorMode() {
  TWindow* window = Window();
  TWindowImpl* native = window ? window->NativeWindow() : nullptr;
  const bool full = mpPrefs && mpPrefs->mEditorIsVisible.Value();
  if (!native) {
    const TPointT<int> size = full ? FullEditorDefaultSize() : CompactEditorSize();
    SetSize(size.mX, size.mY);
    return true;
  }
  const bool hadFocus = window->HasKeyboardFocus();
  const TPointT<int> oldSize = window->GetSize();
  const TPointT<int> oldMinimum = native->MinimumSize();
  TPointT<int> target;
  TPointT<int> minimum;
  if (full) {
    TPointT<int> host = UnscaleByRatio(FullEditorDefaultSize(), window->UIScale());
    const TRectT<int> work = GetScreenWorkArea(window->GetScreenPosition());
    host.mX = std::min(host.mX, work.mWidth * 17 / 18);
    host.mY = std::min(host.mY, work.mHeight * 17 / 18);
    target = ScaleByRatio(host, window->UIScale());
    target.mX = std::max(target.mX, kMinimumWidth);
    target.mY = std::max(target.mY, kMinimumHeight);
    minimum = {kMinimumWidth, kMinimumHeight};
  } else {
    target = CompactEditorSize();
    minimum = target;
  }
  native->SetMinimumSize(minimum);
  native->SetSize(target);
  SetSize(target.mX, target.mY);
  TAudioPluginShell* shell = Shell();
  if (shell &&
      !shell->RequestEditorResize(PluginGuiHostSize(*window, oldSize), PluginGuiHostSize(*window, target))) {
    // The window never shows one mode's size in the other: back to the earlier geometry.
    native->SetMinimumSize(oldMinimum);
    native->SetSize(oldSize);
    SetSize(oldSize.mX, oldSize.mY);
    return false;
  }
  ShowActivatedAgain(hadFocus);
  return true;
}

void TLumboPluginGui::SetEditorVisible(bool visible) {
  if (!mpPrefs || visible == mpPrefs->mEditorIsVisible.Value()) {
    return;
  }
  TWindow* window = Window();
  if (IsFullEditorShown() && window && window->IsVisible()) {
    if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
      prefs->mWindowedModeSize = window->GetSize();
    }
  }
  const bool wasSuspended = mpEditorFrame->IsLayoutSuspended();
  mpEditorFrame->SetLayoutSuspended(true);
  // The switch lays the splitter out at the old mode's size first: a browser width clamped
  // there would be lost for the new one.
  const bool wasClampSuspended = mpSplitter->IsClampSuspended();
  mpSplitter->SetClampSuspended(true);
  const bool previous = mpPrefs->mEditorIsVisible.Value();
  mpPrefs->mEditorIsVisible = visible;
  if (!ApplyEditorMode()) {
    mpPrefs->mEditorIsVisible = previous;
  }
  mpSplitter->SetClampSuspended(wasClampSuspended);
  if (!wasClampSuspended && mpPrefs->mEditorIsVisible.Value() && mpSplitter->Width() > 0) {
    mpSplitter->ClampBrowserWidth();
    mpSplitter->OnResized();
  }
  TFocusRootView* focus = InitialFocusView();
  (focus ? focus : this)->TakeFocus();
  mpEditorFrame->SetLayoutSuspended(wasSuspended);
}

// ---- TLumboPluginGuiResizeCornerView

TLumboPluginGuiResizeCornerView::TLumboPluginGuiResizeCornerView(TLumboPluginGui* gui) : mpGui(gui) {
  TRecolorableBitmap* bitmap = nullptr;
  try {
    if (TBitmapCache* cache = TBitmapCache::Instance()) {
      bitmap =
          cache->GetRecolorableBitmap<TLumboPluginGuiResizeCornerView, 0>(TString(u"Icons/ResizeCorner.bmp"));
    }
  } catch (const TReadableException& exception) {
    // A skin without the picture: the grip still works, it only shows nothing.
    WriteLogEntry(TString(u"Lumbo"), exception.Message());
  }
  mpBitmapView = new TRecolorableBitmapView(bitmap);
  InsertChild(mpBitmapView.Get(), 0);
  mpBitmapView->SetPosition(0, 0);
  if (mpBitmapView->IsUnsized()) {
    mpBitmapView->SetSize(kMissingBitmapSize, kMissingBitmapSize);
  }
  SetSize(mpBitmapView->Width(), mpBitmapView->Height());
  SetCursor(kCursorShape);
  OnSkinChanged();
}

bool TLumboPluginGuiResizeCornerView::WantsMouseCapture(int x, int y, int modifiers) {
  TLumboPluginGui* gui = mpGui.Get();
  return gui && gui->Preferences() && gui->Preferences()->mEditorIsVisible.Value();
}

TPointT<int> TLumboPluginGuiResizeCornerView::ScreenPointOf(int x, int y) const {
  TWindow* window = Window();
  return window ? window->WindowToScreen({x, y}) : TPointT<int>{x, y};
}

void TLumboPluginGuiResizeCornerView::OnCaptureStarted(int x, int y, int modifiers) {
  mDragReference = ScreenPointOf(x, y);
}

bool TLumboPluginGuiResizeCornerView::OnMouseDrag(int x, int y, int modifiers) {
  TLumboPluginGui* gui = mpGui.Get();
  TWindow* window = Window();
  TWindowImpl* native = window ? window->NativeWindow() : nullptr;
  if (!gui || !native) {
    return false;
  }
  const TPointT<int> pointer = ScreenPointOf(x, y);
  const TPointT<int> delta =
      ScaleByRatio({pointer.mX - mDragReference.mX, pointer.mY - mDragReference.mY}, window->UIScale());
  const TPointT<int> size = window->GetSize();
  const TPointT<int> minimum = native->MinimumSize();
  const int dx = size.mX + delta.mX < minimum.mX ? minimum.mX - size.mX : delta.mX;
  const int dy = size.mY + delta.mY < minimum.mY ? minimum.mY - size.mY : delta.mY;
  if (dx == 0 && dy == 0) {
    return true;
  }
  const TPointT<int> step = UnscaleByRatio({dx, dy}, window->UIScale());
  const TPointT<int> reference{mDragReference.mX + step.mX, mDragReference.mY + step.mY};
  const TPointT<int> newSize{size.mX + dx, size.mY + dy};
  if (!(newSize == size)) {
    native->SetSize(newSize);
    gui->SetSize(newSize.mX, newSize.mY);
    if (TAudioPluginShell* shell = gui->Shell()) {
      const TPointT<int> oldHost = UnscaleByRatio(size, window->UIScale());
      const TPointT<int> newHost = UnscaleByRatio(newSize, window->UIScale());
      shell->RequestEditorResize({oldHost.mX, oldHost.mY}, {newHost.mX, newHost.mY});
    }
    window->Show(false, gui->IsFullEditorShown());
    StartMouseCapture(this, x, y, modifiers);
  }
  mDragReference = reference;
  return true;
}

void TLumboPluginGuiResizeCornerView::OnSkinChanged() {
  if (TSkinColors* colours = TSkinColors::Instance()) {
    const TColor body = colours->mBody_Back.Value();
    mpBitmapView->SetColors(body / 2.0f * 1.5f, body);
  }
}
