/*
 * Turns MIDI messages into short display texts by looking their bytes up in constant tables and
 * switches. A short message is sorted by its Type(): the subtype path leads to a note name, to
 * MidiControllerText or to a name table, while the value path formats one data byte or joins two
 * into a 14-bit number. A system-exclusive message passes a chunk check first and then goes by
 * type to the manufacturer search or to the universal names. The manufacturer tables are searched
 * by ID, but the controller, channel mode and system tables are indexed by an offset from their
 * first number, so their entries must keep their places.
 */
#include "audio_io/midi/MidiMessageNames.h"

#include "base/text/String.h"
#include "base/values/Range.h"
#include "dsp/converters/NoteNames.h"

#include <cstdio>
#include <iterator>

namespace {

// One row of a manufacturer table. mId is the whole ID in the one-byte table but only the third
// byte in the others, so the same value names different makers: 0x01 is Sequential Circuits,
// Warner or AuraSound depending on the table.
struct TManufacturerName {
  uint8_t mId;
  const char* mName;
};

// Short forms of the registered manufacturers' names, ordered by ID.
constexpr TManufacturerName kOneByteManufacturers[] = {
    {0x01, "Sequential Circuits"},
    {0x02, "IDP"},
    {0x03, "Voyetra"},
    {0x04, "Moog"},
    {0x05, "Passport Designs"},
    {0x06, "Lexicon"},
    {0x07, "Kurzweil"},
    {0x08, "Fender"},
    {0x09, "Gulbransen"},
    {0x0A, "AKG"},
    {0x0B, "Voyce Music"},
    {0x0C, "Waveframe"},
    {0x0D, "ADA"},
    {0x0E, "Garfield"},
    {0x0F, "Ensoniq"},
    {0x10, "Oberheim"},
    {0x11, "Apple"},
    {0x12, "Grey Matter"},
    {0x13, "Digidesign"},
    {0x14, "Palm Tree"},
    {0x15, "JL Cooper"},
    {0x16, "Lowrey"},
    {0x17, "Adams-Smith"},
    {0x18, "E-mu"},
    {0x19, "Harmony Systems"},
    {0x1A, "ART"},
    {0x1B, "Baldwin"},
    {0x1C, "Eventide"},
    {0x1D, "Inventronics"},
    {0x1E, "Key Concepts"},
    {0x1F, "Clarity"},
    {0x20, "Passac"},
    {0x21, "SIEL"},
    {0x22, "Synthaxe"},
    {0x23, "Stepp"},
    {0x24, "Hohner"},
    {0x25, "Twister"},
    {0x26, "Solton"},
    {0x27, "Jellinghaus"},
    {0x28, "Southworth"},
    {0x29, "PPG"},
    {0x2A, "JEN"},
    {0x2B, "SSL"},
    {0x2C, "Audio Vertrieb"},
    {0x2D, "Hinton"},
    {0x2F, "Elka"},
    {0x30, "Dynacord"},
    {0x33, "Clavia"},
    {0x34, "Audio Architecture"},
    {0x36, "Cheetah"},
    {0x39, "Soundcraft"},
    {0x3B, "Wersi"},
    {0x3C, "Avab"},
    {0x3D, "Digigram"},
    {0x3E, "Waldorf"},
    {0x3F, "Quasimidi"},
    {0x40, "Kawai"},
    {0x41, "Roland"},
    {0x42, "Korg"},
    {0x43, "Yamaha"},
    {0x44, "Casio"},
    {0x45, "Moridaira"},
    {0x46, "Kamiya"},
    {0x47, "Akai"},
    {0x48, "JVC"},
    {0x49, "Meisosha"},
    {0x4A, "Hoshino Gakki"},
    {0x4B, "Fujitsu"},
    {0x4C, "Sony"},
    {0x4D, "Nishin Onpa"},
    {0x4E, "TEAC"},
    {0x50, "Matsushita Electric"},
    {0x51, "Fostex"},
    {0x52, "Zoom"},
    {0x53, "Midori"},
    {0x54, "Matsushita Communication"},
    {0x55, "Suzuki"},
    {0x56, "Fuji"},
    {0x57, "Acoustic Technical Lab"},
    {0x59, "Faith"},
    {0x5A, "Internet Corp"},
    {0x5C, "Seekers"},
    {0x5F, "SD Card Association"},
};
// Third bytes of the IDs that begin 00 00. An ID left out of a table, such as 0x02 here, ends up
// as "Unknown".
constexpr TManufacturerName kManufacturers0000[] = {
    {0x01, "Warner"},
    {0x07, "Digital Music"},
    {0x08, "IOTA"},
    {0x09, "New England"},
    {0x0A, "Artisyn"},
    {0x0B, "IVL"},
    {0x0C, "Southern Music"},
    {0x0D, "Lake Butler"},
    {0x0E, "Alesis"},
    {0x10, "DOD"},
    {0x11, "Studer"},
    {0x14, "Perfect Fretworks"},
    {0x15, "KAT"},
    {0x16, "Opcode"},
    {0x17, "Rane"},
    {0x18, "Spatial Sound"},
    {0x19, "KMX"},
    {0x1A, "Allen & Heath"},
    {0x1B, "Peavey"},
    {0x1C, "360 Systems"},
    {0x1D, "Spectrum D&D"},
    {0x1E, "Marquis"},
    {0x1F, "Zeta"},
    {0x20, "Axess"},
    {0x21, "Orban"},
    {0x24, "KTI"},
    {0x25, "Breakaway"},
    {0x26, "CAE"},
    {0x29, "Rocktron"},
    {0x2A, "PianoDisc"},
    {0x2B, "Cannon Research"},
    {0x2D, "Rogers"},
    {0x2E, "Blue Sky Logic"},
    {0x2F, "Encore"},
    {0x30, "Uptown"},
    {0x31, "Voce"},
    {0x32, "CTI"},
    {0x33, "S&S Research"},
    {0x34, "Broderbund"},
    {0x35, "Allen Organ"},
    {0x37, "Music Quest"},
    {0x38, "Aphex"},
    {0x39, "Gallien Krueger"},
    {0x3A, "IBM"},
    {0x3C, "Hotz"},
    {0x3D, "ETA Lighting"},
    {0x3E, "NSI"},
    {0x3F, "Ad Lib"},
    {0x40, "Richmond Sound Design"},
    {0x41, "Microsoft"},
    {0x42, "The Software Toolworks"},
    {0x43, "RJMG/Niche"},
    {0x44, "Intone"},
    {0x47, "GT Electronics/Groove Tubes"},
    {0x4E, "Euphonix"},
    {0x4F, "InterMIDI"},
    {0x55, "Lone Wolf"},
    {0x64, "Musonix"},
    {0x74, "Ta Horng"},
    {0x75, "eTek"},
    {0x76, "Electrovoice"},
    {0x77, "Midisoft"},
    {0x78, "Q-Sound"},
    {0x79, "Westrex"},
    {0x7A, "Nvidia"},
    {0x7B, "ESS"},
    {0x7C, "Media Trix"},
    {0x7D, "Brooktree"},
    {0x7E, "Otari"},
    {0x7F, "Key"},
};
// Third bytes of the IDs that begin 00 01. Names are not unique across the tables: Microsoft and
// Axess stand both here and in the table above, so a name can't be turned back into one ID.
constexpr TManufacturerName kManufacturers0001[] = {
    {0x00, "Shure"},
    {0x01, "AuraSound"},
    {0x02, "Crystal Semiconductor"},
    {0x03, "Rockwell Semiconductor"},
    {0x04, "Silicon Graphics"},
    {0x05, "M-Audio (Midiman)"},
    {0x06, "PreSonus"},
    {0x08, "Topaz"},
    {0x09, "Cast Lighting"},
    {0x0A, "Microsoft"},
    {0x0B, "Sonic Foundry"},
    {0x0C, "Fast Forward"},
    {0x0D, "Beatnik"},
    {0x0E, "Van Koevering"},
    {0x0F, "Altech"},
    {0x10, "S & S Research"},
    {0x11, "VLSI"},
    {0x12, "Chromatic"},
    {0x13, "Sapphire"},
    {0x14, "IDRC"},
    {0x15, "Justonic Tuning"},
    {0x16, "TorComp"},
    {0x17, "Newtek"},
    {0x18, "Sound Sculpture"},
    {0x19, "Walker Technical"},
    {0x1A, "Digital Harmony (PAVO)"},
    {0x1B, "InVision"},
    {0x1C, "T-Square"},
    {0x1D, "Nemesys"},
    {0x1E, "DBX"},
    {0x1F, "Syndyne"},
    {0x20, "Bitheadz"},
    {0x21, "Cakewalk"},
    {0x22, "Analog Devices"},
    {0x23, "National Semiconductor"},
    {0x24, "Boom Theory/Adinolfi"},
    {0x25, "Virtual DSP"},
    {0x26, "Antares"},
    {0x27, "Angel"},
    {0x28, "St. Louis"},
    {0x29, "Lyrrus"},
    {0x2A, "Ashley"},
    {0x2B, "Vari-Lite"},
    {0x2C, "Summit"},
    {0x2D, "Aureal Semiconductor"},
    {0x2E, "SeaSound"},
    {0x2F, "U.S. Robotics"},
    {0x30, "Aurisis"},
    {0x31, "Nearfield"},
    {0x32, "FM7"},
    {0x33, "Swivel"},
    {0x34, "Hyperactive"},
    {0x35, "MidiLite"},
    {0x36, "Radikal"},
    {0x37, "Linn"},
    {0x38, "TC-Helicon"},
    {0x39, "Event"},
    {0x3A, "Sonic Network"},
    {0x3B, "Realtime Music Solutions"},
    {0x3C, "Apogee"},
    {0x3D, "Classical Organs"},
    {0x3E, "Microtools"},
    {0x3F, "Numark"},
    {0x40, "Frontier"},
    {0x41, "Recordare"},
    {0x42, "Starr Labs"},
    {0x43, "Voyager"},
    {0x44, "Manifold Labs"},
    {0x45, "Aviom"},
    {0x46, "Mixmeister"},
    {0x47, "Notation"},
    {0x48, "Mercurial"},
    {0x49, "Wave Arts"},
    {0x4A, "Logic Sequencing Devices"},
    {0x4B, "Axess"},
    {0x4C, "Muse"},
    {0x4D, "Open Labs"},
    {0x4E, "Guillemot"},
    {0x4F, "Samson"},
    {0x50, "Electronic Theatre Controls"},
    {0x51, "Blackberry"},
    {0x52, "Mobileer"},
    {0x53, "Synthogy"},
    {0x54, "Lynx"},
    {0x55, "Damage Control"},
    {0x56, "Yost"},
    {0x57, "Brooks & Forsman/DrumLite"},
    {0x58, "Infinite Response"},
    {0x59, "Garritan"},
    {0x5A, "Plogue"},
    {0x5B, "RJM"},
    {0x5C, "Custom Solutions"},
    {0x5D, "Sonarcana"},
    {0x5E, "Centrance"},
    {0x5F, "Kesumo"},
    {0x60, "Stanton"},
    {0x61, "Livid"},
    {0x62, "First Act/745 Media"},
    {0x63, "Pygraphics"},
    {0x64, "Panadigm Innovations"},
    {0x66, "Auvital"},
    {0x67, "Inspired Instruments"},
    {0x69, "Slate Digital"},
    {0x6A, "Mixware"},
    {0x6B, "Social Entropy"},
    {0x6C, "Source Audio"},
    {0x6E, "Fishman Transducers"},
    {0x6F, "Custom Audio Electronics"},
    {0x70, "American Audio/DJ"},
    {0x71, "Mega Control Systems"},
    {0x72, "Kilpatrick"},
    {0x73, "iConnectivity"},
    {0x74, "Fractal Audio"},
    {0x75, "NetLogic Microsystems"},
    {0x76, "Music Computing"},
    {0x77, "Nektar"},
    {0x78, "Zenph Sound Innovations"},
    {0x7A, "Rezonance"},
    {0x7B, "Decibel Eleven"},
};
// Third bytes of the IDs that begin 00 20. F0 00 20 29, for example, finds Novation.
constexpr TManufacturerName kManufacturers0020[] = {
    {0x00, "Dream"},
    {0x01, "Strand Lighting"},
    {0x02, "AMEK"},
    {0x06, "Trident"},
    {0x07, "Real World Design"},
    {0x09, "Yes"},
    {0x0A, "Audiomatica"},
    {0x0B, "Bontempi/Farfisa"},
    {0x0C, "F.B.T. Electronica"},
    {0x0D, "MIDITEMP"},
    {0x0E, "Larking"},
    {0x0F, "Zero 88 Lighting"},
    {0x10, "Micon"},
    {0x11, "Forefront"},
    {0x13, "Kenton"},
    {0x15, "ADB"},
    {0x17, "DDA"},
    {0x18, "BSS"},
    {0x1F, "TC Electronic"},
    {0x27, "Acorn"},
    {0x29, "Novation"},
    {0x2A, "Samkyung"},
    {0x2B, "Medeli"},
    {0x2C, "Charlie Lab"},
    {0x2D, "Blue Chip"},
    {0x2E, "BEE OH"},
    {0x2F, "LG"},
    {0x30, "TESI"},
    {0x31, "Emagic"},
    {0x32, "Behringer"},
    {0x33, "Access"},
    {0x34, "Synoptic"},
    {0x35, "Hanmesoft"},
    {0x36, "Terratec"},
    {0x37, "Proel"},
    {0x38, "IBK MIDI"},
    {0x39, "IRCAM"},
    {0x3A, "Propellerhead"},
    {0x3B, "Red Sound"},
    {0x3C, "Elektron"},
    {0x3D, "Sintefex"},
    {0x3E, "Music and More"},
    {0x3F, "Amsaro"},
    {0x40, "CDS"},
    {0x41, "Touched By Sound"},
    {0x42, "DSP Arts"},
    {0x44, "Stamer"},
    {0x45, "Musical Muntaner"},
    {0x46, "C-Mexx"},
    {0x47, "Klavis"},
    {0x48, "Noteheads"},
    {0x49, "Algorithmix"},
    {0x4A, "Skrydstrup"},
    {0x4B, "Professional Audio Company"},
    {0x4C, "DBTECH/MadWaves"},
    {0x4D, "Vermona"},
    {0x4E, "Nokia"},
    {0x4F, "Wave Idea"},
    {0x50, "Hartmann"},
    {0x51, "Lion's Tracs"},
    {0x52, "Analogue Systems"},
    {0x53, "Focal-JMlab"},
    {0x54, "Ringway"},
    {0x55, "Digiplug (Faith)"},
    {0x56, "Showworks"},
    {0x57, "Manikin"},
    {0x58, "1Come"},
    {0x59, "Phonic"},
    {0x5A, "Lake"},
    {0x5B, "Silansys"},
    {0x5C, "Winbond"},
    {0x5D, "Cinetix"},
    {0x5E, "A&G"},
    {0x5F, "Sequentix"},
    {0x60, "Oram"},
    {0x61, "Be4"},
    {0x62, "Infection Music"},
    {0x63, "Central Music"},
    {0x64, "genoQs Machines"},
    {0x65, "Medialon"},
    {0x66, "Waves"},
    {0x67, "Jerash Labs"},
    {0x68, "Da Fact"},
    {0x69, "Elby"},
    {0x6A, "Spectral Audio"},
    {0x6B, "Arturia"},
    {0x6C, "Vixid"},
    {0x6D, "C-Thru"},
    {0x6E, "Ya Horng"},
    {0x6F, "SM Pro Audio"},
    {0x70, "OTO Machines"},
    {0x71, "ELZAB"},
    {0x72, "Blackstar Amplification"},
    {0x73, "M3i"},
    {0x74, "Gemalto"},
    {0x75, "Prostage"},
    {0x76, "Teenage Engineering"},
    {0x78, "Nixer"},
    {0x79, "Hanpin"},
    {0x7B, "Beyond Music"},
    {0x7C, "Kiss Box"},
    {0x7D, "Misa Digital"},
    {0x7E, "AI Musics"},
    {0x7F, "Serato"},
};
// Third bytes of the IDs that begin 00 21. The table ends at 0x0C, and higher values are reported
// as "Unknown".
constexpr TManufacturerName kManufacturers0021[] = {
    {0x00, "Limex"},
    {0x01, "Kyodday/Tokai"},
    {0x02, "Mutable Instruments"},
    {0x03, "PreSonus"},
    {0x04, "Xiring"},
    {0x05, "Fairlight"},
    {0x06, "Musicom"},
    {0x07, "VacoLoco"},
    {0x08, "RWA"},
    {0x09, "Native Instruments"},
    {0x0A, "Naonext"},
    {0x0B, "MFB"},
    {0x0C, "Teknel Research"},
};
constexpr TManufacturerName kManufacturers0040[] = {
    {0x00, "Crimson"},
    {0x01, "Softbank"},
    {0x03, "D&M"},
};

// Ties a table of third bytes to the two ID bytes that lead to it. The tables differ in length, so
// the group holds a pointer to the first row together with the row count; it refers to the
// constant array and owns nothing.
struct TManufacturerGroup {
  uint8_t mFirst;
  uint8_t mSecond;
  const TManufacturerName* mNames;
  size_t mCount;
};

// Takes the table by reference to an array so that N is deduced from it. The count therefore
// follows when rows are added or removed, and a bare pointer, whose length is lost, does not
// compile.
template <size_t N>
constexpr TManufacturerGroup MakeGroup(uint8_t first, uint8_t second, const TManufacturerName (&names)[N]) {
  return {first, second, names, N};
}

// The three-byte search sees only the tables listed here, so a new table needs its own group in
// this array. All groups begin with 0x00, which the search relies on.
constexpr TManufacturerGroup kThreeByteManufacturerGroups[] = {
    MakeGroup(0x00, 0x00, kManufacturers0000), MakeGroup(0x00, 0x01, kManufacturers0001),
    MakeGroup(0x00, 0x20, kManufacturers0020), MakeGroup(0x00, 0x21, kManufacturers0021),
    MakeGroup(0x00, 0x40, kManufacturers0040),
};

// Linear search that returns the first row with the ID, or null when there is none, so that the
// caller can go on to another table. It does not depend on the rows being sorted.
const char* FindManufacturer(const TManufacturerName* names, size_t count, uint8_t id) {
  for (size_t i = 0; i < count; ++i) {
    if (names[i].mId == id) {
      return names[i].mName;
    }
  }
  return nullptr;
}

// Tries the one-byte table first, then the three-byte groups, and falls back to "Unknown", so the
// result is never null. The byte after the status is read before the length is looked at: the
// caller must pass at least two bytes.
const char* ManufacturerName(const TMidiSysexMessage& sysex) {
  const uint8_t* bytes = sysex.mData;
  // A leading 0x00 marks a three-byte ID. The one-byte table has no row for 0x00, so such a
  // message drops through to the groups; adding one would hide them all.
  if (const char* name = FindManufacturer(kOneByteManufacturers, std::size(kOneByteManufacturers), bytes[1])) {
    return name;
  }
  // A three-byte ID fills bytes 1 to 3, so four bytes must be present before bytes[2] and bytes[3]
  // are read. A start fragment may be shorter and is then "Unknown".
  if (sysex.mLength >= 4 && bytes[1] == 0x00) {
    for (const TManufacturerGroup& group : kThreeByteManufacturerGroups) {
      // Comparing the second byte is enough, because the condition above has already fixed the
      // first at 0x00. F0 00 01 05 picks the second group and there finds "M-Audio (Midiman)".
      if (group.mSecond == bytes[2]) {
        if (const char* name = FindManufacturer(group.mNames, group.mCount, bytes[3])) {
          return name;
        }
      }
    }
  }
  return "Unknown";
}

// Controllers 0..31 share their names with 32..63, MSB for the first of each pair.
constexpr const char* kPairedControllerNames[32] = {
    "Bank Select", "Mod Wheel", "Breath Control", nullptr, "Foot Control", "Portamento Time",
    "(N)RPN Data Entry", "Channel Volume", "Balance", nullptr, "Pan", "Expression", "Effect 1", "Effect 2",
    nullptr, nullptr, "Gen. Purpose 1", "Gen. Purpose 2", "Gen. Purpose 3", "Gen. Purpose 4",
};

// Controllers 64..101 have one name each.
constexpr const char* kSingleControllerNames[] = {
    "[Sustain Toggle]", "[Portamento Toggle]", "[Sostenuto Toggle]", "[Soft Pedal Toggle]", "[Legato Toggle]",
    "[Hold Toggle]", "[Sound Control 1]", "[Sound Control 2]", "[Sound Control 3]", "[Sound Control 4]",
    "[Sound Control 5]", "[Sound Control 6]", "[Sound Control 7]", "[Sound Control 8]", "[Sound Control 9]",
    "[Sound Control 10]", "[Gen. Purpose 5]", "[Gen. Purpose 6]", "[Gen. Purpose 7]", "[Gen. Purpose 8]",
    "[Portamento]", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "[Effects 1 Depth]",
    "[Effects 2 Depth]", "[Effects 3 Depth]", "[Effects 4 Depth]", "[Effects 5 Depth]", "[(N)RPN Data Inc]",
    "[(N)RPN Data Dec]", "[NRPN Select LSB]", "[NRPN Select MSB]", "[RPN Select LSB]", "[RPN Select MSB]",
};
// The controller number of the first entry above, subtracted to get the index: controller 100 is
// entry 36, "[RPN Select LSB]". The null entries for 85 to 90 hold the later names in place.
constexpr int kFirstSingleController = 64;

// Indexed by controller number minus 120, so 123 is entry 3, "All Notes Off".
constexpr const char* kChannelModeNames[8] = {
    "All Sound Off", "Reset All Controllers", "Local Control", "All Notes Off",
    "Omni Mode Off", "Omni Mode On",  "Mono Mode",             "Poly Mode",
};

// F1..F7, then F8..FF.
constexpr const char* kSystemCommonNames[7] = {
    "MIDI Time Code Quarter Frame", "Song Position Pointer", "Song Select", "Undefined", "Undefined",
    "Tune Request", "",
};
// Indexed by status minus 0xF8: 0xFE is entry 6, "Active Sensing". The undefined statuses keep
// their entries so that the ones after them stay aligned.
constexpr const char* kSystemRealTimeNames[8] = {
    "MIDI Clock Tick", "Undefined", "MIDI Clock Start", "MIDI Clock Continue", "MIDI Clock Stop", "Undefined",
    "Active Sensing", "System Reset",
};

// Names a universal message whose second byte is 0x7E by the byte after the device ID. An unlisted
// value gives an empty text, not null, so the result can go straight into a TString.
const char* NonRealTimeUniversalName(uint8_t subId) {
  switch (subId) {
    case 0x01: return "Sample Dump Header";
    case 0x02: return "Sample Dump Packet";
    case 0x03: return "Sample Dump Request";
    case 0x04: return "MTC Cue";
    case 0x05: return "Sample Dump Ext";
    case 0x06: return "General System Info";
    case 0x07: return "File Dump";
    case 0x08: return "MIDI Tuning";
    case 0x09: return "General MIDI";
    case 0x0A: return "Downloadable Sounds";
    case 0x7B: return "EOF";
    case 0x7C: return "Wait";
    case 0x7D: return "Cancel";
    case 0x7E: return "NAK";
    case 0x7F: return "ACK";
    default: return "";
  }
}

// Unlike the other universal names, an unlisted command still gives "MMC", since the message is
// known to be Machine Control even when the command is not.
const char* MachineControlName(uint8_t command) {
  switch (command) {
    case 0x01: return "MMC Stop";
    case 0x02: return "MMC Play";
    case 0x03: return "MMC Deferred Play";
    case 0x04: return "MMC Fast Fwd";
    case 0x05: return "MMC Rewind";
    case 0x06: return "MMC Punch In";
    case 0x07: return "MMC Punch Out";
    case 0x08: return "MMC Record Pause";
    case 0x09: return "MMC Pause";
    case 0x0A: return "MMC Eject";
    case 0x0B: return "MMC Chase";
    case 0x0C: return "MMC Cmd Error Reset";
    case 0x0D: return "MMC Reset";
    case 0x44: return "MMC Locate";
    case 0x47: return "MMC Shuttle";
    default: return "MMC";
  }
}

// Takes the whole message and not just one byte, because Machine Control needs bytes[4] to name
// the command. The caller must have made sure of five bytes; MidiSysexName does so by its length
// check.
const char* RealTimeUniversalName(const uint8_t* bytes) {
  switch (bytes[3]) {
    case 0x01: return "MIDI Time Code";
    case 0x03: return "Notation Information";
    case 0x04: return "Device Control";
    case 0x05: return "MTC Cue";
    case 0x06: return MachineControlName(bytes[4]);
    case 0x08: return "MIDI Tuning";
    default: return "";
  }
}

// The format must hold exactly one conversion for an int-sized value. Sixteen characters are
// enough for any int in decimal: the longest, -2147483648, takes 11 and the terminator.
TString NumberText(const char* format, int value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return TString(text);
}

// Outside input may set the top bit of a data byte; the 14-bit values use the low seven bits.
int FourteenBits(const TMidiMessage& message) { return (message.mData2 & 0x7F) << 7 | (message.mData1 & 0x7F); }

}  // namespace

