/*
 * Builds a complete instrument archive in memory from constants, so that tests can load one
 * without a file on disk. Two constants hold the contents, the XML document and the encoded
 * sample, and a third names the sample's place in the archive. The function at the end packs them
 * into a byte vector and gives an empty one if a step fails. The key limits repeat numbers from
 * the XML, so document, sample, member name and limits have to be changed together.
 */
#pragma once

// An instrument file as Lumbo writes it where plug-in hosting is on: the instrument's own
// plug-in slot holds the device of an opened plug-in synth ("Far Synth", VST 2.4, identifier
// 5A6B7C8D, whose state is a parameter bag), and its one sample, "Tone" (a looped 16-bit sine of
// 64 frames at 44.1 kHz, saved as FLAC by libFLAC), plays the keys 36 to 59. The bytes are what
// that writer gives: the document, then the sample's member, with fixed entry times. Where no
// plug-in opens, loading it keeps the device without an instance.

#include "base/text/String.h"
#include "formats/zip/ZipArchive.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A raw string keeps quotes and line breaks as they stand, and the xml delimiter lets the text
// hold brackets and quotes without ending early. The text starts directly after the opening
// bracket because an XML declaration must be the first thing in a document. A string_view knows
// its length, so the zero that ends the literal is not packed. Some numbers depend on the sound:
// LoopEnd and DisplayLength are both 64, its length in frames.
inline constexpr std::string_view kHostedPluginInstrumentXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<KorvaneInstrument doc_version="0">
  <SelectedPresetName>Init</SelectedPresetName>
  <SelectedPresetLibrary>Bundled Content</SelectedPresetLibrary>
  <SelectedPresetIsModified>false</SelectedPresetIsModified>
  <Name>Far Keys</Name>
  <CopyIntoNewSampleNameCounter>0</CopyIntoNewSampleNameCounter>
  <CopyIntoNewInstrumentNameCounter>0</CopyIntoNewInstrumentNameCounter>
  <GlobalProperties>
    <Macro0>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 1</Name>
    </Macro0>
    <Macro1>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 2</Name>
    </Macro1>
    <Macro2>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 3</Name>
    </Macro2>
    <Macro3>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 4</Name>
    </Macro3>
    <Macro4>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 5</Name>
    </Macro4>
    <Macro5>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 6</Name>
    </Macro5>
    <Macro6>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 7</Name>
    </Macro6>
    <Macro7>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Macro 8</Name>
    </Macro7>
    <PitchbendMacro>
      <Value>50</Value>
      <Visualization>Device only</Visualization>
      <Name>Pitchbend</Name>
    </PitchbendMacro>
    <ModulationWheelMacro>
      <Value>0</Value>
      <Visualization>Device only</Visualization>
      <Name>Modulation</Name>
    </ModulationWheelMacro>
    <ChannelPressureMacro>
      <Value>0</Value>
      <Visualization>Device only</Visualization>
      <Name>Channel Pressure</Name>
    </ChannelPressureMacro>
    <MacrosVisible>false</MacrosVisible>
    <Volume>1</Volume>
    <Transpose>0</Transpose>
    <MtsEspTuning>false</MtsEspTuning>
    <Scale>None</Scale>
    <ScaleKey>C</ScaleKey>
    <Quantize>None</Quantize>
    <Monophonic>false</Monophonic>
    <MonophonicGlide>0</MonophonicGlide>
    <ShowCommentsAfterLoading>false</ShowCommentsAfterLoading>
    <BeatsPerMin>120</BeatsPerMin>
  </GlobalProperties>
  <MidiInputProperties>
    <Channel>-1</Channel>
    <NoteRangeStart>0</NoteRangeStart>
    <NoteRangeEnd>119</NoteRangeEnd>
    <AssignedTrack>-1</AssignedTrack>
  </MidiInputProperties>
  <PhraseGenerator>
    <PlaybackSync>false</PlaybackSync>
    <PlaybackMode>Selective</PlaybackMode>
    <SelectedPhraseIndex>-1</SelectedPhraseIndex>
    <PhraseMap>
      <SelectedMappingIndex>-1</SelectedMappingIndex>
    </PhraseMap>
  </PhraseGenerator>
  <SampleGenerator>
    <Samples>
      <Sample>
        <SelectedPresetName>Init</SelectedPresetName>
        <SelectedPresetLibrary>Bundled Content</SelectedPresetLibrary>
        <SelectedPresetIsModified>false</SelectedPresetIsModified>
        <Name>Tone</Name>
        <Volume>1</Volume>
        <Panning>0.5</Panning>
        <Transpose>0</Transpose>
        <Finetune>0</Finetune>
        <BeatSyncIsActive>false</BeatSyncIsActive>
        <BeatSyncMode>Repitch</BeatSyncMode>
        <BeatSyncLines>16</BeatSyncLines>
        <OneShotTrigger>false</OneShotTrigger>
        <NewNoteAction>NoteOff</NewNoteAction>
        <Oversample>false</Oversample>
        <InterpolationMode>Cubic</InterpolationMode>
        <AutoSeek>false</AutoSeek>
        <AutoFade>false</AutoFade>
        <LoopMode>Forward</LoopMode>
        <LoopRelease>false</LoopRelease>
        <LoopStart>0</LoopStart>
        <LoopEnd>64</LoopEnd>
        <SingleSliceTriggerEnabled>true</SingleSliceTriggerEnabled>
        <IsAlias>false</IsAlias>
        <MuteGroupIndex>-1</MuteGroupIndex>
        <ModulationSetIndex>-1</ModulationSetIndex>
        <DeviceChainIndex>-1</DeviceChainIndex>
        <Mapping>
          <Layer>Note-On Layer</Layer>
          <BaseNote>48</BaseNote>
          <NoteStart>36</NoteStart>
          <NoteEnd>59</NoteEnd>
          <MapKeyToPitch>true</MapKeyToPitch>
          <VelocityStart>0</VelocityStart>
          <VelocityEnd>127</VelocityEnd>
          <MapVelocityToVolume>true</MapVelocityToVolume>
        </Mapping>
        <DisplayStart>0</DisplayStart>
        <DisplayLength>64</DisplayLength>
        <SelectionRangeStart>-1</SelectionRangeStart>
        <SelectionRangeEnd>-1</SelectionRangeEnd>
        <SelectedChannel>L+R</SelectedChannel>
        <VZoomFactor>1</VZoomFactor>
      </Sample>
    </Samples>
    <SelectedSampleIndex>0</SelectedSampleIndex>
    <SelectedModulationSetIndex>-1</SelectedModulationSetIndex>
    <SelectedDeviceChainIndex>-1</SelectedDeviceChainIndex>
    <KeyzoneOverlappingMode>Play All</KeyzoneOverlappingMode>
    <SplitMap>
      <SelectedPresetName>Init</SelectedPresetName>
      <SelectedPresetLibrary>Bundled Content</SelectedPresetLibrary>
      <SelectedPresetIsModified>true</SelectedPresetIsModified>
    </SplitMap>
  </SampleGenerator>
  <PluginGenerator>
    <Channel>0</Channel>
    <Transpose>0</Transpose>
    <Volume>1</Volume>
    <OutputRoutings>
      <OutputRouting>
        <Enabled>true</Enabled>
        <Name>Bus #01</Name>
        <MixMode>L+R</MixMode>
        <AutoAssign>true</AutoAssign>
        <AssignedTrack>-1</AssignedTrack>
      </OutputRouting>
    </OutputRoutings>
    <MidiOutputRoutingIndex>-1</MidiOutputRoutingIndex>
    <AutoSuspend>true</AutoSuspend>
    <AliasInstrumentIndex>-1</AliasInstrumentIndex>
    <AliasFxIndices>-1,-1</AliasFxIndices>
    <PluginDevice type="AudioPluginDevice">
      <SelectedPresetName>Init</SelectedPresetName>
      <SelectedPresetLibrary>Bundled Content</SelectedPresetLibrary>
      <SelectedPresetIsModified>false</SelectedPresetIsModified>
      <IsMaximized>true</IsMaximized>
      <IsSelected>false</IsSelected>
      <IsActive>
        <Value>1</Value>
        <Visualization>Device only</Visualization>
      </IsActive>
      <ActiveProgram>0</ActiveProgram>
      <PluginType>VST</PluginType>
      <PluginIdentifier>5A6B7C8D</PluginIdentifier>
      <PluginDisplayName>Far Synth</PluginDisplayName>
      <PluginShortDisplayName>Synth</PluginShortDisplayName>
      <PluginEditorWindowPosition>-1,-1</PluginEditorWindowPosition>
      <ParameterChunkType>ParameterBag</ParameterChunkType>
      <ParameterChunk><![CDATA[AQAAAAEAAAAAAAAAAAAAAA==]]></ParameterChunk>
    </PluginDevice>
  </PluginGenerator>
  <MidiGenerator>
    <Channel>0</Channel>
    <InstrumentType>ext. MIDI</InstrumentType>
    <Delay>0</Delay>
    <Program>-1</Program>
    <Bank>-1</Bank>
    <BankOrder>MSB, LSB</BankOrder>
    <Transpose>0</Transpose>
    <Length>8000</Length>
  </MidiGenerator>
  <ActiveGeneratorTab>Samples</ActiveGeneratorTab>
