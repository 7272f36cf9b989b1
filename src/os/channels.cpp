/*
 * Keeps one slot per channel, holding a descriptor, a mode, an offset and the file's identity, and
 * does reads and writes at the slot's own offset. The three public openers differ only in the mode
 * they hand to open, which fills the slot after its checks pass. Calls that need an open file go
 * through openSlot, which throws on a closed channel. A failed transfer throws before the offset
 * moves, so it can be repeated from the same place.
 */
#include "os/channels.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/error.hpp"
#include "os/io.hpp"

namespace os {
namespace {

int channelIndex(Channel ch) {
    return ch == Channel::Input ? 0 : 1;
}

// What an output may be: a regular file, or the null device that swallows everything. Opening a
// FIFO would wait for a reader; other devices and sockets are no place for a copy.
bool writableKind(const struct stat& st) {
    return S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3));
}

}  // namespace

Channels::~Channels() {
    closeAll();
}

Channels::Slot& Channels::slot(Channel ch) {
    return slots_[channelIndex(ch)];
}
const Channels::Slot& Channels::slot(Channel ch) const {
    return slots_[channelIndex(ch)];
}

const Channels::Slot& Channels::openSlot(Channel ch) const {
    const Slot& s = slot(ch);
    if (s.mode == Mode::Closed) throw Error(msg::kBadFileNameOrNumber);
    return s;
}

