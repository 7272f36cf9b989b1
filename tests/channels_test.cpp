/*
 * Opens real files, pipes, sockets and devices through the input and output channels and checks
 * positions, bytes and the text of each failure. A call that should fail is wrapped in failureOf,
 * which hands back the message, or "no failure" when the call went through. Tests build their own
 * temporary directory and channel set, so no open file carries over from one to the next. Where
 * file contents are read back after writing, the channel is closed first.
 */
#include "os/channels.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "os/error.hpp"
#include "support/failure.hpp"
#include "support/temp_dir.hpp"

using os::Channel;
using testing_support::failureOf;
using testing_support::TempDir;

namespace {

// Reading 5 bytes from offset 1 of a 3-byte file gives the 2 that exist and 3 zeros, and the
// position becomes 1 + 5 = 6, past the end. The expected string needs its explicit length, because
// a plain literal would stop at the first zero.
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
    // The earlier opens on this channel failed, so it must still count as closed here.
    EXPECT_EQ(failureOf([&] { ch.read(Channel::Input, 1); }), "Bad file name or number");
}

// Opening for output empties a file, so the refusal has to come before that: the contents read
// back below prove it did. The "./" spelling shows that more than the path text is compared.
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
    // The second write continues where the first stopped: "hello" fills offsets 0 to 4 and "!"
    // goes to 5.
    ch.write(Channel::Output, std::string_view("hello"));
    ch.write(Channel::Output, std::string_view("!"));
    ch.closeAll();
    EXPECT_EQ(testing_support::readFile(p), "hello!");

    ch.openBinary(Channel::Input, p);
    EXPECT_EQ(failureOf([&] { ch.write(Channel::Input, std::string_view("x")); }), "Bad file mode");
}

// An output that is no regular file is refused before the open could wait on it (a FIFO with
// no reader would block for ever; the alarm ends the test instead). The null device is taken.
TEST(Channels, OutputsOtherThanRegularFilesAndTheNullDeviceAreRefused) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.mod");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link is itself no pipe, so the check must look at what it points to.
    std::filesystem::create_symlink(fifo, dir.file("link.mod"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir.file("sock.mod");
    // The address holds the path in a fixed array. The path must be shorter than it, so that the
    // zeroed last byte still ends the string; an overlong temporary path stops the test here.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    sockPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    // Binding is what creates the socket's entry in the directory.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    ::alarm(20);
    // The last two are character devices just as the null device is, so accepting that whole kind
    // of file would fail here.
    for (const std::string& path : {fifo, dir.file("link.mod"), sockPath, std::string("/dev/full"),
                                    std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        os::Channels ch;
        EXPECT_EQ(failureOf([&] { ch.openOutput(Channel::Output, path); }),
                  "Path/File access error");
        EXPECT_EQ(failureOf([&] { ch.openBinary(Channel::Output, path); }),
                  "Path/File access error");
        EXPECT_FALSE(ch.isOpen(Channel::Output));
    }
    ::alarm(0);
    ::close(sock);

    os::Channels ch;
    ch.openOutput(Channel::Output, "/dev/null");
    ch.close(Channel::Output);
    ch.openBinary(Channel::Output, "/dev/null");
    ch.write(Channel::Output, std::string_view("x"));
}

// The hard link has a name of its own and nothing to resolve, so only the identity of the file
// gives it away. OTHER.BIN holds the same bytes and must pass, as must a path where no file exists
// yet.
TEST(Channels, RefuseSameFileComparesTheFilesThemselves) {
    TempDir dir;
    const std::string src = dir.write("SOURCE.BIN", "abc");
    const std::string other = dir.write("OTHER.BIN", "abc");
    std::filesystem::create_hard_link(src, dir.file("hard.bin"));
    std::filesystem::create_symlink(src, dir.file("soft.bin"));
    for (const std::string& same :
         {src, dir.file("./SOURCE.BIN"), dir.file("hard.bin"), dir.file("soft.bin")})
        EXPECT_EQ(failureOf([&] { os::refuseSameFile(same, src); }), "File already open") << same;
    for (const std::string& differs : {other, dir.file("new.bin")})
        EXPECT_EQ(failureOf([&] { os::refuseSameFile(differs, src); }), "no failure") << differs;
    EXPECT_EQ(testing_support::readFile(src), "abc");
}

}  // namespace
