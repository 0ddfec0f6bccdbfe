/*
 * Builds synthetic samples in memory as 16-bit words with loop points counted from the sample's
 * first word.
 */
#include "support/Sf2Writer.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSineAmplitude = 16000.0;
} // namespace

Sf2Writer::Sample Sf2Writer::loopedSine(const std::string& name, int periods, int periodWords, int loopPeriods)
{
    Sample sample;
    sample.m_name = name;
    const int count = periods * periodWords;
    sample.m_words.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        sample.m_words[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(kSineAmplitude * std::sin(2.0 * kPi * i / periodWords)));
    // With 20 periods of 100 words and one loop period, the loop runs from word 1900 to 2000. Both
    // ends fall on a period boundary, so the wave joins itself without a step.
    sample.m_loopStart = static_cast<std::uint32_t>(loopPeriods > 0 ? (periods - loopPeriods) * periodWords : 0);
    sample.m_loopEnd = static_cast<std::uint32_t>(count);
    return sample;
}

Sf2Writer::Sample Sf2Writer::oneShot(const std::string& name, std::vector<std::int16_t> words)
{
    Sample sample;
    sample.m_name = name;
    sample.m_words = std::move(words);
    sample.m_loopEnd = static_cast<std::uint32_t>(sample.m_words.size());
    return sample;
}
