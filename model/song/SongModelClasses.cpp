/*
 * Fills the process-wide tables through which the type names in saved documents and clipboard data
 * lead back to C++ classes. RegisterSongModelClasses works in stages: document classes under their
 * stored names, then the clipboard kinds computed from such names, then the mnemonic texts and, at
 * the end, the scan for content libraries. ReleaseSongModelClasses undoes just the last two of
 * these, so class and clipboard entries outlive a shut-down. A node class newly added to the song
 * model needs its own entry here before documents that hold it can be read back.
 */
#include "model/song/SongModelClasses.h"

#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginDeviceParameter.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentPluginRouting.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/devices/MacroParameter.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceClipboard.h"
#include "model/modulation/SampleModulationSetClipboard.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternGroupTrack.h"
#include "model/pattern/PatternLineEffectColumnNode.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternLineNoteColumnNode.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/pattern/PatternSendTrack.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequenceSelection.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/pattern/PatternTrackEnvelope.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/devices/ContentLibraries.h"
#include "model/song/KorvaneSong.h"
#include "model/song/MidiActionMappings.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerMasterTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"

namespace {

// Macros are named by their holders; files make them as "Macro" and read their own name.
TPtr<TDocumentNode> CreateFileMacroParameter() { return TPtr<TDocumentNode>(new TMacroParameter(TString(u"Macro"))); }

// Registers TBuffer as a clipboard kind under the document type name computed from its stored
// class name. The name is asked of the type and not typed a second time, so the clipboard kind and
// the saved node cannot drift apart. TBuffer should therefore be among the classes registered with
// an explicit name, as all the types passed below are.
template <class TBuffer>
void RegisterSongModelClipboardType() {
  RegisterClipboardType(DocumentTypeNameFromClassName(StoredClassNameOf<TBuffer>()));
}

}  // namespace

