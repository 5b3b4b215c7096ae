#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reads a whole file from outside the program (a tuning, a preset) without ever waiting on it or
// holding more of it than its caller allows. Only regular files are read: a folder, a device such as
// /dev/zero, a named pipe or a socket is refused before a byte is read (a pipe is never opened for
// waiting), and no more than maxBytes + 1 bytes are ever read, whatever the file system claims its
// size to be.
//
// On failure the message says why, without the file's name ("no such file", "a folder, not a
// file", "larger than 1 MiB"), and data is left empty.
juce::Result readBoundedFile(const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data);
