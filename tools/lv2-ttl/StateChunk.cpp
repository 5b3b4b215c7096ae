/*
 * Builds the text that a preset stores as the plug-in's state. stateXml writes the parameter pairs
 * as an XML tree, stateChunk wraps that text in a binary header, and frameworkBase64 turns the
 * bytes into text; they are used in that order.
 */
#include "StateChunk.h"

#include <cstdint>

namespace lv2ttl
{

std::string stateXml(const std::vector<std::pair<std::string, std::string>>& parameterValues)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quorvastine>";
    for (const auto& [id, value] : parameterValues)
        xml += "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    xml += "</Quorvastine>";
    return xml;
}

std::vector<unsigned char> stateChunk(const std::string& xml)
{
    std::vector<unsigned char> chunk;
    const auto appendLittleEndian = [&chunk](uint32_t value)
    {
        for (int byte = 0; byte < 4; ++byte)
            chunk.push_back((unsigned char)((value >> (8 * byte)) & 0xff));
    };
    appendLittleEndian(0x21324356); // "VC2!"
    // The stored length leaves out the terminating zero added below, so 100 bytes of XML give a
    // chunk of 4 + 4 + 100 + 1 = 109 bytes.
    appendLittleEndian((uint32_t)xml.size());
    chunk.insert(chunk.end(), xml.begin(), xml.end());
    chunk.push_back(0);
    return chunk;
}

std::string frameworkBase64(const std::vector<unsigned char>& bytes)
{
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto numBits = bytes.size() * 8;
    // The prefix counts bytes, not characters. The 109 bytes above are 872 bits, which make 146
    // characters; the last group gets zero bits beyond the end.
    std::string text = std::to_string(bytes.size()) + ".";
    for (size_t bit = 0; bit < numBits; bit += 6)
    {
        // Six bits from this position on, the lowest bit of each byte first.
        int value = 0;
        for (size_t i = 0; i < 6 && bit + i < numBits; ++i)
            if ((bytes[(bit + i) / 8] >> ((bit + i) % 8)) & 1)
                value |= 1 << i;
        text += alphabet[value];
    }
    return text;
}

} // namespace lv2ttl
