// Every kind's fixtures in one table, so that the tests that hold for all kinds (exact inside
// junk, cut at the end, hostile headers, loaded by a real player) pick up a new kind from its
// rows alone. A kind of the registry without a row here fails those tests.
#pragma once

#include <string>
#include <vector>

#include "formats/format.hpp"

namespace fixtures {

struct KindFixture {
    std::string name;  // unique, for messages: "s3m padded"
    formats::Kind kind;
    std::string module;
    std::string title;  // as the examiner gives it
    // What openmpt123 --info reports: its type word ("mod", "s3m" ...; empty when it does not
    // load this kind) and the counts it gives (-1 where they are not compared).
    std::string playerType;
    int channels = -1;
    int patterns = -1;
    int samples = -1;
    // Whether xmp --load-only recognises it.
    bool xmpLoads = true;
};

std::vector<KindFixture> kindCatalogue();

}  // namespace fixtures
