/*
 * Builds a preferences pane as one column of import option sections and an export section. The
 * base constructor creates and stacks all sections, and the derived constructor then adapts the
 * finished column. When the song views' preferences are missing, the base stops early and the
 * section pointers stay null, which the derived constructor detects through Column().
 */
#include "views/files/FileConfigsView.h"

#include "base/text/Placeholders.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "views/files/ImportOptionViews.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PanelContainers.h"

namespace {

constexpr int kFilesLabelWidth = 100;
constexpr int kFilesPopUpWidth = 150;
constexpr int kFilesRowHeight = 18;

}  // namespace

TKorvaneFileConfigsView::TKorvaneFileConfigsView(const TDoor<TMidiOutputPorts>& midiOutputs)
    : TTitledPreferencePaneView(u"Im/Export Preferences", u"Files", u"Icons/PrefsImport.bmp") {
  // Set before the early return, so a pane without content still has its full size.
  SetSize(kWidth, kHeight);
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  if (!prefs) {
    return;
  }
  mpWavImport = CreateWavImportOptionsView(false, prefs->WavImportPrefs());
  mpRawImport = CreateRawImportOptionsView(false, prefs->RawImportPrefs());
  mpDeviceChainImport = CreateDeviceChainImportOptionsView(false, prefs->DeviceChainImportPrefs());
  mpMidiImport = CreateMidiImportOptionsView(false, prefs->MidiImportPrefs(), midiOutputs);

  mpExport = NewSectionRack();
  mpExport->InsertChild(
      NewDescriptionTextView(ExpandProductPlaceholders(TString(u"Song/Instrument/Sfz Export"))).Get(), 0);
  // The menu gets the address of the preference value itself, so there is no separate step here
  // that copies a choice back.
  mpSampleFormat = new TPopUpMenu(&prefs->mSampleExportMode);
  mpSampleFormat->SetSize(kFilesPopUpWidth, kFilesRowHeight);
  mpExport->InsertChild(
      TPtr<TViewPair>(new TViewPair(ExpandProductPlaceholders(TString(u"Sample format")), mpSampleFormat.Get(),
                                    kFilesLabelWidth))
          .Get(),
      mpExport->ChildCount());
  // The rack's present width becomes a fixed length, while its height stays dynamic.
  mpExport->SetSizePolicy(
      TPtr<TSizePolicy>(new TSizePolicy(new TFixedLength(mpExport->Width()), new TDynamicLength(0, -1))).Get());

  mpColumn = NewColumnLayout();
  // The order of this list is the order of the sections in the column, as each one is inserted at
  // the end.
  for (TView* view : {static_cast<TView*>(mpWavImport.Get()), static_cast<TView*>(mpRawImport.Get()),
                      static_cast<TView*>(mpDeviceChainImport.Get()), static_cast<TView*>(mpMidiImport.Get()),
                      static_cast<TView*>(mpExport.Get())}) {
    mpColumn->InsertChild(view, mpColumn->ChildCount());
  }
  InsertChild(mpColumn.Get(), ChildCount());
  // The first section's width serves as the width of the whole column.
  mpColumn->SetSize(mpWavImport->Width(), kHeight);
}

TLumboFileConfigsView::TLumboFileConfigsView(const TDoor<TMidiOutputPorts>& midiOutputs)
    : TKorvaneFileConfigsView(midiOutputs) {
  TDynamicColumnLayoutView* column = Column();
  // A null column means the sections are null too, so the calls below must not be reached.
  if (!column) {
    return;
  }
  // Hidden sections stay children of the column, and their accessors keep returning them.
  MidiImportView()->SetVisible(false);
  ExportSection()->SetVisible(false);
  column->InsertChild(NewFillerSectionRack().Get(), column->ChildCount());
}