// Accepts any int: a number outside the tables, or one whose entry is null, keeps just its number,
// so 110 gives "CC 110".
TString MidiControllerText(int controller) {
  const char* name = nullptr;
  // Declared out here because name may point into it until the final text is formatted below.
  char bracketed[40] = "";
  if (controller >= 0 && controller < 64) {
    // The remainder folds both halves of a pair onto one entry: 39 % 32 is 7, which gives "CC 39
    // [Channel Volume LSB]". Entries 20 to 31 have no initializer and are null, so controllers 20
    // to 31 and 52 to 63 stay without a name.
    if (const char* base = kPairedControllerNames[controller % 32]) {
      std::snprintf(bracketed, sizeof bracketed, "[%s %s]", base, controller < 32 ? "MSB" : "LSB");
      name = bracketed;
    }
  } else if (controller >= kFirstSingleController &&
             controller < kFirstSingleController + static_cast<int>(std::size(kSingleControllerNames))) {
    // These names carry their brackets in the table, while those of the paired controllers get
    // them from the format above. The entry may be null, which the test below handles.
    name = kSingleControllerNames[controller - kFirstSingleController];
  }
  char text[64];
  if (name != nullptr) {
    std::snprintf(text, sizeof text, "CC %d %s", controller, name);
  } else {
    std::snprintf(text, sizeof text, "CC %d", controller);
  }
  return TString(text);
}

