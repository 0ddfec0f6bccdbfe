/*
 * Lays out a container in memory as header, gap and scrambled payload, and writes it to a file.
 */
#include "support/ContainerWriter.h"

#include <algorithm>

std::vector<std::uint8_t> ContainerWriter::build(const cFileXHeader& header, const std::vector<std::uint8_t>& plain)
{
    // At least a whole header long, even if the payload offset is small and the payload empty, so
    // that encode() has its room.
    const std::size_t end = std::max<std::size_t>(cFileXHeader::kSize, header.m_payloadOffset + plain.size());
    std::vector<std::uint8_t> bytes(end, 0);
    std::copy(plain.begin(), plain.end(), bytes.begin() + header.m_payloadOffset);
    cFileX::scramble(bytes.data() + header.m_payloadOffset, plain.size(), header.m_phase);
    // Written last: if a test picks an offset inside the header, the header fields win over the
    // payload bytes there.
    header.encode(bytes.data());
    return bytes;
}

std::vector<std::uint8_t> ContainerWriter::build(const std::vector<std::uint8_t>& plain, std::uint32_t phase)
{
    cFileXHeader header;
    // Matches the real payload, unlike in the other overload, where the caller's value stands.
    header.m_payloadSize = static_cast<std::uint32_t>(plain.size());
    header.m_phase = phase;
    return build(header, plain);
}

bool ContainerWriter::write(const juce::File& file, const std::vector<std::uint8_t>& plain, std::uint32_t phase)
{
    return writeBytes(file, build(plain, phase));
}

std::vector<std::uint8_t> ContainerWriter::bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool ContainerWriter::writeBytes(const juce::File& file, const std::vector<std::uint8_t>& bytes)
{
    // replaceWithData deletes the file for no bytes.
    if (bytes.empty())
        return file.deleteFile() && file.create().wasOk();
    return file.replaceWithData(bytes.data(), bytes.size());
}
