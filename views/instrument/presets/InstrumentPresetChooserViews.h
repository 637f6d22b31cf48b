#pragma once

// The preset choosers of the instrument editor's pages, each made for the song and working on
// a node of its selected instrument: samples, effect chains, the keyzone map, modulation sets
// and phrases (or a phrase's script device in script mode). Each is a library icon before a
// TPresetChooserView. While the page has nothing selected the chooser works on a detached node
// of the kind, so that it still lists the kind's presets; a load first makes or selects a real
// node (the prepare step), and the song's selection notification re-targets the chooser before
// the preset is loaded.
//
// TBigInstrumentPresetChooserView is the instrument's own chooser in the global properties bar:
// the preset field, an arrow, a one-line description and three icons (comments, load, save);
// its load also installs content libraries (".xkvl"). GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/widgets/Control.h"

class TButton;
class TDynamicRowLayoutView;
class TInstrumentPhrase;
class TInstrumentSampleGenerator;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TObservableBang;
class TPresetChooserView;
class TPresetDocumentNode;
class TRecolorableBitmap;
class TRecolorableBitmapView;
class TSample;
template <class T>
class TObservableBaseType;

class TInstrumentPresetChooserBaseView : public TView {
public:
  ~TInstrumentPresetChooserBaseView() override;

  void OnResized() override;
  void OnSkinChanged() override;

  TPresetChooserView* Chooser() const { return mpChooser.Get(); }
  TKorvaneSong* Song() const { return mpSong.Get(); }
  // Re-targets the chooser and applies the enabling rule.
  void Update();

  // ---- per class
  // The node the chooser works on now; a detached one of the kind when nothing is selected.
  virtual TPresetDocumentNode* Target() = 0;
  // Makes or selects a real node before a load; nothing by default.
  virtual void PrepareForLoad() {}
  // Load and store allowed, the root shown: by default all.
  virtual void ApplyEnablingRule();

protected:
  TInstrumentPresetChooserBaseView(TKorvaneSong* song, const TString& tooltip, TObservableBang* follows);
  // Called by the subclasses' constructors once their members exist.
  void Start(TPresetDocumentNode* initialTarget);
  TKorvaneInstrument* Instrument() const;

  TPtr<TDynamicRowLayoutView> mpRoot;
  TPtr<TPresetChooserView> mpChooser;
  TPtr<TRecolorableBitmap> mpLibraryBitmap;
  TPtr<TRecolorableBitmapView> mpLibraryView;
  TPtr<TKorvaneSong> mpSong;
  TString mTooltip;
  TObservableBang* mFollows;
};

class TSamplePresetChooserView : public TInstrumentPresetChooserBaseView {
public:
  explicit TSamplePresetChooserView(TKorvaneSong* song);
  TPresetDocumentNode* Target() override;
  void PrepareForLoad() override;
  void ApplyEnablingRule() override;

private:
  TPtr<TPresetDocumentNode> mpDetached;
};

// The chooser of the selected instrument's selected effect chain or modulation set, the two
// kinds of container its samples are sent to by index. Without any container a load first
// makes one, which every sample is sent to, and selects it; while there are containers but none
// is selected the chooser is hidden.
class TSampleContainerPresetChooserView : public TInstrumentPresetChooserBaseView {
public:
  // What the chooser asks of the sample generator about its kind of container.
  struct TContainerKind {
    TPresetDocumentNode* (*mSelected)(const TInstrumentSampleGenerator& generator);
    int (*mCount)(const TInstrumentSampleGenerator& generator);
    void (*mInsertFirst)(TInstrumentSampleGenerator& generator);
    void (*mSelect)(TInstrumentSampleGenerator& generator, int index);
    // The sample's index of its container of the kind.
    TObservableBaseType<int> TSample::*mSampleIndex;
  };

  TPresetDocumentNode* Target() override;
  void PrepareForLoad() override;
  void ApplyEnablingRule() override;

protected:
  // The detached node is a container of the kind.
  TSampleContainerPresetChooserView(TKorvaneSong* song, const TString& tooltip, TObservableBang* follows,
                                    const TContainerKind& kind, TPresetDocumentNode* detached);

private:
  const TContainerKind& mKind;
  TPtr<TPresetDocumentNode> mpDetached;
};

class TSampleEffectsPresetChooserView : public TSampleContainerPresetChooserView {
public:
  explicit TSampleEffectsPresetChooserView(TKorvaneSong* song);
};

class TSampleSplitMapPresetChooserView : public TInstrumentPresetChooserBaseView {
public:
  explicit TSampleSplitMapPresetChooserView(TKorvaneSong* song);
  TPresetDocumentNode* Target() override;

private:
  TPtr<TPresetDocumentNode> mpDetached;
};

class TSampleModulationPresetChooserView : public TSampleContainerPresetChooserView {
public:
  explicit TSampleModulationPresetChooserView(TKorvaneSong* song);
};

class TInstrumentPhrasePresetChooserView : public TInstrumentPresetChooserBaseView {
public:
  explicit TInstrumentPhrasePresetChooserView(TKorvaneSong* song);
  ~TInstrumentPhrasePresetChooserView() override;
  TPresetDocumentNode* Target() override;
  void PrepareForLoad() override;
  void ApplyEnablingRule() override;

private:
  void AttachToPhrase();
  void OnPhraseChanged();

  TPtr<TPresetDocumentNode> mpDetached;
  TWeakPtr<TInstrumentPhrase> mPhrase;
};

class TBigInstrumentPresetChooserView : public TControl {
public:
  static constexpr int kWidth = 100;
  static constexpr int kHeight = 36;

  explicit TBigInstrumentPresetChooserView(TKorvaneSong* song);
  ~TBigInstrumentPresetChooserView() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  TString TooltipText() const override;
  void OnSkinChanged() override;

  // "No preset selected", the first comment line or "No description available".
  TString DescriptionText() const;
  // The load icon's action: a content library (".xkvl") is handed to the application, which
  // installs it; any other file loads into the selected instrument.
  void LoadFile(const TString& path);
  void ShowLoadDialog();

  TPresetChooserView* Chooser() const { return mpChooser.Get(); }
  TButton* ArrowButton() const { return mpArrow.Get(); }
  TButton* InfoButton() const { return mpInfo.Get(); }
  TButton* LoadButton() const { return mpLoad.Get(); }
  TButton* SaveButton() const { return mpSave.Get(); }

private:
  void Reattach();
  void OnSelectedInstrumentChanged();
  void DetachFromInstrument();
  // Attaches or removes the redraws on the instrument's preset and comments.
  void WatchInstrument(TKorvaneInstrument& instrument, bool attach);

  TPtr<TPresetChooserView> mpChooser;
  TPtr<TButton> mpArrow;
  TPtr<TDynamicRowLayoutView> mpIconRow;
  TPtr<TButton> mpInfo;
  TPtr<TButton> mpLoad;
  TPtr<TButton> mpSave;
  TWeakPtr<TKorvaneInstrument> mInstrument;
  TPtr<TKorvaneSong> mpSong;
};