TString MidiMessageSubtypeText(const TMidiMessage& message) {
  switch (message.Type()) {
    case kMidiNoteOff:
    case kMidiNoteOn:
    case kMidiPolyAftertouch:
      return NoteNumberToText(static_cast<int>(message.mData1), TRange<int>(0, 127), -2);
    case kMidiControlChange:
      return MidiControllerText(message.mData1);
    case kMidiChannelMode:
      // The range test guards the index into the eight names; a data byte outside 120 to 127 gives
      // an empty text.
      return message.mData1 >= 120 && message.mData1 <= 127 ? TString(kChannelModeNames[message.mData1 - 120])
                                                            : TString();
    case kMidiSystemCommon:
      // The index is in range only for F1 to F7, so this depends on Type() answering system common
      // for no other status; F0 would give -1. F2 is entry 1, "Song Position Pointer", and F7 has
      // an empty name.
      return TString(kSystemCommonNames[message.mStatus - 0xF1]);
    case kMidiSystemRealTime:
      // Likewise depends on Type() answering real-time only for F8 and above.
      return TString(kSystemRealTimeNames[message.mStatus - 0xF8]);
    default:
      return TString();
  }
}

// Chooses by type which data byte carries the value. Single bytes are printed as they stand,
// without masking or renumbering, so program 0 shows as "0".
TString MidiMessageValueText(const TMidiMessage& message) {
  switch (message.Type()) {
    case kMidiNoteOff:
    case kMidiNoteOn:
    case kMidiPolyAftertouch:
    case kMidiControlChange:
    case kMidiChannelMode:
      return NumberText("%d", message.mData2);
    case kMidiProgramChange:
    case kMidiChannelPressure:
      return NumberText("%d", message.mData1);
    case kMidiPitchBend: {
      // The wheel's centre is 8192, sent as data bytes 0 and 64, and becomes 0. Bytes 127 and 127
      // make 16383 and so 8191; two zero bytes give -8192.
      const int bend = FourteenBits(message) - 8192;
      // "%+d" would print the centre as "+0", so zero gets the plain format.
      return NumberText(bend != 0 ? "%+d" : "%d", bend);
    }
    case kMidiSystemCommon:
      if (message.mStatus == 0xF1 || message.mStatus == 0xF3) {
        return NumberText("%u", message.mData1);
      }
      // The song position comes low byte first: F2 with data bytes 16 and 2 gives 2 * 128 + 16 =
      // 272. The remaining system common statuses have no value to show.
      return message.mStatus == 0xF2 ? NumberText("%d", FourteenBits(message)) : TString();
    default:
      return TString();
  }
}

TString MidiSysexName(const TMidiSysexMessage& sysex) {
  // Only a complete message or its first fragment has the ID right after the status byte. In a
  // later fragment the same positions hold other data, which would be misread as an ID.
  if (sysex.mChunkClass != kMidiSysexComplete && sysex.mChunkClass != kMidiSysexStart) {
    return TString();
  }
  switch (sysex.Type()) {
    case kMidiSystemExclusive:
      return TString(ManufacturerName(sysex));
    case kMidiUniversalSystemExclusive:
      // The names below read up to bytes[3], and Machine Control up to bytes[4], so at least five
      // bytes are needed.
      if (sysex.mLength <= 4) {
        return TString();
      }
      // 0x7E selects the non-real-time names, and any other ID that Type() counts as universal is
      // read as real-time. F0 7E 7F 06 01 F7 gives "General System Info", while F0 7F 7F 06 02 F7
      // gives "MMC Play".
      return TString(sysex.mData[1] == 0x7E ? NonRealTimeUniversalName(sysex.mData[3])
                                            : RealTimeUniversalName(sysex.mData));
    default:
      return TString();
  }
}
