#include "os/channels.hpp"

#include <gtest/gtest.h>

#include "os/error.hpp"
#include "support/failure.hpp"
#include "support/temp_dir.hpp"

using os::Channel;
using testing_support::failureOf;
using testing_support::TempDir;

namespace {

TEST(Channels, ReadPastEndGivesZeroBytesAndMovesOn) {
    TempDir dir;
    const std::string p = dir.write("a.bin", "abc");
    os::Channels ch;
    ch.openBinary(Channel::Input, p);
    EXPECT_EQ(ch.length(Channel::Input), 3);
    ch.seek(Channel::Input, 1);
    EXPECT_EQ(ch.read(Channel::Input, 5), std::string("bc\0\0\0", 5));
    EXPECT_EQ(ch.position(Channel::Input), 6);
    EXPECT_EQ(failureOf([&] { ch.seek(Channel::Input, -1); }), "Illegal function call");
}

TEST(Channels, OpenFailuresCarryTheProgramsMessages) {
    TempDir dir;
    os::Channels ch;
    EXPECT_EQ(failureOf([&] { ch.openInput(Channel::Input, dir.file("missing")); }),
              "File not found");
    EXPECT_EQ(failureOf([&] { ch.openOutput(Channel::Output, dir.file("no/such/x")); }),
              "Path not found");
    EXPECT_EQ(failureOf([&] { ch.openBinary(Channel::Input, dir.path().string()); }),
              "Path/File access error");
    EXPECT_EQ(failureOf([&] { ch.read(Channel::Input, 1); }), "Bad file name or number");
}

TEST(Channels, OutputNamingTheOpenInputFailsAndKeepsIt) {
    TempDir dir;
    const std::string p = dir.write("in.bin", "keep me");
    os::Channels ch;
    ch.openBinary(Channel::Input, p);
    EXPECT_EQ(failureOf([&] { ch.openOutput(Channel::Output, p); }), "File already open");
    EXPECT_EQ(failureOf([&] { ch.openOutput(Channel::Output, dir.file("./in.bin")); }),
              "File already open");
    EXPECT_EQ(testing_support::readFile(p), "keep me");
    EXPECT_EQ(failureOf([&] { ch.openBinary(Channel::Input, p); }), "File already open");
}

TEST(Channels, OutputIsEmptiedThenWrittenAtItsPosition) {
    TempDir dir;
    const std::string p = dir.write("out.bin", "old content that is long");
    os::Channels ch;
    ch.openOutput(Channel::Output, p);
    ch.close(Channel::Output);
    EXPECT_EQ(testing_support::readFile(p), "");
    ch.openBinary(Channel::Output, p);
    ch.write(Channel::Output, std::string_view("hello"));
    ch.write(Channel::Output, std::string_view("!"));
    ch.closeAll();
    EXPECT_EQ(testing_support::readFile(p), "hello!");

    ch.openBinary(Channel::Input, p);
    EXPECT_EQ(failureOf([&] { ch.write(Channel::Input, std::string_view("x")); }), "Bad file mode");
}

TEST(Channels, WriteToAFullDeviceSaysDiskFull) {
    os::Channels ch;
    ch.openOutput(Channel::Output, "/dev/full");
    ch.close(Channel::Output);
    ch.openBinary(Channel::Output, "/dev/full");
    EXPECT_EQ(failureOf([&] { ch.write(Channel::Output, std::string_view("x")); }), "Disk full");
}

}  // namespace
