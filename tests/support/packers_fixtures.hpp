// The packed ProTracker variants that games use, built byte by byte from the layouts the
// players' depackers read. Each returns the whole module; its size is the length the examiner
// must compute.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

struct P4xShape {
    std::string_view tag = "P40A";  // "P40A", "P40B" or "P41A"
    unsigned positions = 1;         // each plays its own four tracks
    unsigned samples = 1;           // sample 2 on shares sample 1's data
    // The addresses as written by a module saved at this address in memory (0: offsets).
    std::uint32_t base = 0;
};

// The Player 4.x: a note track and three empty tracks per song position, sample 1 of 1000
// bytes (looped over its second half), stored last.
std::string p4xModule(const P4xShape& shape = {});

struct ImsShape {
    std::string_view title = "IMS FIXTURE";
    unsigned patterns = 1;  // each plays two notes; the orders play them in turn
    bool loops = false;     // a second sample, looped over its second half
};

// Images Music System: sample 1 of 1000 bytes (and sample 2 of 600 with `loops`), stored after
// the patterns at the offset the header gives.
std::string imsModule(const ImsShape& shape = {});

}  // namespace fixtures
