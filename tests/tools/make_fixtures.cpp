// Writes the module fixtures into a directory: one file per kind and a container with all of
// them embedded in other data, for end-to-end runs and the demo directory.
//
//   make_fixtures DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/module_fixtures.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto save = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("%s %zu\n", (dir / name).c_str(), bytes.size());
    };
    for (const auto& [kind, module] : fixtures::allKinds()) save("fixture." + kind, module);
    save("all_kinds.bin", fixtures::embed(fixtures::allKinds()).bytes);
    save("mod_s3m_669.bin", fixtures::embed({{"MOD", fixtures::modModule()},
                                             {"S3M", fixtures::s3mModule()},
                                             {"669", fixtures::module669()}})
                                .bytes);
    return 0;
}
