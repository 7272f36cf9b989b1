// Small modules of the formats only the batch command looks for, built byte by byte, each with
// one pattern and (where the format has them) one sample of 1000 bytes. Each returns the whole
// module; its size is the length an examiner must compute.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

std::string oktModule();
std::string dbmModule(std::string_view title = "DBM FIXTURE");
std::string dsmModule(std::string_view title = "DSM FIXTURE");
std::string ptmModule(std::string_view title = "PTM FIXTURE");
// Two patterns whose packed rows use each part alone (note and sample, effect, volume) and all
// together; a 16-bit sample; pattern 0 stored after the sample data, last.
std::string ptmTwoPatternsModule(std::string_view title = "PTM TWO");
std::string gdmModule(std::string_view title = "GDM FIXTURE");
// Two patterns, two samples, then the song message, scrolly script and text graphic, with
// `last` stored after the other two.
enum class GdmText { Message, Scrolly, Graphic };
std::string gdmTextsModule(GdmText last, std::string_view title = "GDM TEXTS");
// `declaredInstruments` is the header's instrument count; only the first instrument is stored.
std::string imfModule(std::string_view title = "IMF FIXTURE", unsigned declaredInstruments = 1);
// An MMD0 whose song name comes last; without `statedLength` its module length field is 0.
std::string medModule(std::string_view title = "MED FIXTURE", bool statedLength = true);
// An MMD1 without a module length: one block with its block info and name, and a synthetic
// instrument of one waveform, stored last.
std::string medSynthModule(std::string_view title = "MED SYNTH");
// An Unreal package (version 69) whose music export `name` holds `module`.
std::string umxPackage(const std::string& module, std::string_view name = "TestSong");
// The offset of the module inside umxPackage(module, name).
std::size_t umxModuleOffset(const std::string& module, std::string_view name = "TestSong");
// A J2B holding a RIFF AMFF module (no samples) in a zlib stream of stored blocks.
std::string j2bModule(std::string_view title = "J2B FIXTURE");
// An MO3 of a 4-channel S3M with one empty pattern and a plain 8-bit sample, its music data
// packed as literals and back-references (new and reused distances). Before version 5 there is
// no packed size and no sample file name.
std::string mo3Module(std::string_view title = "MO3 FIXTURE", unsigned version = 5);
// A version 5 MO3 with two patterns, a plain 16-bit stereo sample and a delta-packed one, whose
// stored size the sample header gives.
std::string mo3PackedSamplesModule(std::string_view title = "MO3 PACKED");

// A packed index of an Unreal package: sign and 6 bits, then 7 bits a byte.
std::string unrealIndex(long value);

}  // namespace fixtures
