// Small tracker modules of the nine kinds, built byte by byte, and containers that embed them
// in other data. Plain byte builders with no test framework, so tools can use them too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

// A MOD (31 samples, one pattern, one 1000-byte sample); `tag` is the signature at 1080, any of
// formats::kModTags, whose row sets the channel count and the quirks: the 4 bytes after a
// Digital Tracker tag, a finetune byte > 15 under a His Master's Noise tag.
std::string modModule(std::string_view title = "TEST SONG", std::string_view tag = "M.K.");
// An 8-channel MOD tagged "M.K." as one PC tracker saves them: two patterns, sample 1 with the
// default finetune 0 and volume 64, restart byte 0. Only its size tells it from a 4-channel one.
std::string modEightChannelsTaggedMk(std::string_view title = "EIGHT MK");
// An S3M with one instrument, one pattern and its sample, paragraph pointers from its start.
// With `padded`, zeros after the sample up to the next 16-byte boundary, as the tracker saves it.
std::string s3mModule(std::string_view title = "S3M FIXTURE", bool padded = false);
// An S3M of header, order list, pointers and channel pannings only: its one pattern is empty
// (pointer 0), it has no instruments, and the pannings end it.
std::string s3mPanningsLastModule(std::string_view title = "S3M PANNINGS");
// An S3M with channel pannings, two instruments (250 frames of 16-bit stereo, 500 of 8-bit) and
// two patterns whose packed rows use each part alone and all together; pattern 1's stored length
// leaves out its own two bytes. With `patternLast` pattern 1 ends the module, else the stereo
// sample's data does.
std::string s3mStereoModule(std::string_view title = "S3M STEREO", bool patternLast = false);
// An STM ("!Scream!" or "BMOD2STM" as tracker name) with one sample and one pattern.
std::string stmModule(std::string_view title = "STM FIXTURE", std::string_view tag = "!Scream!");
// A 669 with samples of 1000 and 2000 bytes and 3 patterns: 8155 bytes. An empty title gives a
// message of blanks, so both 669 signatures ("if" and "if  ") match its first bytes.
std::string module669(std::string_view title = "DEMO 669 SONG");
std::string mtmModule(std::string_view title = "Tracker Tune");
std::string farModule(std::string_view title = "FAR FIXTURE");
std::string ultModule(std::string_view title = "ULT FIXTURE");
// A version 1.5 ULT (64-byte sample headers, channel pannings) with a song message of two lines,
// a 16-bit sample of 500 frames and an 8-bit one, and two patterns.
std::string ultSixteenBitModule(std::string_view title = "ULT SIXTEEN");
// A DSMI AMF of `version` 8-14 (8: no channel count, no pannings; 8 and 9: 16-bit sample
// lengths); version 10 can have the 59-byte sample headers of one converter.
std::string amfModule(std::string_view title = "DSMI Tune", unsigned version = 14,
                      bool compactSampleHeaders = false);
// An old-form PSM ("PSM\xFE"): order list, pan table, one sample, one pattern.
std::string psmModule(std::string_view title = "PSM FIXTURE");
// A chunked PSM ("PSM "): SDFT, TITL, one SONG, one pattern and one sample.
std::string psmChunkModule(std::string_view title = "PSM CHUNKS");
// A FastTracker 2 XM (version 1.04): one 4-channel pattern, one instrument with a 1000-byte sample.
// `declaredInstruments` is the header's instrument count: more than 1 makes a module cut after
// its last instrument.
std::string xmModule(std::string_view title = "XM FIXTURE", unsigned declaredInstruments = 1);
// An XM with two patterns and one instrument of three samples: 4-bit ADPCM, 16-bit (its
// reserved byte saying ADPCM too), and 16-bit stereo.
std::string xmSampleKindsModule(std::string_view title = "XM KINDS");
// An IT in sample mode with two patterns, a plain 16-bit stereo sample, a compressed 16-bit
// stereo one (two blocks a channel) stored after it, and the song message: stored last with
// `messageLast`, else before the sample data.
std::string itStereoMessageModule(std::string_view title = "IT MESSAGE", bool messageLast = true);
// An Impulse Tracker IT in sample mode: one sample of 1000 bytes, one pattern. With `compressed`
// the sample is stored as two compressed blocks (the length walk reads their sizes only).
std::string itModule(std::string_view title = "IT FIXTURE", bool compressed = false);

// What OpenMPT appends to an XM (with `xm`: a song message chunk first) or an IT after the last
// sample: instrument properties for `instruments` instruments (none when 0), then song
// properties, each field's code stored byte-reversed as the tracker writes it.
std::string trackerExtensions(unsigned instruments, bool xm);

// Bytes in which no signature can begin (none of the signatures' first bytes occurs).
std::string filler(std::size_t size, std::uint32_t seed = 1);

struct Placed {
    std::string kind;
    std::int64_t start;  // offset of the module in the container
    std::int64_t size;
};

struct Container {
    std::string bytes;
    std::vector<Placed> modules;
};

// Filler, then each module with filler behind it.
Container embed(const std::vector<std::pair<std::string, std::string>>& kindAndModule,
                std::size_t gap = 777);

// One module of every kind, in the kinds' table order: MOD S3M STM 669 MTM FAR ULT AMF PSM.
std::vector<std::pair<std::string, std::string>> allKinds();

}  // namespace fixtures
