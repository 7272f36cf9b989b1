// Modules of the PC tracker kinds of the second group, built byte by byte from the layouts the
// player libraries read: each with at least one pattern holding a note and one sample with data.
// Each returns the whole module; its size is the length an examiner must compute.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

// An ASYLUM module: 8 channels, `patterns` patterns (a note in each), `samples` samples of
// 1000 bytes and more, an order list naming each pattern once.
std::string asylumModule(unsigned patterns = 1, unsigned samples = 1);

// An Extreme's Tracker AMS (version 1.30, 4 channels): one pattern, an 8-bit sample of 1000
// bytes (16-bit, 1000 frames, with `packedAnd16Bit`) and a second sample of 800 bytes, stored
// packed with `packedAnd16Bit`.
std::string amsExtremeModule(std::string_view title = "AMS FIXTURE", bool packedAnd16Bit = false);
// A Velvet Studio AMS of version 2.`minor` (0-2): an instrument with a sample of 1000 bytes and an
// envelope of two points, a second instrument that shadows the first (its sample stores no data),
// a description, one pattern.
std::string amsVelvetModule(std::string_view title = "VELVET FIXTURE", unsigned minor = 2);

// An X-Tracker DMF of `version`: a song message, the order list, one pattern of 4 channels and
// one sample, then "ENDE" with `closed`. Version 8 on: the sample's 1000 bytes as they are;
// before: 200 bytes packed, and the sizes those versions write wrong (SEQU in 3 and 4, SMPD).
std::string dmfModule(std::string_view title = "DMF FIXTURE", unsigned version = 8,
                      bool closed = true);

// A MadTracker 2 module of 4 channels, one instrument with one sample group and one sample of
// 1000 bytes. Plain: version 2.02, one unpacked pattern. With `drumsAndAutomation`: version
// 2.03, a packed pattern, the drum data with one drum pattern, automation envelopes, a 16-bit
// stereo sample of 4000 bytes and a second sample kept on disk.
std::string mt2Module(std::string_view title = "MT2 FIXTURE", bool drumsAndAutomation = false);

// A Disorder Tracker PLM of 4 channels: one pattern of 64 rows and an 8-bit sample of 1000 bytes
// after it. With `reordered`: a second pattern, and the parts stored out of order (the sample,
// a 16-bit one of 2000 bytes, first, the first pattern last).
std::string plmModule(std::string_view title = "PLM FIXTURE", bool reordered = false);

}  // namespace fixtures
