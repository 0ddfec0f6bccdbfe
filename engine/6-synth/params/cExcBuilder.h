#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Hex text of a message for log lines: at most 255 characters, held inline so that building it
// never allocates.
using cExcText = std::array<char, 256>;

// A SysEx parameter message, F0 21 01 command payload F7, with every number a 21-bit value in
// three 7-bit bytes. A view: it does not own the bytes and lives no longer than they do.
class cExc
{
public:
    static constexpr std::uint8_t kStart = 0xF0;
    static constexpr std::uint8_t kEnd = 0xF7;
    static constexpr std::uint8_t kMaker = 0x21;
    static constexpr std::uint8_t kModel = 0x01;

    // Commands.
    static constexpr std::uint8_t kSystem = 0x10;  // system change or dump
    static constexpr std::uint8_t kChannel = 0x20; // channel change or dump
    static constexpr std::uint8_t kPatch = 0x21;   // patch dump, sent only
    static constexpr std::uint8_t kRequest = 0x30; // followed by the kind: kSystem, kChannel or kPatch

    cExc() = default;
    cExc(const std::uint8_t* bytes, std::uint32_t count) : m_bytes(bytes), m_count(count) {}
    virtual ~cExc() = default;

    cExc(const cExc&) = default;
    cExc& operator=(const cExc&) = default;

    const std::uint8_t* getBytes() const { return m_bytes; }
    std::uint32_t getCount() const { return m_count; }

    // Every byte as "%02X "; cut with "...0xF7" once the text passes 232 characters.
    cExcText toString() const;

private:
    const std::uint8_t* m_bytes = nullptr;
    std::uint32_t m_count = 0;
};

// Builds one message into a buffer it owns.
class cExcBuilder
{
public:
    cExcBuilder() = default;
    virtual ~cExcBuilder() = default;

    cExcBuilder(const cExcBuilder&) = delete;
    cExcBuilder& operator=(const cExcBuilder&) = delete;

    // Empties the buffer and writes F0 21 01 command.
    void begin(std::uint8_t command);
    void addByte(std::uint8_t byte) { m_buffer.push_back(byte); }
    // Three 7-bit bytes, most significant first.
    void addValue(std::uint32_t n);
    void end() { m_buffer.push_back(cExc::kEnd); }

    // The message over the buffer; valid while the builder lives and is not changed.
    cExc& getExc(cExc& exc) const;

private:
    std::vector<std::uint8_t> m_buffer;
};
