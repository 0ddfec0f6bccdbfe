#pragma once

#include "cXOwningList.h"

#include <cstdint>
#include <memory>
#include <string>

// The sample memory of one font: the whole "smpl" chunk and, when the bank has one, the
// whole "sm24" chunk (one extension byte per sample word).
class cXSampleData
{
public:
    cXSampleData() = default;
    virtual ~cXSampleData() = default;

    // Takes over the reader's arrays without copying.
    void take(std::uint32_t count, std::unique_ptr<std::int16_t[]> samples, std::unique_ptr<std::uint8_t[]> samples24);
    void free();

    std::uint32_t m_count = 0; // 16-bit sample words
    std::unique_ptr<std::int16_t[]> m_samples;
    std::unique_ptr<std::uint8_t[]> m_samples24; // null without "sm24"
};

// One sample header. End and loop points count sample words from m_start.
class cXSample
{
public:
    cXSample() = default;
    virtual ~cXSample() = default;

    std::string m_name;        // at most 20 characters
    std::uint32_t m_start = 0; // index of the first word in the font's sample data
    std::uint32_t m_end = 0;
    std::uint32_t m_loopStart = 0;
    std::uint32_t m_loopEnd = 0;
    std::uint32_t m_sampleRate = 0;    // Hz
    std::uint8_t m_rootKey = 0;        // the key of the recorded pitch
    std::int8_t m_pitchCorrection = 0; // cents
    std::uint16_t m_sampleLink = 0;
    std::uint16_t m_sampleType = 0;
    cXSampleData* m_sampleData = nullptr; // the owning font's, not owned
};

class cXSampleList : public cXOwningList<cXSample>
{
public:
    cXSampleList() : cXOwningList("Wrong Sample Index!!!") {}
};
