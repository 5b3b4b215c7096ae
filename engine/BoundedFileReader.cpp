/*
 * Reads a whole file into a memory block while capping how many bytes are ever read, and turns
 * each refusal or error into a short reason that leaves out the file's name. On POSIX builds the
 * path is checked with stat and refusalFor, then opened non-blocking and checked again with fstat,
 * then read in a loop that stops one byte past the limit; failure maps errno to text. Other builds
 * rely on juce::File checks and a FileInputStream asked for maxBytes + 1 bytes. Descriptor closes
 * the opened descriptor on every return path.
 */
#include "BoundedFileReader.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC || JUCE_ANDROID || JUCE_IOS
#define QUORVASTINE_POSIX_FILES 1
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Whole mebibytes are named as such and anything else in bytes: 2097152 gives "2 MiB", while
// 1500000 and 1000 give "1500000 bytes" and "1000 bytes".
juce::String describeLimit(std::size_t bytes)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return juce::String((juce::int64)(bytes / mebibyte)) + " MiB";
    return juce::String((juce::int64)bytes) + " bytes";
}

juce::Result tooLarge(std::size_t maxBytes)
{
    return juce::Result::fail("larger than " + describeLimit(maxBytes));
}

#if QUORVASTINE_POSIX_FILES
// Why a file of this type is not read, or empty for a regular file.
juce::String refusalFor(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a file";
    if (S_ISFIFO(mode))
        return "a named pipe, not a file";
    if (S_ISSOCK(mode))
        return "a socket, not a file";
    return "not a regular file";
}

// Missing paths and permission errors get fixed wording; any other errno value is reported with
// its strerror text.
juce::Result failure(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return juce::Result::fail("no such file");
    if (error == EACCES || error == EPERM)
        return juce::Result::fail("permission denied");
    return juce::Result::fail("cannot be read (" + juce::String(std::strerror(error)) + ")");
}

class Descriptor
{
public:
    explicit Descriptor(int f)
        : fd(f)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};
#endif
} // namespace

juce::Result readBoundedFile(const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data)
{
    // Cleared first, so every early return leaves data empty.
    data.reset();
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return juce::Result::fail("no such file");

#if QUORVASTINE_POSIX_FILES
    // The type is checked before opening, so that opening has no side effects (a pipe's writer is
    // never woken, a device never opened), and again on what was opened, in case the path changed.
    struct stat info;
    if (::stat(path.toRawUTF8(), &info) != 0)
        return failure(errno);
    if (const auto refusal = refusalFor(info.st_mode); refusal.isNotEmpty())
        return juce::Result::fail(refusal);

    int opened;
    // Retried while a signal interrupts the call. O_NONBLOCK means an open on a pipe swapped in
    // after the stat returns at once instead of waiting for a writer.
    do
        opened = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return failure(errno);
    const Descriptor descriptor(opened);
    if (::fstat(descriptor.fd, &info) != 0)
        return failure(errno);
    if (const auto refusal = refusalFor(info.st_mode); refusal.isNotEmpty())
        return juce::Result::fail(refusal);
    // A reported size over the limit fails before any read. A reported size of zero still goes
    // through the loop, which enforces the limit by counting.
    if (info.st_size > 0 && (unsigned long long)info.st_size > (unsigned long long)maxBytes)
        return tooLarge(maxBytes);

    // Whatever the size said, at most maxBytes + 1 bytes: one more shows that the file is too large.
    char buffer[65536];
    std::size_t total = 0;
    for (;;)
    {
        // Requests at most one byte past the limit: with maxBytes 10 and total 8, at most 3 bytes
        // are asked for, and reaching 11 ends the read.
        const auto wanted = std::min(sizeof(buffer), maxBytes + 1 - total);
        const auto got = ::read(descriptor.fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            // errno is saved before data.reset() so that later calls cannot overwrite it.
            const auto error = errno;
            data.reset();
            return failure(error);
        }
        if (got == 0)
            break;
        total += (std::size_t)got;
        // Holding maxBytes + 1 bytes proves the file is over the limit, whatever size fstat
        // reported.
        if (total > maxBytes)
        {
            data.reset();
            return tooLarge(maxBytes);
        }
        data.append(buffer, (std::size_t)got);
    }
    return juce::Result::ok();
#else
    if (file.isDirectory())
        return juce::Result::fail("a folder, not a file");
    if (!file.existsAsFile())
        return juce::Result::fail("no such file");
    if (file.getSize() > (juce::int64)maxBytes)
        return tooLarge(maxBytes);
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return juce::Result::fail("cannot be read (" + stream.getStatus().getErrorMessage() + ")");
    // One byte past the limit is requested, so a file that grew after getSize still shows up as
    // too large.
    const auto read = stream.readIntoMemoryBlock(data, (juce::ssize_t)(maxBytes + 1));
    if (read > maxBytes)
    {
        data.reset();
        return tooLarge(maxBytes);
    }
    return juce::Result::ok();
#endif
}
