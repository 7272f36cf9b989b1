// Compares a text snapshot with a golden file; GLINT_UPDATE_GOLDEN=1 rewrites the file instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace testing_support {

// Looks the name up under GLINT_GOLDEN_DIR; an update run returns before any comparison, so it
// passes whatever the text holds.
inline void expectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(GLINT_GOLDEN_DIR) + "/" + name;
    if (const char* u = std::getenv("GLINT_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    const std::string want = readFile(path);
    // An empty golden file counts as missing, so an empty snapshot cannot match. The assertion
    // leaves only this function, which must return void for it.
    ASSERT_FALSE(want.empty()) << "no golden file " << path
                               << " (run with GLINT_UPDATE_GOLDEN=1 to create it)";
    EXPECT_EQ(want, text) << "screen differs from " << path;
}

}  // namespace testing_support
