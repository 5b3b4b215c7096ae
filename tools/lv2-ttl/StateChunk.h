// The state that the plug-in's LV2 wrapper takes from a host (or a preset): the processor's state
// chunk, the XML text of the state tree behind the framework's "VC2!" header, encoded as the
// framework's MemoryBlock::toBase64Encoding writes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lv2ttl
{

// The state tree "Quorvastine" with one PARAM child per (ID, value) pair, in order. IDs and values
// are written as they are; they must need no XML escaping (checked by the caller).
std::string stateXml(const std::vector<std::pair<std::string, std::string>>& parameterValues);

// The chunk a processor's copyXmlToBinary makes of the XML text: the magic number, the text's
// length, the text and a terminating zero.
std::vector<unsigned char> stateChunk(const std::string& xml);

// The framework's own text form of a block of bytes: "<size>.<6 bits per character, low bits
// first>", read back by MemoryBlock::fromBase64Encoding (not RFC 4648 base64).
std::string frameworkBase64(const std::vector<unsigned char>& bytes);

} // namespace lv2ttl
