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
// SoundFX 1.x (`samples` 15, "SONG" at 60) or 2.0 (31, "SO31" at 124): a song of `orders`
// orders that name patterns 0 to `patterns` - 1 in turn (a note in pattern 0), sample 1 of
// `sampleBytes` bytes, sample 2 of 0.
std::string sfxModule(unsigned samples = 15, unsigned orders = 1, unsigned patterns = 1,
                      unsigned sampleBytes = 1000);
// DigiBooster 1.6 of `channels` channels and `patterns` patterns (the song plays each once, a note
// in pattern 0), packed or not, with sample 1 of 1000 bytes.
std::string digiModule(std::string_view title = "DIGI FIXTURE", bool packed = true,
                       unsigned channels = 4, unsigned patterns = 1);
// Digital Symphony (version 1) of 4 channels, one order over two tracks (a note in track 0) and
// sample 1 of 1000 bytes; with `packed` the tracks and the sample are LZW streams, else stored.
// A song text of `text` is stored last when it is not empty.
std::string dsymModule(std::string_view title = "DSYM FIXTURE", bool packed = false,
                       std::string_view text = {});
// `data` as a Digital Symphony LZW stream (9 to 13 bits a code, least significant bit first,
// repeated strings as dictionary codes, then the end code or, without `endCode`, a zero code),
// padded to 4 bytes.
std::string dsymLzw(const std::string& data, bool endCode = true);
// An AMOS music bank (bank 3): one instrument with 1000 bytes of sample data, one song named
// `title` whose playlists play pattern 0 `orders` times, one pattern with a note in channel 1.
std::string abkModule(std::string_view title = "ABK FIXTURE", unsigned orders = 1);

}  // namespace fixtures
