#include "core/block_copy.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"

namespace {

using os::Channel;
using testing_support::ScriptedHost;
using testing_support::TempDir;

// Channel 1 reads this process's memory: 32768 readable bytes, then a page that is not mapped,
// so that the first 32000-byte block reads and the second one fails.
TEST(CopyBlocks, AnIgnoredReadWritesZerosAndTheOutputKeepsItsLength) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t readable = 32768;
    auto* mem = static_cast<char*>(::mmap(nullptr, readable + page, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    ::munmap(mem + readable, page);
    std::memset(mem, 'A', readable);

    TempDir dir;
    const std::string out = dir.file("out.bin");
    os::Channels ch;
    ch.openBinary(Channel::Input, "/proc/self/mem");
    ch.seek(Channel::Input, reinterpret_cast<std::intptr_t>(mem));
    ch.openBinary(Channel::Output, out);
    ScriptedHost host;
    host.answer(core::Answer::Ignore, "Device I/O error");
    core::Steps step(host);
    core::copyBlocks(step, ch, 40000);
    ch.closeAll();
    ::munmap(mem, readable);

    const std::string bytes = testing_support::readFile(out);
    ASSERT_EQ(bytes.size(), 40000u);
    EXPECT_EQ(bytes.substr(0, 32000), std::string(32000, 'A'));
    EXPECT_EQ(bytes.substr(32000), std::string(8000, '\0')) << "not the previous block again";
    EXPECT_TRUE(host.scriptDone());
}

}  // namespace