</KorvaneInstrument>
)xml";

// Kept as an array so that sizeof gives the byte count to pack; with a pointer it would give only
// the pointer's size. The data is already encoded, so building the archive needs no FLAC encoder.
// A replacement sound must keep 64 frames, or the loop and display lengths in the XML must change
// with it.
inline constexpr uint8_t kHostedPluginInstrumentSampleFlac[] = {
    0x66, 0x4C, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x46, 0x00,
    0x00, 0x46, 0x0A, 0xC4, 0x40, 0xF0, 0x00, 0x00, 0x00, 0x40, 0x33, 0xCB, 0xE1, 0xCF, 0x1E, 0x34,
    0x03, 0x0E, 0xB6, 0x9D, 0xEF, 0x4B, 0x1E, 0x1E, 0xA1, 0x64, 0x04, 0x00, 0x00, 0x28, 0x20, 0x00,
    0x00, 0x00, 0x72, 0x65, 0x66, 0x65, 0x72, 0x65, 0x6E, 0x63, 0x65, 0x20, 0x6C, 0x69, 0x62, 0x46,
    0x4C, 0x41, 0x43, 0x20, 0x31, 0x2E, 0x34, 0x2E, 0x32, 0x20, 0x32, 0x30, 0x32, 0x32, 0x31, 0x30,
    0x32, 0x32, 0x00, 0x00, 0x00, 0x00, 0x82, 0x00, 0x00, 0x48, 0x72, 0x69, 0x66, 0x66, 0x73, 0x6D,
    0x70, 0x6C, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xFF, 0xF8, 0x69, 0x08, 0x00, 0x3F, 0xA0, 0x46, 0x00, 0x00, 0x0B, 0xF5, 0x16, 0x19,
    0x1C, 0xDF, 0xB4, 0x1C, 0x2D, 0x80, 0x1A, 0xE7, 0x8B, 0x00, 0x89, 0xBE, 0xDB, 0x37, 0xBE, 0x98,
    0x58, 0x93, 0xCE, 0x6B, 0x57, 0x55, 0x37, 0xDB, 0x66, 0xF7, 0xD3, 0x0B, 0x12, 0x79, 0xCD, 0x6A,
    0xEA, 0xA6, 0xFB, 0x6C, 0xDE, 0xFA, 0x61, 0x62, 0x4F, 0x39, 0xAD, 0x5D, 0x54, 0xDF, 0x6D, 0x9B,
    0xDF, 0x4C, 0x2C, 0x49, 0xE7, 0x00, 0x6C, 0x32,
};