// The slot is assigned only near the end, once nothing more can throw, so a failed open leaves the
// channel closed and ready for another try.
void Channels::open(Channel ch, const std::string& path, Mode mode) {
    Slot& s = slot(ch);
    if (s.mode != Mode::Closed) throw Error(msg::kFileAlreadyOpen);
    // A zero byte would cut the name short in c_str() and so reach a different file.
    if (path.empty() || path.find('\0') != std::string::npos) throw Error(msg::kBadFileName);

    // The other channel may hold this very file: refuse before anything is created or emptied.
    const Slot& other = slots_[1 - channelIndex(ch)];
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // Device and inode identify the file itself, so a link or another spelling of the path is
    // caught too.
    if (exists && other.mode != Mode::Closed && st.st_dev == other.dev && st.st_ino == other.ino)
        throw Error(msg::kFileAlreadyOpen);
    if (exists && S_ISDIR(st.st_mode)) throw Error(msg::kPathFileAccess);
    const bool output = ch == Channel::Output && mode != Mode::Input;
    if (output && exists && !writableKind(st)) throw Error(msg::kPathFileAccess);

    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Input:
            flags |= O_RDONLY;
            break;
        case Mode::Output:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case Mode::Binary:
            flags |= ch == Channel::Input ? O_RDONLY : (O_RDWR | O_CREAT);
            break;
        case Mode::Closed:
            break;
    }
    // An output opens without blocking, in case a FIFO took the name since the check above.
    const int fd = ::open(path.c_str(), flags | (output ? O_NONBLOCK : 0), 0666);
    if (fd < 0) throwErrno(errno, path);
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so the value is kept first.
        const int err = errno;
        ::close(fd);
        throwErrno(err, path);
    }
    // The descriptor is checked again because the name may have changed hands since stat;
    // O_NONBLOCK is then cleared so that later writes wait as usual.
    if (output &&
        (!writableKind(st) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
        ::close(fd);
        throw Error(msg::kPathFileAccess);
    }
    // The identity comes from fstat on the descriptor, and the other channel's open compares
    // against it.
    s = Slot{fd, mode, 0, st.st_dev, st.st_ino};
    if (ch == Channel::Input) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void Channels::openInput(Channel ch, const std::string& path) {
    open(ch, path, Mode::Input);
}
void Channels::openOutput(Channel ch, const std::string& path) {
    open(ch, path, Mode::Output);
}
void Channels::openBinary(Channel ch, const std::string& path) {
    open(ch, path, Mode::Binary);
}

void Channels::close(Channel ch) {
    Slot& s = slot(ch);
    if (s.fd >= 0) ::close(s.fd);
    s = Slot{};
}

void Channels::closeAll() {
    close(Channel::Input);
    close(Channel::Output);
}

bool Channels::isOpen(Channel ch) const {
    return slot(ch).mode != Mode::Closed;
}

std::int64_t Channels::length(Channel ch) const {
    const Slot& s = openSlot(ch);
    // Reads and writes give their offsets explicitly, so the descriptor's own position is free
    // for this: lseek is a good deal cheaper than fstat, and a scan asks once per chunk.
    if (const off_t end = ::lseek(s.fd, 0, SEEK_END); end >= 0) return end;
    struct stat st {};
    if (::fstat(s.fd, &st) != 0) throwErrno(errno);
    return st.st_size;
}

std::int64_t Channels::position(Channel ch) const {
    return openSlot(ch).pos;
}

void Channels::seek(Channel ch, std::int64_t offset) {
    openSlot(ch);
    if (offset < 0) throw Error(msg::kIllegalFunctionCall);
    slot(ch).pos = offset;
}

void refuseSameFile(const std::string& output, const std::string& source) {
    struct stat out {};
    struct stat src {};
    // If either name cannot be looked up there is no match to prove, and the call returns quietly.
    if (::stat(output.c_str(), &out) != 0 || ::stat(source.c_str(), &src) != 0) return;
    if (out.st_dev == src.st_dev && out.st_ino == src.st_ino) throw Error(msg::kFileAlreadyOpen);
}

void readAt(int fd, std::int64_t offset, std::span<char> into) {
    const IoResult r = readFullyAt(fd, static_cast<std::uint64_t>(offset),
                                   {reinterpret_cast<std::uint8_t*>(into.data()), into.size()});
    if (r.error != 0) throwErrno(r.error);
    // With 10 bytes asked for and 4 read, the last 6 are zeroed.
    std::memset(into.data() + r.done, 0, into.size() - r.done);
}

void Channels::read(Channel ch, std::span<char> into) {
    const Slot& s = openSlot(ch);
    if (s.mode == Mode::Output) throw Error(msg::kBadFileMode);
    readAt(s.fd, s.pos, into);
    // In a 10-byte file at offset 8, a read of 5 gives 2 bytes and 3 zeros and leaves the offset
    // at 13.
    slot(ch).pos += static_cast<std::int64_t>(into.size());
}

std::string Channels::read(Channel ch, std::size_t count) {
    std::string bytes(count, '\0');
    read(ch, std::span<char>(bytes.data(), bytes.size()));
    return bytes;
}

std::string Channels::readRest(Channel ch) {
    const std::int64_t len = length(ch);
    const std::int64_t pos = position(ch);
    // An offset past the end, say 13 of 10, gives an empty string; the negative difference would
    // otherwise convert to a huge size.
    return read(ch, static_cast<std::size_t>(len > pos ? len - pos : 0));
}

void Channels::write(Channel ch, std::span<const char> bytes) {
    const Slot& s = openSlot(ch);
    // The input channel is refused in every mode, since even binary access opens it read-only.
    if (s.mode == Mode::Input || ch == Channel::Input) throw Error(msg::kBadFileMode);
    const IoResult r =
        writeFullyAt(s.fd, static_cast<std::uint64_t>(s.pos),
                     {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    // Part of the data may already be in the file here; the unmoved offset makes a retry write
    // over it.
    if (r.error != 0) throwErrno(r.error);
    slot(ch).pos += static_cast<std::int64_t>(bytes.size());
}

bool Channels::canRead(Channel ch) const {
    const Mode mode = slot(ch).mode;
    return mode != Mode::Closed && mode != Mode::Output;
}

bool Channels::canWrite(Channel ch) const {
    const Mode mode = slot(ch).mode;
    return ch == Channel::Output && mode != Mode::Closed && mode != Mode::Input;
}

int Channels::descriptor(Channel ch) const {
    return openSlot(ch).fd;
}

}  // namespace os
