// Modules of the PC tracker kinds of the second group, built byte by byte from the layouts the
// player libraries read: each with at least one pattern holding a note and one sample with data.
// Each returns the whole module; its size is the length an examiner must compute.
#pragma once

#include <string>

namespace fixtures {

// An ASYLUM module: 8 channels, `patterns` patterns (a note in each), `samples` samples of
// 1000 bytes and more, an order list naming each pattern once.
std::string asylumModule(unsigned patterns = 1, unsigned samples = 1);

}  // namespace fixtures
