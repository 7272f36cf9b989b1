// Amiga modules built byte by byte (Ice Tracker and Soundtracker 2.6, ...), each with a note in
// its first pattern and a sample with data, so that a player loads and plays them. Each returns
// the whole module; its size is the length an examiner must compute.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

// `tag` is "IT10" (Ice Tracker) or "MTN\0" (Soundtracker 2.6). The song has `orders` orders over
// two tracks (a note in track 0, track 1 empty); sample 1 holds `sampleWords` 16-bit words.
std::string iceModule(std::string_view title = "ICE FIXTURE", std::string_view tag = "IT10",
                      unsigned orders = 1, unsigned sampleWords = 500);

}  // namespace fixtures
