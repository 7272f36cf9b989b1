// Modules of the Amiga kinds added together (IFF FORM modules: Quadra Composer, ProTracker 3.6;
// the MED files before MMD; Megatracker; Symphonie; Archimedes Tracker; Fuchs Tracker),
// built byte by byte from the layouts the players read, each with a note and sample data.
#pragma once

#include <string>
#include <string_view>

namespace fixtures {

// Quadra Composer: one pattern of 64 rows and one sample; `twoPatterns` adds a second pattern of
// 32 rows stored under another number and a second sample, with the orders naming both and an
// odd-sized 8SMP padded to an even FORM.
std::string emodModule(std::string_view title = "EMOD FIXTURE", bool twoPatterns = false);
// ProTracker 3.6: VERS, INFO (with the title), CMNT when `comment`, then PTDT with an M.K.
// module; PTDT's size counts its 8-byte header like the other chunks' sizes, unless
// `headerInPtdtSize` is false.
std::string pt36Module(std::string_view title = "PT36 FIXTURE", bool comment = true,
                       bool headerInPtdtSize = true);

}  // namespace fixtures

namespace fixtures {

// The MED files before MMD, each with one pattern that has a note: MED2 (MED 1.12, whose
// samples are files of their own), MED3 (MED 2.00) and MED4 (MED 2.10 on) with one sample
// stored; `versionChunk` ends the MED4 with a MEDV chunk.
std::string med2Module();
std::string med3Module();
std::string med4Module(bool versionChunk = true);

}  // namespace fixtures

namespace fixtures {

// Megatracker: 4 channels, one pattern whose first channel plays track 1 (a note on row 0, the
// rest of its 64 rows skipped in steps), one instrument with 512 bytes of sample data.
std::string mgtModule(std::string_view title = "MGT FIXTURE");

}  // namespace fixtures

namespace fixtures {

// Symphonie: 4 channels, tracks of 64 rows, one position, one pattern with a note, one
// instrument, one sequence and 512 bytes of 8-bit sample; `pro` packs the pattern events,
// stores the sample delta-coded and adds Symphonie Pro's sample boost.
std::string symmodModule(bool pro = false);

}  // namespace fixtures

namespace fixtures {

// Archimedes Tracker: 4 channels, one pattern of 64 rows with a note, one sample of 512 bytes;
// `twoPatterns` adds a second pattern of 32 rows that the song plays after the first.
std::string musxModule(std::string_view title = "MUSX FIXTURE", bool twoPatterns = false);

}  // namespace fixtures

namespace fixtures {

// Fuchs Tracker: one pattern with a note and one sample of 512 bytes; `twoPatterns` plays two
// patterns and has a second sample that loops.
std::string fuchsModule(std::string_view title = "FUCHS TUNE", bool twoPatterns = false);

}  // namespace fixtures
