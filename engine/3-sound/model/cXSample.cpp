/*
 * Takes over and releases a font's sample arrays, keeping the word count in step with them.
 */
#include "cXSample.h"

void cXSampleData::take(std::uint32_t count, std::unique_ptr<std::int16_t[]> samples,
                        std::unique_ptr<std::uint8_t[]> samples24)
{
    m_count = count;
    m_samples = std::move(samples);
    m_samples24 = std::move(samples24);
}

void cXSampleData::free()
{
    m_samples.reset();
    m_samples24.reset();
    m_count = 0;
}
