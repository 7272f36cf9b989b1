// Modules of the PC trackers' kinds, built byte by byte from the layouts the players read, each
// with a note in its first pattern and a sample with data. Each returns the whole module; its
// size is the length an examiner must compute.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

// How a Digital Tracker module stores its patterns.
enum class DtmPatterns { ProTracker, NoteNumbers };

// A Digital Tracker DTM: D.T. header, S.Q., PATT, INST, `patterns` DAPT chunks (the note in the
// first), one DAIT. With NoteNumbers ("2.04") the sample is 16-bit, and a VERS and a TEXT chunk
// come before the patterns.
std::string dtmModule(std::string_view title = "DTM FIXTURE",
                      DtmPatterns format = DtmPatterns::NoteNumbers, unsigned patterns = 1);

// Digitrakker MDL shapes: version 1.1 with a plain 8-bit sample, 1.1 with the sample packed
// (method 1), and 0.0 (patterns of 32 tracks, 57-byte sample headers, no instrument chunk).
enum class MdlShape { Plain, Packed, Old };

// IN, PA, TR, II (not in 0.0), IS, SA; one pattern whose first track has a note.
std::string mdlModule(std::string_view title = "MDL FIXTURE", MdlShape shape = MdlShape::Plain);

// A Scream Tracker Music Interface Kit module: header, pattern, sample and channel tables, one
// sample header, one pattern with a note, the sample data. `lengths` writes the older form, each
// pattern after its 2-byte length (the header's pattern size).
std::string stxModule(std::string_view title = "STX FIXTURE", bool lengths = false);

// A Real Tracker module of format version 1.12 (or 1.10, whose headers are shorter): RTMM with
// the order list as its extra data, one RTND with a note, one RTIN with one RTSM and its data
// (16-bit when `sixteenBit`).
std::string rtmModule(std::string_view title = "RTM FIXTURE", unsigned version = 0x112,
                      bool sixteenBit = false);

// A Funktracker module: the 2449-byte header with one order and one sample of 256 bytes, one
// pattern with a note. `format` is the format tag ("F204": FunktrackerGOLD of 4 channels; "Fk**":
// an older release, 8 channels).
std::string fnkModule(std::string_view format = "F204");

// A Liquid Tracker module of format version 1.00 (or 0.00 with `old`, whose header holds 64
// channels and 256 orders): one pattern with a note, an empty instrument slot ("????") and one
// LDSS instrument with 256 bytes of sample data.
std::string liqModule(std::string_view title = "LIQ FIXTURE", bool old = false);

// Liquid Tracker's older "NO" form: a 20-byte title, one pattern of 4 channels with a note, 63
// instrument headers of which the first has 256 bytes of (unsigned) sample data.
std::string liqNoModule(std::string_view title = "LIQ NO FIXTURE");

}  // namespace fixtures
