#pragma once

// The "Files" pane of the preferences dialog: the import defaults and the sample format of
// exported documents, every control bound straight to the song views' preferences (the import
// option documents the file handler starts from). The toolkit's pane stacks the audio file, raw
// audio, device chain and MIDI import options and the export section; the product's pane hides
// the MIDI options and the "Sample format" chooser (mSampleExportMode keeps its saved value)
// and ends the column with a filler. Without the song views' preferences the pane is empty.
// It sits beside the import option views it shows; the MIDI options' device chooser lists the
// output ports behind the door it is given. GUI thread only.

#include "base/core/Ptr.h"
#include "model/hooks/Door.h"
#include "views/prefs/PreferencesDialog.h"

class TDynamicColumnLayoutView;
class TMidiOutputPorts;
class TPopUpMenu;
class TUniformedColumnRack;

class TKorvaneFileConfigsView : public TTitledPreferencePaneView {
public:
  // "Im/Export Preferences", "Files", "Icons/PrefsImport.bmp".
  explicit TKorvaneFileConfigsView(const TDoor<TMidiOutputPorts>& midiOutputs = {});

  // Null without the song views' preferences.
  TDynamicColumnLayoutView* Column() const { return mpColumn.Get(); }
  TUniformedColumnRack* WavImportView() const { return mpWavImport.Get(); }
  TUniformedColumnRack* RawImportView() const { return mpRawImport.Get(); }
  TUniformedColumnRack* DeviceChainImportView() const { return mpDeviceChainImport.Get(); }
  TUniformedColumnRack* MidiImportView() const { return mpMidiImport.Get(); }
  TUniformedColumnRack* ExportSection() const { return mpExport.Get(); }
  TPopUpMenu* SampleFormatMenu() const { return mpSampleFormat.Get(); }

private:
  TPtr<TDynamicColumnLayoutView> mpColumn;
  TPtr<TUniformedColumnRack> mpWavImport;
  TPtr<TUniformedColumnRack> mpRawImport;
  TPtr<TUniformedColumnRack> mpDeviceChainImport;
  TPtr<TUniformedColumnRack> mpMidiImport;
  TPtr<TUniformedColumnRack> mpExport;
  TPtr<TPopUpMenu> mpSampleFormat;
};

class TLumboFileConfigsView : public TKorvaneFileConfigsView {
public:
  explicit TLumboFileConfigsView(const TDoor<TMidiOutputPorts>& midiOutputs = {});
};
