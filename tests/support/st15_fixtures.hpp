// Soundtracker's 15-sample modules, built byte by byte: a 600-byte header, 4-channel patterns
// of 1024 bytes, then the samples' data. Each returns the whole module; its size is the length
// the examiner must compute.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

struct M15Shape {
    std::string_view title = "ST FIXTURE";
    unsigned patterns = 1;  // each plays two notes; the orders play them in turn
    bool loops = false;     // sample 2 loops over part of its data
    // The tempo byte (Ultimate Soundtracker's 0x78; later editions keep the restart there).
    unsigned tempo = 0x78;
    // A byte that is no text in sample 1's name, as some old editors left: the examiner
    // tolerates it, the pre-check of the range search does not.
    bool strayNameByte = false;
};

std::string m15Module(const M15Shape& shape = {});

// ProRunner 1: a 31-sample MOD header with "SNT." at 1080 and 0x7F at 951, `patterns`
// patterns of packed cells (each plays two notes), one sample of 1000 bytes.
std::string pru1Module(std::string_view title = "PRU1 FIXTURE", unsigned patterns = 1);

// ProRunner 2 (no title): `patterns` packed patterns, each with two notes, a repeated cell and
// empty cells, one sample of 1000 bytes at the offset the header gives.
std::string pru2Module(unsigned patterns = 1);

}  // namespace fixtures
