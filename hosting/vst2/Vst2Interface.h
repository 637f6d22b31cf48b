/*
 * Holds plain declarations only, with no function bodies: a host and a plug-in built apart from
 * each other meet in these layouts and numbers, so a reordered field or a changed value breaks the
 * other side without a compile error there. The host calls through the function pointers of
 * AEffect, and the plug-in calls back through audioMasterCallback; both pass an opcode that
 * decides how index, value, ptr and opt are read. Events travel as lists of pointers to records
 * that begin with the same four fields, so the type is read before the record is cast.
 */
#pragma once

// The VST 2.4 binary interface as far as the plug-in shell and the plug-in host use it: the
// effect record, the event lists, MIDI events, the host's time record, pin and speaker records,
// the editor rectangle, the file selector records, and the numbers of the requests in both
// directions. Written from the
// interface's published layout for 64-bit hosts; the static_asserts below pin every size and
// offset the hosts rely on.

#include <cstddef>
#include <cstdint>

struct AEffect;

using VstIntPtr = intptr_t;
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                          void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

// 'VstP'.
inline constexpr int32_t kEffectMagic = 0x56737450;

// Filled by the plug-in and read in place by the host. Pointers align to 8 bytes, so 4 bytes of
// padding follow magic (dispatcher starts at 8) and flags (resvd1 starts at 64); a field inserted
// or widened shifts what comes after it.
struct AEffect {
  int32_t magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // the accumulating entry
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  // Overwrites the outputs where process adds to them; offered when effFlagsCanReplacing is set.
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

// Bits of AEffect::flags. Test them one by one: a plug-in may set bits that have no name here, so
// comparing the whole value fails.
enum EVstEffectFlags : int32_t {
  effFlagsHasEditor = 1 << 0,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests of the host to the effect (the dispatcher's opcode).
enum EVstEffectOpcode : int32_t {
  // Gaps in the numbering are requests without a name here; the values are part of the interface
  // and can't be renumbered to close them.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effEditTop = 20,
  effEditSleep = 21,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetParameterProperties = 56,
  effKeysRequired = 57,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetProcessPrecision = 77,
};

// Requests of the effect to the host (the callback's opcode).
enum EVstHostOpcode : int32_t {
  // Gaps as above: a number without a name here reaches the default branch of
  // TVstHost::AudioMaster, which answers 0.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterTempoAt = 10,
  audioMasterGetNumAutomatableParameters = 11,
  audioMasterGetParameterQuantization = 12,
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterWillReplaceOrAccumulate = 22,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
  audioMasterOpenFileSelector = 45,
  audioMasterCloseFileSelector = 46,
};

// The host's process levels (audioMasterGetCurrentProcessLevel).
inline constexpr int32_t kVstProcessLevelOffline = 4;

// Plug-in categories (effGetPlugCategory).
inline constexpr int32_t kPlugCategEffect = 1;
inline constexpr int32_t kPlugCategSynth = 2;
inline constexpr int32_t kPlugCategShell = 10;

// Text buffer sizes of the interface.
inline constexpr int kVstMaxParamStrLen = 8;
inline constexpr int kVstMaxProgNameLen = 24;
// An array size inside VstPinProperties, as is kVstMaxShortLabelLen, so changing either trips that
// record's size assertion.
inline constexpr int kVstMaxLabelLen = 64;
inline constexpr int kVstMaxShortLabelLen = 8;
inline constexpr int kVstMaxNameLen = 64;
inline constexpr int kVstMaxVendorStrLen = 64;
inline constexpr int kVstMaxProductStrLen = 64;
inline constexpr int kVstMaxEffectNameLen = 32;

// The common start of an event: type tells which record really lies there, VstMidiEvent or
// VstMidiSysexEvent for example. The latter is 48 bytes, larger than this one, so an event copied
// by sizeof(VstEvent) loses its data pointer at offset 32.
struct VstEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  char data[16];
};

inline constexpr int32_t kVstMidiType = 1;
inline constexpr int32_t kVstSysExType = 6;

struct VstMidiEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  // Raw MIDI bytes in plain char, which is signed on x86-64 Linux: a note-on status 0x90 reads as
  // -112 until it is cast to an unsigned type.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// A host event list: the count, then that many pointers (the two declared are the least).
struct VstEvents {
  // May exceed the two declared pointers, so sizeof doesn't give the length: a list of n events
  // takes 16 + 8 * n bytes, 96 for ten.
  int32_t numEvents;
  VstIntPtr reserved;
  VstEvent* events[2];
};

// The low bits tell the transport's state; a bit named Valid tells that the matching fields of
// VstTimeInfo hold a value, and without it they mean nothing.
enum EVstTimeInfoFlags : int32_t {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};

// A host's event list with room for 512 events.
struct VstEventBlock {
  // Starts like VstEvents, so a block can be passed where a VstEvents pointer is expected; the
  // count must not exceed 512.
  int32_t numEvents;
  VstIntPtr reserved;
  VstEvent* events[512];
};

// One file kind a plug-in's file selector offers.
struct VstFileType {
  char name[128];
  char macType[8];
  // An extension without the dot. It may fill all 8 bytes with no terminator, so OpenFileSelector
  // reads it with a length limit.
  char dosType[8];
  char unixType[8];
  char mimeType1[128];
  char mimeType2[128];
};

// The order matters: OpenFileSelector takes the range from load to multiple load as the commands
// that use file types.
enum EVstFileSelectCommand : int32_t {
  kVstFileLoad = 0,
  kVstFileSave = 1,
  kVstMultipleFilesLoad = 2,
  kVstDirectorySelect = 3,
};
inline constexpr int32_t kVstFileType = 0;

// A plug-in's request for a file selector. The host fills the return fields; `reserved` tells
// who owns them: 0 the plug-in's own returnPath, 1 a returnPath the host made, 2 a
// returnMultiplePaths array the host made.
struct VstFileSelect {
  int32_t command;
  int32_t type;
  int32_t macCreator;
  int32_t nbFileTypes;
  VstFileType* fileTypes;
  char title[1024];
  char* initialPath;
  char* returnPath;
  // On entry the size of the plug-in's own returnPath, terminator included; when the host made the
  // memory, its size in bytes (8 per path for the pointer array).
  int32_t sizeReturnPath;
  char** returnMultiplePaths;
  // CloseFileSelector frees this many strings, so the plug-in must leave it as the host set it.
  int32_t nbReturnPath;
  VstIntPtr reserved;
  // Ends at 1212; alignment to 8 rounds the record up to 1216.
  char future[116];
};

enum EVstPinPropertiesFlags : int32_t {
  kVstPinIsActive = 1 << 0,
  kVstPinIsStereo = 1 << 1,
  kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
  char label[kVstMaxLabelLen];
  int32_t flags;
  int32_t arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  int32_t type;
  char future[28];
};

inline constexpr int32_t kSpeakerArrStereo = 1;

// The arrangement record: the type, the count, then that many speakers (eight declared).
struct VstSpeakerArrangement {
  // The record for n speakers takes 8 + 112 * n bytes, so the eight declared give 904.
  int32_t type;
  int32_t numChannels;
  VstSpeakerProperties speakers[8];
};

// Edges rather than sizes, the vertical one first: top 0, left 0, bottom 300, right 400 is 400
// wide and 300 high.
struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

static_assert(sizeof(void*) == 8, "the declarations are those of 64-bit hosts");
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(sizeof(VstSpeakerArrangement) == 904);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstEventBlock) == 4112);
static_assert(sizeof(VstFileType) == 408);
static_assert(offsetof(VstFileType, dosType) == 136);
static_assert(offsetof(VstFileSelect, fileTypes) == 16);
static_assert(offsetof(VstFileSelect, title) == 24);
static_assert(offsetof(VstFileSelect, initialPath) == 1048);
static_assert(offsetof(VstFileSelect, returnPath) == 1056);
static_assert(offsetof(VstFileSelect, sizeReturnPath) == 1064);
static_assert(offsetof(VstFileSelect, returnMultiplePaths) == 1072);
static_assert(offsetof(VstFileSelect, nbReturnPath) == 1080);
static_assert(offsetof(VstFileSelect, reserved) == 1088);
static_assert(sizeof(VstFileSelect) == 1216);

// ---- processing: bus switches, MIDI event flags, system-exclusive events, speaker types
inline constexpr int32_t effConnectInput = 31;
inline constexpr int32_t effConnectOutput = 32;
inline constexpr int32_t kVstMidiEventIsRealtime = 1;

// Shares the first four fields with VstEvent and is told apart by type kVstSysExType. The bytes
// lie outside the record at sysexDump, dumpBytes long, so copying the record doesn't copy the
// message.
struct VstMidiSysexEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t dumpBytes;
  VstIntPtr resvd1;
  char* sysexDump;
  VstIntPtr resvd2;
};

inline constexpr int32_t kSpeakerArrEmpty = -1;
inline constexpr int32_t kSpeakerArrMono = 0;
inline constexpr int32_t kSpeakerArr40Music = 11;
inline constexpr int32_t kSpeakerM = 0;
inline constexpr int32_t kSpeakerL = 1;
inline constexpr int32_t kSpeakerR = 2;

static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