// Registers classes one by one, because a node is created by its exact stored name: a base class
// entry does not stand in for a derived one. The compiler checks the template argument but not the
// string beside it, so a misspelt name builds without complaint and shows up only when a document
// is loaded. The strings belong to the file format. When a C++ class is renamed its string has to
// stay, or documents saved earlier would ask for a type that has no entry.
void RegisterSongModelClasses() {
  // The macro parameter takes two calls where the other classes take one. Its constructor is given
  // a name, so it is made by a creator function, and that function returns a plain TDocumentNode
  // pointer from which the registry cannot tell the concrete class. DeclareClassName supplies the
  // missing link between the C++ type and its stored name.
  DeclareClassName(typeid(TMacroParameter), TString(u"TMacroParameter"));
  RegisterDocumentClass(TString(u"TMacroParameter"), &CreateFileMacroParameter);
  RegisterDocumentClass<TMidiActionMappings>(TString(u"TMidiActionMappings"));
  RegisterDocumentClass<TKorvaneContentLibrary>(TString(u"TKorvaneContentLibrary"));
  RegisterDocumentClass<TAudioPluginDevice>(TString(u"TAudioPluginDevice"));
  RegisterDocumentClass<TAudioPluginDeviceParameter>(TString(u"TAudioPluginDeviceParameter"));
  RegisterDocumentClass<TPattern>(TString(u"TPattern"));
  // Normal, master, send and group tracks are separate classes on the pattern side, on the
  // sequencer side and for their mixer devices. A further kind of track would thus need an entry
  // in each of the three groups.
  RegisterDocumentClass<TPatternTrack>(TString(u"TPatternTrack"));
  RegisterDocumentClass<TPatternMasterTrack>(TString(u"TPatternMasterTrack"));
  RegisterDocumentClass<TPatternSendTrack>(TString(u"TPatternSendTrack"));
  RegisterDocumentClass<TPatternGroupTrack>(TString(u"TPatternGroupTrack"));
  RegisterDocumentClass<TPatternTrackAutomation>(TString(u"TPatternTrackAutomation"));
  RegisterDocumentClass<TPatternTrackEnvelope>(TString(u"TPatternTrackEnvelope"));
  RegisterDocumentClass<TPatternSequenceSelection>(TString(u"TPatternSequenceSelection"));
  RegisterDocumentClass<TPatternClipboard>(TString(u"TPatternClipboard"));
  RegisterDocumentClass<TSequencerTrack>(TString(u"TSequencerTrack"));
  RegisterDocumentClass<TSequencerMasterTrack>(TString(u"TSequencerMasterTrack"));
  RegisterDocumentClass<TSequencerSendTrack>(TString(u"TSequencerSendTrack"));
  RegisterDocumentClass<TSequencerGroupTrack>(TString(u"TSequencerGroupTrack"));
  RegisterDocumentClass<TTrackFilterDeviceChain>(TString(u"TTrackFilterDeviceChain"));
  RegisterDocumentClass<TTrackMixerDevice>(TString(u"TTrackMixerDevice"));
  RegisterDocumentClass<TGroupTrackMixerDevice>(TString(u"TGroupTrackMixerDevice"));
  RegisterDocumentClass<TMasterTrackMixerDevice>(TString(u"TMasterTrackMixerDevice"));
  RegisterDocumentClass<TSendTrackMixerDevice>(TString(u"TSendTrackMixerDevice"));
  RegisterDocumentClass<TSubChainDeviceMacroMapping>(TString(u"TSubChainDeviceMacroMapping"));
  // Each instantiation of TDocumentList is a C++ type of its own, so a list is registered per
  // element type, in addition to the element. The string spells out the whole template name, for
  // instance "TDocumentList<TSubChainDeviceMacroMapping>".
  RegisterDocumentClass<TDocumentList<TSubChainDeviceMacroMapping>>(
      TString(u"TDocumentList<TSubChainDeviceMacroMapping>"));
  RegisterDocumentClass<TSubChainDeviceChain>(TString(u"TSubChainDeviceChain"));
  RegisterDocumentClass<TKorvaneInstrument>(TString(u"TKorvaneInstrument"));
  RegisterDocumentClass<TInstrumentPhrase>(TString(u"TInstrumentPhrase"));
  RegisterDocumentClass<TInstrumentPhraseMapping>(TString(u"TInstrumentPhraseMapping"));
  RegisterDocumentClass<TInstrumentPhraseScriptDevice>(TString(u"TInstrumentPhraseScriptDevice"));
  RegisterDocumentClass<TInstrumentPhraseScriptParameter>(TString(u"TInstrumentPhraseScriptParameter"));
  RegisterDocumentClass<TInstrumentParameterMapping>(TString(u"TInstrumentParameterMapping"));
  RegisterDocumentClass<TInstrumentPluginRouting>(TString(u"TInstrumentPluginRouting"));
  RegisterDocumentClass<TSample>(TString(u"TSample"));
  RegisterDocumentClass<TSampleSplitMapping>(TString(u"TSampleSplitMapping"));
  RegisterDocumentClass<TSampleSliceMarker>(TString(u"TSampleSliceMarker"));
  RegisterDocumentClass<TSampleSliceMarkerList>(TString(u"TSampleSliceMarkerList"));
  RegisterDocumentClass<TSampleModulationSet>(TString(u"TSampleModulationSet"));
  RegisterDocumentClass<TSampleMixerModulationDevice>(TString(u"TSampleMixerModulationDevice"));
  RegisterDocumentClass<TSampleCompatibilityModulationDevice>(TString(u"TSampleCompatibilityModulationDevice"));
  RegisterDocumentClass<TSampleOperandModulationDevice>(TString(u"TSampleOperandModulationDevice"));
  RegisterDocumentClass<TSampleKeyTrackingModulationDevice>(TString(u"TSampleKeyTrackingModulationDevice"));
  RegisterDocumentClass<TSampleVelocityTrackingModulationDevice>(
      TString(u"TSampleVelocityTrackingModulationDevice"));
  RegisterDocumentClass<TSampleAhdsrModulationDevice>(TString(u"TSampleAhdsrModulationDevice"));
  RegisterDocumentClass<TSampleEnvelopeModulationDevice>(TString(u"TSampleEnvelopeModulationDevice"));
  RegisterDocumentClass<TSampleStepperModulationDevice>(TString(u"TSampleStepperModulationDevice"));
  RegisterDocumentClass<TSampleLfoModulationDevice>(TString(u"TSampleLfoModulationDevice"));
  RegisterDocumentClass<TSampleFaderModulationDevice>(TString(u"TSampleFaderModulationDevice"));
  RegisterDocumentClass<TSampleAutoAmpModulationDevice>(TString(u"TSampleAutoAmpModulationDevice"));
  RegisterDocumentClass<TSampleModulationDeviceClipboard>(TString(u"TSampleModulationDeviceClipboard"));
  RegisterDocumentClass<TSampleModulationSetClipboard>(TString(u"TSampleModulationSetClipboard"));
  RegisterDocumentClass<TSampleFilterDeviceChain>(TString(u"TSampleFilterDeviceChain"));
  RegisterDocumentClass<TSampleMixerDevice>(TString(u"TSampleMixerDevice"));
  // Nested classes keep the name of their outer class in the stored name, here and for the pattern
  // clipboard's buffers. Moving such a class out of its outer class must not shorten the string.
  RegisterDocumentClass<TKorvaneSong::TScriptingToolData>(TString(u"TKorvaneSong::TScriptingToolData"));
  RegisterDocumentClass<TDocumentList<TKorvaneSong::TScriptingToolData>>(
      TString(u"TDocumentList<TKorvaneSong::TScriptingToolData>"));
  RegisterDocumentClass<TPatternSequenceEntry>(TString(u"TPatternSequenceEntry"));
  RegisterDocumentClass<TPatternClipboard::TPatternSequenceBuffer>(TString(u"TPatternClipboard::TPatternSequenceBuffer"));
  RegisterDocumentClass<TPatternClipboard::TPatternMatrixBuffer>(TString(u"TPatternClipboard::TPatternMatrixBuffer"));
  RegisterDocumentClass<TPatternClipboard::TPatternBuffer>(TString(u"TPatternClipboard::TPatternBuffer"));
  RegisterDocumentClass<TPatternClipboard::TTrackBuffer>(TString(u"TPatternClipboard::TTrackBuffer"));
  RegisterDocumentClass<TPatternClipboard::TColumnBuffer>(TString(u"TPatternClipboard::TColumnBuffer"));
  RegisterDocumentClass<TPatternClipboard::TBlockBuffer>(TString(u"TPatternClipboard::TBlockBuffer"));
  // Track and column buffers appear at three levels: the buffer itself, a list of them, and a list
  // of such lists. Pattern buffers stop at the plain list. Each level is looked up separately
  // while a document is read, so none of them can be left out on the grounds that the others are
  // present.
  RegisterDocumentClass<TDocumentList<TPatternClipboard::TPatternBuffer>>(
      TString(u"TDocumentList<TPatternClipboard::TPatternBuffer>"));
  RegisterDocumentClass<TDocumentList<TPatternClipboard::TTrackBuffer>>(
      TString(u"TDocumentList<TPatternClipboard::TTrackBuffer>"));
  // Lists of lists are stored with their closing brackets spaced (ClassNames.h).
  RegisterDocumentClass<TDocumentList<TDocumentList<TPatternClipboard::TTrackBuffer>>>(
      TString(u"TDocumentList<TDocumentList<TPatternClipboard::TTrackBuffer> >"));
  RegisterDocumentClass<TDocumentList<TPatternClipboard::TColumnBuffer>>(
      TString(u"TDocumentList<TPatternClipboard::TColumnBuffer>"));
  RegisterDocumentClass<TDocumentList<TDocumentList<TPatternClipboard::TColumnBuffer>>>(
      TString(u"TDocumentList<TDocumentList<TPatternClipboard::TColumnBuffer> >"));

  // Only the types that are put on the clipboard as a whole get a kind. The list types above are
  // registered as document classes but not here, since they occur inside the buffers.
  RegisterSongModelClipboardType<TPatternClipboard::TPatternSequenceBuffer>();
  RegisterSongModelClipboardType<TPatternClipboard::TPatternMatrixBuffer>();
  RegisterSongModelClipboardType<TPatternClipboard::TPatternBuffer>();
  RegisterSongModelClipboardType<TPatternClipboard::TTrackBuffer>();
  RegisterSongModelClipboardType<TPatternClipboard::TColumnBuffer>();
  RegisterSongModelClipboardType<TPatternClipboard::TBlockBuffer>();
  RegisterSongModelClipboardType<TSampleModulationDeviceClipboard>();
  RegisterSongModelClipboardType<TSampleModulationSetClipboard>();
  // Whole samples copied in the sample navigator.
  RegisterSongModelClipboardType<TSample>();

  // Paired with ReleasePatternLineMnemonics in ReleaseSongModelClasses; a start-up after a
  // shut-down builds the texts anew through this call.
  InitPatternLineMnemonics();

  RegisterDocumentClass<TPatternLineEffectColumnNode>(TString(u"TPatternLineEffectColumnNode"));
  RegisterDocumentClass<TPatternLineNoteColumnNode>(TString(u"TPatternLineNoteColumnNode"));

  // Stays at the end, so that the classes above, TKorvaneContentLibrary among them, are already
  // registered when the scan runs.
  ScanInstalledContentLibraries();
}

// Releases in the opposite order of the start-up: the libraries, scanned last, go first, and the
// mnemonic texts follow. Nothing is unregistered, so a later RegisterSongModelClasses meets its
// own earlier class entries.
void ReleaseSongModelClasses() {
  ReleaseInstalledContentLibraries();
  ReleasePatternLineMnemonics();
}
