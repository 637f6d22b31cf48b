#pragma once

// The views layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EViewsGlobalStorageSlot : int {
  kGlobalStorageSlotFileHandler = GlobalStorageSlot(kGlobalStorageLayerViews, 0),
  kGlobalStorageSlotKorvaneSongViewsPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 1),
  kGlobalStorageSlotPatternEditorPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 2),
  kGlobalStorageSlotSampleEditorPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 3),
  kGlobalStorageSlotInstrumentEditorPrefs = GlobalStorageSlot(kGlobalStorageLayerViews, 4),
  // The instrument editor frame: the live one and the one current before it.
  kGlobalStorageSlotLumboEditorFrameView = GlobalStorageSlot(kGlobalStorageLayerViews, 5),
  kGlobalStorageSlotLumboEditorFrameViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 6),
  // The page switcher the editors below the frame reach (the frame), and the one current before
  // it (views/common/EditorPageSwitcher.h).
  kGlobalStorageSlotEditorPageSwitcher = GlobalStorageSlot(kGlobalStorageLayerViews, 62),
  kGlobalStorageSlotEditorPageSwitcherPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 63),
  // The envelope editor's controller (views/envelope_editor/ExternalEnvelopeView.h).
  kGlobalStorageSlotExternalEnvelopeView = GlobalStorageSlot(kGlobalStorageLayerViews, 7),
  // The disk browser that answers the key bindings, and the one current before it.
  kGlobalStorageSlotDiskBrowserView = GlobalStorageSlot(kGlobalStorageLayerViews, 8),
  kGlobalStorageSlotDiskBrowserViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 9),
  // The disk browsers' stored presets and folders (views/browser/DiskBrowserPreferences.h).
  kGlobalStorageSlotDiskBrowserPreferences = GlobalStorageSlot(kGlobalStorageLayerViews, 10),
  // The hosted plug-ins' options dialog: the open one and the one open before it.
  kGlobalStorageSlotAudioPluginOptionsDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 19),
  kGlobalStorageSlotAudioPluginOptionsDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 22),
  // The sample processing dialog opened last, and the one open before it
  // (views/sample_editor/SampleProcessingDialogs.h).
  kGlobalStorageSlotSampleProcessingDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 17),
  kGlobalStorageSlotSampleProcessingDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 18),
  // The sample recorder dialog: the open one and the one open before it.
  kGlobalStorageSlotSampleRecordDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 24),
  kGlobalStorageSlotSampleRecordDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 25),
  // The device views' parameter-edit hook (views/common/ParameterEditHook.h).
  kGlobalStorageSlotParameterEditHook = GlobalStorageSlot(kGlobalStorageLayerViews, 40),
  // The editor's busy cursor behind the model's busy cursor hook (views/common/ApplicationBusyCursor.h).
  kGlobalStorageSlotApplicationBusyCursor = GlobalStorageSlot(kGlobalStorageLayerViews, 64),
  // The device views' factory (views/devices/FilterDeviceViewFactory.h).
  kGlobalStorageSlotFilterDeviceViewFactory = GlobalStorageSlot(kGlobalStorageLayerViews, 41),
  // What the mapping frames share: selection, live frames, mode callbacks (MidiMappingFrame.h).
  kGlobalStorageSlotMidiMappingFrameStatics = GlobalStorageSlot(kGlobalStorageLayerViews, 42),
  // The creator of the parameters' automation indicators (ParameterAutomationView.h).
  kGlobalStorageSlotParameterAutomationViewCreator = GlobalStorageSlot(kGlobalStorageLayerViews, 43),
  // The instance's automation state icons and the count of its indicators (AutomationStateView.h).
  kGlobalStorageSlotAutomationStateResources = GlobalStorageSlot(kGlobalStorageLayerViews, 46),
  // The phrase editor the key bindings reach, and the one current before it.
  kGlobalStorageSlotInstrumentPhraseEditorView = GlobalStorageSlot(kGlobalStorageLayerViews, 44),
  kGlobalStorageSlotInstrumentPhraseEditorViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 45),
  // The progress dialog that runs, and the one that ran before it (views/browser/ProgressDialog.h).
  kGlobalStorageSlotProgressDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 38),
  kGlobalStorageSlotProgressDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 39),
  // The open instrument and song comments dialogs, and the ones open before them.
  kGlobalStorageSlotInstrumentCommentsDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 11),
  kGlobalStorageSlotInstrumentCommentsDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 12),
  kGlobalStorageSlotSongCommentsDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 13),
  kGlobalStorageSlotSongCommentsDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 14),
  // The open preset chooser dialog, and the one open before it (views/presets/PresetChooserDialog.h).
  kGlobalStorageSlotPresetChooserDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 15),
  kGlobalStorageSlotPresetChooserDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 16),
  // The keyzone page the key bindings reach, and the one current before it.
  kGlobalStorageSlotSampleSplitMapView = GlobalStorageSlot(kGlobalStorageLayerViews, 20),
  kGlobalStorageSlotSampleSplitMapViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 21),
  // The modulation matrix the key bindings reach, and the one current before it.
  kGlobalStorageSlotSampleModulationMatrixView = GlobalStorageSlot(kGlobalStorageLayerViews, 32),
  kGlobalStorageSlotSampleModulationMatrixViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 33),
  // The sample effects mixer the key bindings reach, and the one current before it.
  kGlobalStorageSlotSampleEffectsMixerView = GlobalStorageSlot(kGlobalStorageLayerViews, 23),
  kGlobalStorageSlotSampleEffectsMixerViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 28),
  // The preferences dialog: the open one and the one open before it.
  kGlobalStorageSlotPreferencesDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 30),
  kGlobalStorageSlotPreferencesDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 31),
  // The sample editor page the key bindings reach, and the one current before it.
  kGlobalStorageSlotSampleEditorView = GlobalStorageSlot(kGlobalStorageLayerViews, 26),
  kGlobalStorageSlotSampleEditorViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 27),
  // Whether this instance's user already agreed to upgrade legacy modulation devices
  // (views/modulation/SampleCompatibilityModulationDeviceView.h).
  kGlobalStorageSlotModulationUpgradeConfirmation = GlobalStorageSlot(kGlobalStorageLayerViews, 47),
  // The registrar of the modulation device kinds (views/modulation/SampleModulationDeviceFactory.h).
  kGlobalStorageSlotSampleModulationDeviceFactory = GlobalStorageSlot(kGlobalStorageLayerViews, 35),
  // The device list pop-up's lists and the open pop-up (views/devices/chain/FilterDeviceListPopup.h).
  kGlobalStorageSlotFilterDeviceListPopupCache = GlobalStorageSlot(kGlobalStorageLayerViews, 48),
  // The registrars of the hosted plug-in and the song mixer device kinds
  // (views/plugins/AudioPluginDeviceFactory.h, views/devices/registry/KorvaneSongMixerDeviceFactory.h).
  kGlobalStorageSlotAudioPluginDeviceFactory = GlobalStorageSlot(kGlobalStorageLayerViews, 50),
  kGlobalStorageSlotKorvaneSongMixerDeviceFactory = GlobalStorageSlot(kGlobalStorageLayerViews, 51),
  // The formula editor dialog that edits a "*Formula" device now, and the one current before it
  // (views/devices/meta/FormulaDeviceEditorDialog.h).
  kGlobalStorageSlotFormulaDeviceEditorDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 37),
  kGlobalStorageSlotFormulaDeviceEditorDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 52),
  // The detached envelope editor window, and the one current before it.
  kGlobalStorageSlotEnvelopeEditorDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 53),
  kGlobalStorageSlotEnvelopeEditorDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 54),
  // The macro mapping dialog of the instance, and the one current before it
  // (views/instrument/macros/InstrumentMacroMappingDialog.h).
  kGlobalStorageSlotInstrumentMacroMappingDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 56),
  kGlobalStorageSlotInstrumentMacroMappingDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 57),
  // The sub-chain device macro mapping dialog of the instance, and the one current before it
  // (views/devices/routing/SubChainDeviceMacroMappingDialog.h).
  kGlobalStorageSlotSubChainDeviceMacroMappingDialog = GlobalStorageSlot(kGlobalStorageLayerViews, 60),
  kGlobalStorageSlotSubChainDeviceMacroMappingDialogPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 61),
  // The phrase script editor the key bindings reach, and the one current before it.
  kGlobalStorageSlotPhraseScriptEditorView = GlobalStorageSlot(kGlobalStorageLayerViews, 58),
  kGlobalStorageSlotPhraseScriptEditorViewPrevious = GlobalStorageSlot(kGlobalStorageLayerViews, 59),
  // Marked (a non-null tag, no object) once the instance announced its first phrase script
  // render to the clipboard in a notification (views/phrase/PhraseScriptPreviewView.h).
  kGlobalStorageSlotPhraseScriptClipboardRenderAnnounced = GlobalStorageSlot(kGlobalStorageLayerViews, 49),
};