// The path agrees with the document: 00 is the position of the sample in Samples, counted from
// zero, and Tone is its Name. Renaming or moving the sample in the XML means changing this text
// too.
inline constexpr const char16_t* kHostedPluginInstrumentSampleMember = u"SampleData/Sample00 (Tone).flac";
// The keys the sample plays.
inline constexpr int kHostedPluginInstrumentFirstKey = 36;
// Both limits are inclusive and repeat NoteStart and NoteEnd from the sample's Mapping; nothing
// derives them, so an edit there has to be made here as well. They span 59 - 36 + 1 = 24 keys, and
// 35 and 60 are the nearest keys outside.
inline constexpr int kHostedPluginInstrumentLastKey = 59;

// The instrument file (a zip archive): the document deflated at level 9, the sample stored.
inline std::vector<uint8_t> HostedPluginInstrumentFile() {
  // Declared before the archive, which is given its address below. Locals are destroyed in reverse
  // order, so the vector is still there when the archive goes.
  std::vector<uint8_t> bytes;
  TZipArchive zip(TString(u"Far Keys.xkvi"));
  // The memory target is set before Open, so that creating the archive fills the vector and not a
  // file with the name given above.
  zip.SetMemory(&bytes);
  // An archive that cannot be created gives an empty vector, the same result as a failure later
  // on, so callers need only one check.
  if (!zip.Open(TZipArchive::kModeCreate)) {
    return {};
  }
  // Set before any entry is added. Entry times are part of a zip archive, so taking them from the
  // clock would make the bytes differ from one call to the next.
  zip.SetEntryTimes(EZipEntryTimes::kFixed);
  // The operator stops at the first failure, so the sample is not added if the document was
  // refused. Swapping the two calls would change the order of the members in the archive.
  const bool added =
      zip.AddBytes(kHostedPluginInstrumentXml.data(), kHostedPluginInstrumentXml.size(), TString(u"Instrument.xml"), 9) &&
      zip.AddBytes(kHostedPluginInstrumentSampleFlac, sizeof kHostedPluginInstrumentSampleFlac,
                   TString(kHostedPluginInstrumentSampleMember), 0);
  // Close stands on the left so that it runs even when adding failed; written the other way round,
  // a failed add would skip it. It also has to come before the bytes are handed out, because a zip
  // archive gets its central directory at the end. The bytes are returned only if closing and both
  // additions succeeded.
  return zip.Close() && added ? bytes : std::vector<uint8_t>();
}
