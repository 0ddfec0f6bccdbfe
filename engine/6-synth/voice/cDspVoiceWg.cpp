#include "cDspVoiceWg.h"

#include "cDspMixerBuffer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define Q8M_VOICE_SSE2 1
#endif
#if Q8M_VOICE_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define Q8M_VOICE_AVX 1
#endif

namespace
{
constexpr double kPi = 3.14159265358979323846;

// 8-tap windowed sinc: rows for fractions j/1024, taps at points -3..+4.
constexpr int kSincRows = 1024;
constexpr int kSincTaps = 8;
constexpr int kSincFractionShift = 22;
// Catmull-Rom: rows for fractions i/256, weights of points -1..+2.
constexpr int kCubicRows = 256;
constexpr int kCubicTaps = 4;
constexpr int kCubicFractionShift = 24;

// Cutoff in absolute cents, 0..13824 (8.18 Hz .. 24.0 kHz).
constexpr int kMaxCutoffCents = 13824;
// Volume modulation in centibels, ±1440.
constexpr int kVolumeModRange = 1440;
// Pitch modulation in cents, ±12000.
constexpr int kPitchModRange = 12000;

// Far beyond any musical increment; keeps the 32.32 position far from overflowing.
constexpr double kMaxIncrement = 1048576.0;
constexpr double kFixedOne = 4294967296.0; // 2^32

constexpr std::uint64_t kFractionMask = 0xFFFFFFFFu;

struct cVoiceTables
{
    // Row after row: weights of row r from r × taps on. Aligned to the cache line, so
    // that no row spans two lines.
    alignas(64) float cubic[(kCubicRows + 1) * kCubicTaps];
    alignas(64) float sinc[(kSincRows + 1) * kSincTaps];
    float cutoffHz[kMaxCutoffCents + 1];
    float volumeGain[2 * kVolumeModRange + 1];
    double pitchRatio[2 * kPitchModRange + 1];

    cVoiceTables()
    {
        for (int i = 0; i <= kCubicRows; ++i)
        {
            const double x = static_cast<double>(i) / kCubicRows;
            float* row = cubic + i * kCubicTaps;
            row[0] = static_cast<float>(((1.0 - x / 2.0) * x - 0.5) * x);
            row[1] = static_cast<float>(x * x * (1.5 * x - 2.5) + 1.0);
            row[2] = static_cast<float>(((2.0 - 1.5 * x) * x + 0.5) * x);
            row[3] = static_cast<float>(0.5 * x * x * (x - 1.0));
        }
        for (int j = 0; j <= kSincRows; ++j)
            for (int k = 0; k < kSincTaps; ++k)
            {
                const double x = (k - 3 - static_cast<double>(j) / kSincRows) * kPi;
                const double window = 0.42 + 0.5 * std::cos(x / 4.0) + 0.08 * std::cos(x / 2.0);
                const double sincValue = std::fabs(x) <= 1e-6 ? 1.0 : std::sin(x) / x;
                sinc[j * kSincTaps + k] = static_cast<float>(window * sincValue);
            }
        for (int c = 0; c <= kMaxCutoffCents; ++c)
            cutoffHz[c] = static_cast<float>(440.0 * std::pow(2.0, (c - 6900) / 1200.0));
        for (int c = -kVolumeModRange; c <= kVolumeModRange; ++c)
            volumeGain[c + kVolumeModRange] = static_cast<float>(std::pow(10.0, c / 200.0));
        for (int c = -kPitchModRange; c <= kPitchModRange; ++c)
            pitchRatio[c + kPitchModRange] = std::pow(2.0, c / 1200.0);
    }
};

// Built by the first generator constructed, before any rendering.
const cVoiceTables& voiceTables()
{
    static const cVoiceTables tables;
    return tables;
}

// trunc(value) limited to -range..range; NaN gives 0. Limited before the conversion,
// so no out-of-range float reaches it.
int truncatedWithin(float value, int range)
{
    if (!(value > static_cast<float>(-range)))
        return value == value ? -range : 0;
    if (value >= static_cast<float>(range))
        return range;
    return static_cast<int>(value);
}

// Sum folded in halves (t[k] + t[k + N/2], then again), the order in which a vector unit
// adds its lanes, so the compiler can keep the taps in vector registers.
template <int N>
inline float laneSum(float* terms)
{
    if constexpr (N == 1)
        return terms[0];
    else
    {
        for (int k = 0; k < N / 2; ++k)
            terms[k] += terms[k + N / 2];
        return laneSum<N / 2>(terms);
    }
}

// The taps of one frame: float points, 16-bit words, or words with their extension bytes.
// The sum of 16-bit words is scaled by 256 once, which is exact: it equals the sum of the points.
// The first tap is held as an index beside the memory, so that each read adds it as part of
// its address.
struct cFloatTaps
{
    static constexpr bool kScaled = false;
    const float* points;
    std::size_t first = 0;
};
struct cWordTaps
{
    static constexpr bool kScaled = true;
    const std::int16_t* words;
    std::size_t first = 0;
};
struct cWideTaps
{
    static constexpr bool kScaled = false;
    const std::int16_t* words;
    const std::uint8_t* extension;
    std::size_t first = 0;
};

float tapPoint(const cFloatTaps& t, int k)
{
    return t.points[t.first + static_cast<std::size_t>(k)];
}
float tapPoint(const cWordTaps& t, int k)
{
    return static_cast<float>(t.words[t.first + static_cast<std::size_t>(k)]);
}
float tapPoint(const cWideTaps& t, int k)
{
    const std::size_t i = t.first + static_cast<std::size_t>(k);
    return static_cast<float>(t.words[i] * 256 + t.extension[i]);
}

#if Q8M_VOICE_SSE2
// Four taps from k on as floats.
inline __m128 tapVector(const cFloatTaps& t, int k)
{
    return _mm_loadu_ps(t.points + t.first + k);
}
inline __m128i wordsAsInts(const std::int16_t* words)
{
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words));
    return _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
}
inline __m128 tapVector(const cWordTaps& t, int k)
{
    return _mm_cvtepi32_ps(wordsAsInts(t.words + t.first + k));
}
inline __m128 tapVector(const cWideTaps& t, int k)
{
    std::int32_t bytes = 0;
    const std::uint8_t* extension = t.extension + t.first + k;
    std::copy(extension, extension + 4, reinterpret_cast<std::uint8_t*>(&bytes));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_slli_epi32(wordsAsInts(t.words + t.first + k), 8), low));
}

// Lane k holds the sum of terms k, k + 4, ...: the first fold of laneSum.
template <int N, class Taps>
inline __m128 foldedTerms(const float* weights, const Taps& taps)
{
    __m128 sum = _mm_mul_ps(_mm_loadu_ps(weights), tapVector(taps, 0));
    if constexpr (N == 8)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(weights + 4), tapVector(taps, 4)));
    return sum;
}

// Four frames' values in one register.
using cFourValues = __m128;

// The last step of a four-frame sum: (a0 + a2, b0 + b2, a1 + a3, b1 + b3) and the same of c
// and d give the four frames' sums, (a0 + a2) + (a1 + a3) and so on.
inline cFourValues halvesAdded(__m128 ab, __m128 cd)
{
    return _mm_add_ps(_mm_movelh_ps(ab, cd), _mm_movehl_ps(cd, ab));
}

inline cFourValues scaledBy256(cFourValues values)
{
    return _mm_mul_ps(values, _mm_set1_ps(256.0f));
}
inline void storeFour(cFourValues values, float* out)
{
    _mm_storeu_ps(out, values);
}

// Four frames' weighted sums at once, added in the order of laneSum.
template <int N, class Taps>
inline cFourValues dotFour(const float* table, const std::size_t* rows, const Taps* taps)
{
    __m128 a = foldedTerms<N>(table + rows[0], taps[0]);
    __m128 b = foldedTerms<N>(table + rows[1], taps[1]);
    __m128 c = foldedTerms<N>(table + rows[2], taps[2]);
    __m128 d = foldedTerms<N>(table + rows[3], taps[3]);
    // (a0 + a2, b0 + b2, a1 + a3, b1 + b3) and the same of c and d; then their halves added.
    const __m128 ab = _mm_add_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));
    const __m128 cd = _mm_add_ps(_mm_unpacklo_ps(c, d), _mm_unpackhi_ps(c, d));
    return halvesAdded(ab, cd);
}
#else
struct cFourValues
{
    float v[4];
};

inline cFourValues scaledBy256(cFourValues values)
{
    for (float& value : values.v)
        value *= 256.0f;
    return values;
}
inline void storeFour(const cFourValues& values, float* out)
{
    std::copy(values.v, values.v + 4, out);
}

template <int N, class Taps>
inline cFourValues dotFour(const float* table, const std::size_t* rows, const Taps* taps)
{
    cFourValues out;
    for (int f = 0; f < 4; ++f)
    {
        float terms[static_cast<std::size_t>(N)];
        for (int k = 0; k < N; ++k)
            terms[k] = table[rows[f] + static_cast<std::size_t>(k)] * tapPoint(taps[f], k);
        out.v[f] = laneSum<N>(terms);
    }
    return out;
}
#endif

template <int N, class Taps>
inline float dotOne(const float* weights, const Taps& taps)
{
    float terms[static_cast<std::size_t>(N)];
    for (int k = 0; k < N; ++k)
        terms[k] = weights[k] * tapPoint(taps, k);
    return laneSum<N>(terms);
}

#if Q8M_VOICE_AVX
// The frames of addRamped in eights, in 256-bit registers: the same products and sums lane by
// lane. Returns how many frames it added; largest takes their swing.
template <int LineCount>
__attribute__((target("avx"))) int addRampedEights(float* const* lines, const float* samples, const float* start,
                                                   const float* step, int frames, float& largest)
{
    __m256 starts[static_cast<std::size_t>(LineCount)];
    __m256 steps[static_cast<std::size_t>(LineCount)];
    for (int k = 0; k < LineCount; ++k)
    {
        starts[k] = _mm256_set1_ps(start[k]);
        steps[k] = _mm256_set1_ps(step[k]);
    }
    int i = 0;
    __m256 swing = _mm256_setzero_ps();
    __m256 index = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    for (; i + 8 <= frames; i += 8)
    {
        const __m256 x = _mm256_loadu_ps(samples + i);
        swing = _mm256_max_ps(x, swing);
        for (int k = 0; k < LineCount; ++k)
        {
            const __m256 gain = _mm256_add_ps(starts[k], _mm256_mul_ps(steps[k], index));
            _mm256_storeu_ps(lines[k] + i, _mm256_add_ps(_mm256_loadu_ps(lines[k] + i), _mm256_mul_ps(x, gain)));
        }
        index = _mm256_add_ps(index, _mm256_set1_ps(8.0f));
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, swing);
    largest = *std::max_element(lanes, lanes + 8);
    return i;
}
#endif

// lines[k][i] += samples[i] × (start[k] + step[k] × i) for frames 0 .. frames, each sample
// read once for all lines, in 256-bit registers when wide. Returns the samples' largest
// positive swing, 0 at least; NaN values are passed over.
template <int LineCount>
float addRamped(float* const* lines, const float* samples, const float* start, const float* step, int frames, bool wide)
{
    int i = 0;
    float largest = 0.0f;
#if Q8M_VOICE_AVX
    if (wide)
        i = addRampedEights<LineCount>(lines, samples, start, step, frames, largest);
#else
    (void)wide;
#endif
#if Q8M_VOICE_SSE2
    __m128 swing = _mm_setzero_ps();
    const auto first = static_cast<float>(i);
    __m128 index = _mm_setr_ps(first, first + 1.0f, first + 2.0f, first + 3.0f);
    for (; i + 4 <= frames; i += 4)
    {
        const __m128 x = _mm_loadu_ps(samples + i);
        swing = _mm_max_ps(x, swing);
        for (int k = 0; k < LineCount; ++k)
        {
            const __m128 gain = _mm_add_ps(_mm_set1_ps(start[k]), _mm_mul_ps(_mm_set1_ps(step[k]), index));
            _mm_storeu_ps(lines[k] + i, _mm_add_ps(_mm_loadu_ps(lines[k] + i), _mm_mul_ps(x, gain)));
        }
        index = _mm_add_ps(index, _mm_set1_ps(4.0f));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, swing);
    largest = std::max(largest, std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])));
#endif
    for (; i < frames; ++i)
    {
        largest = std::max(largest, samples[i]);
        for (int k = 0; k < LineCount; ++k)
            lines[k][i] += samples[i] * (start[k] + step[k] * static_cast<float>(i));
    }
    return largest;
}

// The row of a position's fraction: its top bits, already scaled to the row's first weight.
template <int Rows, int Taps, int FractionShift>
constexpr std::uint64_t rowStart(std::uint64_t position)
{
    static_assert(static_cast<std::uint64_t>(Rows) << FractionShift == std::uint64_t { 1 } << 32);
    constexpr int kTapBits = Taps == 8 ? 3 : Taps == 4 ? 2 : -1;
    static_assert(kTapBits >= 0, "rows of 4 or 8 weights");
    return (position >> (FractionShift - kTapBits)) & static_cast<std::uint64_t>((Rows - 1) * Taps);
}

// The first tap of a position counted from that tap: its whole points.
std::size_t firstTap(std::uint64_t position)
{
    return static_cast<std::size_t>(position >> 32);
}

struct cSincReader
{
    static constexpr int kTaps = kSincTaps;
    static constexpr int kBefore = 3;
    static const float* table(const cVoiceTables& t) { return t.sinc; }
    static std::size_t row(std::uint64_t position)
    {
        return static_cast<std::size_t>(rowStart<kSincRows, kSincTaps, kSincFractionShift>(position));
    }
    static const float* weights(const cVoiceTables& t, std::uint64_t position) { return table(t) + row(position); }
};

struct cCubicReader
{
    static constexpr int kTaps = kCubicTaps;
    static constexpr int kBefore = 1;
    static const float* table(const cVoiceTables& t) { return t.cubic; }
    static std::size_t row(std::uint64_t position)
    {
        return static_cast<std::size_t>(rowStart<kCubicRows, kCubicTaps, kCubicFractionShift>(position));
    }
    static const float* weights(const cVoiceTables& t, std::uint64_t position) { return table(t) + row(position); }
};

// How many of count frames from position on, increment apart, lie before limit.
int framesBefore(std::uint64_t position, std::uint64_t increment, std::uint64_t limit, int count)
{
    if (position >= limit)
        return 0;
    if (increment == 0)
        return count;
    return static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), (limit - 1 - position) / increment + 1));
}

#if Q8M_VOICE_AVX
// The eight products of the frame at position, its taps from points[firstTap(position)];
// position moves on to the next frame.
__attribute__((target("avx"))) inline __m256 eightProducts(const float* table, const float* points,
                                                           std::uint64_t& position, std::uint64_t increment)
{
    const __m256 products = _mm256_mul_ps(_mm256_loadu_ps(table + cSincReader::row(position)),
                                          _mm256_loadu_ps(points + firstTap(position)));
    position += increment;
    return products;
}

// The first steps of dotFour for frames a and b in the low half, c and d in the high one:
// each frame's terms k + terms k + 4 (foldedTerms), then (a0 + a2, b0 + b2, a1 + a3, b1 + b3)
// and the same of c and d.
__attribute__((target("avx"))) inline __m256 pairSums(__m256 a, __m256 b, __m256 c, __m256 d)
{
    const __m256 foldedAC =
        _mm256_add_ps(_mm256_insertf128_ps(a, _mm256_castps256_ps128(c), 1), _mm256_permute2f128_ps(a, c, 0x31));
    const __m256 foldedBD =
        _mm256_add_ps(_mm256_insertf128_ps(b, _mm256_castps256_ps128(d), 1), _mm256_permute2f128_ps(b, d, 0x31));
    return _mm256_add_ps(_mm256_unpacklo_ps(foldedAC, foldedBD), _mm256_unpackhi_ps(foldedAC, foldedBD));
}

// groups × 4 frames of the 8-tap reader in 256-bit registers, eight frames a step: a frame's
// eight products in one register, then the sums of dotFour in its very order, so the same
// values. Returns the position after them.
__attribute__((target("avx"))) std::uint64_t readEightTapGroupsWide(float* out, int groups, std::uint64_t position,
                                                                    std::uint64_t increment, const float* table,
                                                                    const float* points)
{
    int g = 0;
    for (; g + 2 <= groups; g += 2, out += 8)
    {
        __m256 p[8];
        for (__m256& products : p)
            products = eightProducts(table, points, position, increment);
        // Frames 0, 1 | 4, 5 and 2, 3 | 6, 7, so that halvesAdded's step gives all eight in order.
        const __m256 x = pairSums(p[0], p[1], p[4], p[5]);
        const __m256 y = pairSums(p[2], p[3], p[6], p[7]);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_shuffle_ps(x, y, 0x44), _mm256_shuffle_ps(x, y, 0xEE)));
    }
    if (g < groups)
    {
        __m256 p[4];
        for (__m256& products : p)
            products = eightProducts(table, points, position, increment);
        const __m256 pairs = pairSums(p[0], p[1], p[2], p[3]);
        storeFour(halvesAdded(_mm256_castps256_ps128(pairs), _mm256_extractf128_ps(pairs, 1)), out);
    }
    return position;
}
#endif
} // namespace

void cDspVoiceSample::setData(const std::int16_t* data, const std::uint8_t* extension, std::uint32_t dataPoints,
                              std::uint32_t start)
{
    if (data == nullptr || start >= dataPoints)
    {
        m_words = nullptr;
        m_extension = nullptr;
        m_start = start;
        m_length = 0;
        return;
    }
    m_words = data + start;
    m_extension = extension != nullptr ? extension + start : nullptr;
    m_start = start;
    m_length = dataPoints - start;
}

cDspVoiceWg::cDspVoiceWg()
{
    voiceTables();
    const float controlRate = getEngineSampleRate() / static_cast<float>(kDspBlockSize);
    m_ampEnv.setSampleRate(controlRate);
    m_modEnv.setSampleRate(controlRate);
    m_portEnv.setSampleRate(controlRate);
    m_modLfo.setSampleRate(controlRate);
    m_vibLfo.setSampleRate(controlRate);

    constexpr float kLevelFollowerSeconds = 0.1f;
    constexpr float kGainRampSeconds = 0.05f;
    m_levelFollower.setSampleRate(controlRate);
    m_levelFollower.setTime(kLevelFollowerSeconds);
    m_levelFollower.setTarget(1.0f);
    m_gainRamp.setSampleRate(controlRate);
    m_gainRamp.setTime(kGainRampSeconds);
    m_gainRamp.setTarget(1.0f);
}

void cDspVoiceWg::setStartDelay(float seconds)
{
    const std::uint32_t samples = dspSecondsToSteps(seconds, getEngineSampleRate());
    m_startDelay = static_cast<std::int32_t>(std::min<std::uint32_t>(samples, 0x7FFFFFFFu));
}

void cDspVoiceWg::start()
{
    m_gainRamp.setTarget(m_gain);

    m_ampEnv.start();
    m_modEnv.start();
    m_portEnv.start();
    m_modLfo.reset();
    m_vibLfo.reset();
    m_levelFollower.reset();
    m_gainRamp.reset();

    clampPointsToSample();
    m_level = 1.0f;
    m_phase.position = static_cast<std::uint64_t>(m_h0) << 32;
    m_firstWrapDone = false;
    m_ended = false;
    std::fill(std::begin(m_linePrevious), std::end(m_linePrevious), 0.0f);
    m_aliveGain = 1.0f;

    if (m_canLoop)
    {
        setBoundaryToLoop();
        m_levelTracking = !m_sample.getLoopUntilRelease();
    }
    else
    {
        setBoundaryToEnd();
        m_levelTracking = true;
    }

    fillLoopWindow();
    m_startDelayCounter = m_startDelay;
    std::fill(std::begin(m_history), std::end(m_history), m_h0);
    m_lastCutoff = -1000.0f;
    m_firstBlock = true;
}

void cDspVoiceWg::release()
{
    if (m_looping && m_sample.getLoopUntilRelease())
    {
        // On from where it is to the sample end; the level follows the signal from now on.
        setBoundaryToEnd();
        m_levelFollower.reset();
        m_levelTracking = true;
    }
    m_ampEnv.jumpToStage(cDspVoiceEnvADSR::kPreRelease);
    m_modEnv.jumpToStage(cDspVoiceModEnvADSR::kRelease);
}

void cDspVoiceWg::clampPointsToSample()
{
    // Every point is kept inside the sample's memory, whatever the zone's offsets made of them.
    const std::int64_t length = m_sample.getWords() != nullptr ? m_sample.getLength() : 0;
    m_playEnd = std::clamp<std::int64_t>(m_sample.getEnd(), 0, length);
    m_h0 = std::clamp<std::int64_t>(m_sample.getStartOffset(), 0, std::max<std::int64_t>(m_playEnd - 1, 0));
    const std::int64_t loopEnd = std::clamp<std::int64_t>(m_sample.getLoopEnd(), 0, m_playEnd);
    m_playLoopStart = std::clamp<std::int64_t>(m_sample.getLoopStart(), 0, loopEnd);
    m_playLoopLength = loopEnd - m_playLoopStart;
    m_canLoop = m_sample.getLoop() && m_playLoopLength > 0;
}

std::int64_t cDspVoiceWg::loopPoint(std::int64_t offset) const
{
    const std::int64_t inLoop = offset % m_playLoopLength;
    return m_playLoopStart + (inLoop < 0 ? inLoop + m_playLoopLength : inLoop);
}

void cDspVoiceWg::setBoundaryToLoop()
{
    m_looping = true;
    m_lastPoint = m_playLoopStart + m_playLoopLength - 1;
    // Points after the loop end continue at the loop start (as often as a short loop needs).
    for (int j = 0; j < kTailPoints; ++j)
        m_tail[j] = loopPoint(m_playLoopLength + j);
}

void cDspVoiceWg::setBoundaryToEnd()
{
    m_looping = false;
    m_lastPoint = m_playEnd - 1;
    // Points after the last one read the last one.
    std::fill(std::begin(m_tail), std::end(m_tail), m_lastPoint);
}

std::int64_t cDspVoiceWg::wrap(std::int64_t point)
{
    // A modulo, not one subtraction: a short loop at a high increment wraps many times a frame.
    noteFirstWrap();
    return loopPoint(point - m_playLoopStart);
}

void cDspVoiceWg::noteFirstWrap()
{
    if (m_firstWrapDone)
        return;
    // From now on the points before the loop start continue from the loop end.
    m_firstWrapDone = true;
    m_h0 = m_playLoopStart;
    for (int k = 0; k < kHistoryPoints; ++k)
        m_history[k] = loopPoint(-(k + 1));
}

std::int64_t cDspVoiceWg::mapPoint(std::int64_t point) const
{
    if (point < m_h0)
        return m_history[m_h0 - point - 1];
    if (point > m_lastPoint)
        return m_tail[point - m_lastPoint - 1];
    return point;
}

float cDspVoiceWg::readPoint(std::int64_t point) const
{
    const std::int32_t word = m_sample.getWords()[point];
    const std::uint8_t* extension = m_sample.getExtension();
    return static_cast<float>(extension != nullptr ? word * 256 + extension[point] : word * 256);
}

void cDspVoiceWg::fillLoopWindow()
{
    m_windowCount = 0;
    m_windowPeriods = 0;
    if (!m_canLoop)
        return;
    // A short loop as many times as fit, from 3 points before its start (the most any reader
    // reaches back) to 4 after; of a long one the seam, 8 points either side of its end.
    constexpr int kReach = 3;
    constexpr int kSpare = 2 * kReach + 1;
    const std::int64_t periods = (kLoopWindowPoints - kSpare) / m_playLoopLength;
    m_windowPeriods = static_cast<int>(periods);
    m_windowBase = periods > 0 ? m_playLoopStart - kReach : m_playLoopStart + m_playLoopLength - kSeamPoints / 2;
    m_windowCount = periods > 0 ? static_cast<int>(periods * m_playLoopLength) + kSpare : kSeamPoints;
    const std::int64_t loopEnd = m_playLoopStart + m_playLoopLength;
    std::int64_t point = loopPoint(m_windowBase - m_playLoopStart);
    for (int j = 0; j < m_windowCount; ++j)
    {
        m_loopWindow[j] = readPoint(point);
        if (++point == loopEnd)
            point = m_playLoopStart;
    }
}

template <class Reader>
int cDspVoiceWg::windowIndex(std::int64_t first) const
{
    // Before the first wrap the points below the loop start (or the start offset) are not
    // the loop's continuation.
    if (!m_looping || (!m_firstWrapDone && (first < m_playLoopStart || first < m_h0)))
        return -1;
    std::int64_t index = first - m_windowBase;
    if (index < 0)
        index += m_playLoopLength; // just after the wrap: the seam seen from the loop start
    return index >= 0 && index + Reader::kTaps <= m_windowCount ? static_cast<int>(index) : -1;
}

template <class Reader>
float cDspVoiceWg::interpolateMapped(std::int64_t first, const float* weights) const
{
    // Near the start offset or the end: neighbours come from the history or the tail.
    float points[Reader::kTaps];
    for (int k = 0; k < Reader::kTaps; ++k)
        points[k] = readPoint(mapPoint(first + k));
    return dotOne<Reader::kTaps>(weights, cFloatTaps { points });
}

template <class Reader>
float cDspVoiceWg::interpolateDirect(std::int64_t first, const float* weights) const
{
    const std::int16_t* words = m_sample.getWords() + first;
    if (const std::uint8_t* extension = m_sample.getExtension())
        return dotOne<Reader::kTaps>(weights, cWideTaps { words, extension + first });
    return dotOne<Reader::kTaps>(weights, cWordTaps { words }) * 256.0f;
}

template <class Reader>
bool cDspVoiceWg::readOneFrame(float& out)
{
    auto point = static_cast<std::int64_t>(m_phase.position >> 32);
    if (point > m_lastPoint)
    {
        if (!m_looping)
        {
            m_ended = true;
            return false;
        }
        point = wrap(point);
        m_phase.position = (static_cast<std::uint64_t>(point) << 32) | (m_phase.position & kFractionMask);
    }
    const float* weights = Reader::weights(voiceTables(), m_phase.position);
    const std::int64_t first = point - Reader::kBefore;
    if (first >= m_h0 && first + Reader::kTaps - 1 <= m_lastPoint)
        out = interpolateDirect<Reader>(first, weights);
    else if (const int index = windowIndex<Reader>(first); index >= 0)
        out = dotOne<Reader::kTaps>(weights, cFloatTaps { m_loopWindow + index });
    else
        out = interpolateMapped<Reader>(first, weights);
    m_phase.position += m_phase.increment;
    return true;
}

template <class Reader>
int cDspVoiceWg::directFrames(int most) const
{
    // Frames from here whose taps all lie between the start offset (or the loop start after
    // a wrap) and the last point; the position only moves forward.
    const std::uint64_t position = m_phase.position;
    const std::int64_t lowest = m_h0 + Reader::kBefore;
    const std::int64_t highest = m_lastPoint - (Reader::kTaps - 1 - Reader::kBefore);
    if (static_cast<std::int64_t>(position >> 32) < lowest || static_cast<std::int64_t>(position >> 32) > highest)
        return 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(highest + 1) << 32;
    const std::uint64_t increment = m_phase.increment;
    if (increment == 0)
        return most;
    return static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(most), (limit - position + increment - 1) / increment));
}

template <class Reader>
int cDspVoiceWg::readDirect(float* out, int count)
{
    constexpr std::uint64_t kNever = ~std::uint64_t { 0 };
    auto stay = [](std::uint64_t&) {};
    if (count <= 0)
        return 0;

    // The points these frames read, made floats once as readPoint makes them, so that no
    // frame converts its taps again; only a voice played far above its pitch reads too many.
    const std::uint64_t lastPosition = m_phase.position + static_cast<std::uint64_t>(count - 1) * m_phase.increment;
    const std::int64_t firstPoint = static_cast<std::int64_t>(m_phase.position >> 32) - Reader::kBefore;
    const std::int64_t points =
        static_cast<std::int64_t>(lastPosition >> 32) + (Reader::kTaps - Reader::kBefore) - firstPoint;
    if (points <= kDirectPoints)
    {
        float converted[kDirectPoints];
        const std::int16_t* words = m_sample.getWords() + firstPoint;
        if (const std::uint8_t* extension = m_sample.getExtension())
        {
            extension += firstPoint;
            for (std::int64_t j = 0; j < points; ++j)
                converted[j] = static_cast<float>(words[j] * 256 + extension[j]);
        }
        else
        {
            for (std::int64_t j = 0; j < points; ++j)
                converted[j] = static_cast<float>(words[j] * 256);
        }
        // Counted from the first frame's first tap, a position's whole points index the floats.
        readFrames<Reader>(
            out, count, static_cast<std::uint64_t>(firstPoint + Reader::kBefore) << 32,
            [&](std::uint64_t position) {
                return cFloatTaps { converted, firstTap(position) };
            },
            kNever, stay);
        return count;
    }

    // Counted from kBefore points in, a position's whole points are its first tap.
    const std::int16_t* words = m_sample.getWords();
    const std::uint8_t* extension = m_sample.getExtension();
    constexpr std::uint64_t kOrigin = std::uint64_t { Reader::kBefore } << 32;
    if (extension != nullptr)
    {
        readFrames<Reader>(
            out, count, kOrigin,
            [=](std::uint64_t position) {
                return cWideTaps { words, extension, firstTap(position) };
            },
            kNever, stay);
    }
    else
    {
        readFrames<Reader>(
            out, count, kOrigin,
            [=](std::uint64_t position) {
                return cWordTaps { words, firstTap(position) };
            },
            kNever, stay);
    }
    return count;
}

template <class Reader, class TapsAt>
std::uint64_t cDspVoiceWg::readGroups(float* out, int groups, std::uint64_t position, TapsAt tapsAt) const
{
    using Taps = decltype(tapsAt(position));
    const std::uint64_t increment = m_phase.increment;
    const float* table = Reader::table(voiceTables());
#if Q8M_VOICE_AVX
    if constexpr (Reader::kTaps == 8 && std::is_same_v<Taps, cFloatTaps>)
    {
        if (m_wideRegisters)
            return readEightTapGroupsWide(out, groups, position, increment, table, tapsAt(0).points);
    }
#endif
    for (int g = 0; g < groups; ++g, out += 4)
    {
        std::size_t rows[4];
        Taps taps[4];
        for (int f = 0; f < 4; ++f, position += increment)
        {
            taps[f] = tapsAt(position);
            rows[f] = Reader::row(position);
        }
        const cFourValues values = dotFour<Reader::kTaps>(table, rows, taps);
        if constexpr (Taps::kScaled)
            storeFour(scaledBy256(values), out);
        else
            storeFour(values, out);
    }
    return position;
}

template <class Reader, class TapsAt, class MoveBack>
void cDspVoiceWg::readFrames(float* out, int count, std::uint64_t origin, TapsAt tapsAt, std::uint64_t moveFrom,
                             MoveBack moveBack)
{
    // Four frames interpolated at once while all four lie before moveFrom; one at a time
    // where a move falls among them (taken back first) and at the end.
    using Taps = decltype(tapsAt(m_phase.position));
    const cVoiceTables& tables = voiceTables();
    std::uint64_t position = m_phase.position - origin;
    const std::uint64_t increment = m_phase.increment;
    int i = 0;
    while (i < count)
    {
        const int groups = count - i >= 4 ? framesBefore(position, increment, moveFrom, count - i) / 4 : 0;
        position = readGroups<Reader>(out + i, groups, position, tapsAt);
        i += 4 * groups;
        if (i == count)
            break;
        if (position >= moveFrom)
            moveBack(position);
        const float value = dotOne<Reader::kTaps>(Reader::weights(tables, position), tapsAt(position));
        out[i++] = Taps::kScaled ? value * 256.0f : value;
        position += increment;
    }
    m_phase.position = position + origin;
}

template <class Reader>
bool cDspVoiceWg::canReadLoopWindow() const
{
    if (!m_looping || m_windowPeriods == 0)
        return false;
    const auto first = static_cast<std::int64_t>(m_phase.position >> 32) - Reader::kBefore;
    return m_firstWrapDone || (first >= m_playLoopStart && first >= m_h0);
}

template <class Reader>
int cDspVoiceWg::readLoopWindow(float* out, int count)
{
    // The window repeats the loop m_windowPeriods times, so the reader runs through it and
    // steps back by whole loops only at its end. Back in the sample's points at the end.
    const std::int64_t loopStart = m_playLoopStart;
    const std::int64_t loopLength = m_playLoopLength;
    const std::int64_t windowEnd = loopStart + loopLength * m_windowPeriods;
    const float* window = m_loopWindow;
    const std::int64_t windowOffset = m_windowBase + Reader::kBefore;
    bool wrapped = false;
    // Counted from windowOffset, a position's whole points are its first tap's index in the window.
    readFrames<Reader>(
        out, count, static_cast<std::uint64_t>(windowOffset) << 32,
        [=](std::uint64_t position) {
            return cFloatTaps { window, firstTap(position) };
        },
        static_cast<std::uint64_t>(windowEnd - windowOffset) << 32,
        [&](std::uint64_t& position) {
            const std::int64_t point = static_cast<std::int64_t>(position >> 32) + windowOffset;
            const std::int64_t back = loopStart + (point - loopStart) % loopLength - windowOffset;
            position = (static_cast<std::uint64_t>(back) << 32) | (position & kFractionMask);
            wrapped = true;
        });
    const std::uint64_t position = m_phase.position;
    if (const auto point = static_cast<std::int64_t>(position >> 32); point > m_lastPoint)
        m_phase.position = (static_cast<std::uint64_t>(wrap(point)) << 32) | (position & kFractionMask);
    else if (wrapped)
        noteFirstWrap();
    return count;
}

template <class Reader>
int cDspVoiceWg::readPoints(float* out)
{
    // Runs of frames that need no mapping take the fast loops; single frames at a boundary
    // the general one.
    int frames = 0;
    while (frames < kDspBlockSize)
    {
        if (canReadLoopWindow<Reader>())
        {
            frames += readLoopWindow<Reader>(out + frames, kDspBlockSize - frames);
            break;
        }
        frames += readDirect<Reader>(out + frames, directFrames<Reader>(kDspBlockSize - frames));
        if (frames < kDspBlockSize && !readOneFrame<Reader>(out[frames++]))
        {
            --frames;
            break;
        }
    }
    return frames;
}

void cDspVoiceWg::renderTwoLines(float* left, float* right, Registers registers)
{
    alignas(16) float samples[kDspBlockSize];
    const int frames = readTwoLines(samples, registers);
    if (frames == kNoBlock)
        return;
    cDspVoiceBiquad* const filter[] = { &m_filter };
    float* const block[] = { samples };
    cDspVoiceBiquadLanes::process(filter, block, 1, registers);
    addTwoLines(left, right, samples, frames);
}

int cDspVoiceWg::readTwoLines(float* samples, Registers registers)
{
    m_wideRegisters = cDspVoiceBiquadLanes::isWide(registers);
    return readBlock<cSincReader>(samples);
}

void cDspVoiceWg::addTwoLines(float* left, float* right, const float* samples, int frames)
{
    float* const lines[] = { left, right };
    addBlock<2>(lines, samples, frames);
}

void cDspVoiceWg::renderThreeLines(float* left, float* right, float* third, Registers registers)
{
    m_wideRegisters = cDspVoiceBiquadLanes::isWide(registers);
    alignas(16) float samples[kDspBlockSize];
    const int frames = readBlock<cCubicReader>(samples);
    if (frames == kNoBlock)
        return;
    filterFourAtATime(samples, frames);
    float* const lines[] = { left, right, third };
    addBlock<3>(lines, samples, frames);
}

template <class Reader>
int cDspVoiceWg::readBlock(float* samples)
{
    if (m_startDelayCounter > 0)
    {
        m_startDelayCounter -= kDspBlockSize;
        return kNoBlock;
    }

    const float ampEnv = m_ampEnv.step();
    const float modEnv = m_modEnv.step();
    const float portEnv = m_portEnv.step();
    float modLfo = 0.0f;
    float vibLfo = 0.0f;
    m_modLfo.process(modLfo);
    m_vibLfo.process(vibLfo);

    m_gainRamp.setTarget(m_gain);
    const float gain = m_gainRamp.step();
    m_envelopeGain = ampEnv * volumeModulationGain(modLfo);
    m_blockGain = m_aliveGain * m_envelopeGain * gain;

    updateFilter(modEnv, modLfo);
    updateIncrement(modEnv, portEnv, modLfo, vibLfo);

    const int frames = readPoints<Reader>(samples);
    std::fill(samples + frames, samples + kDspBlockSize, 0.0f);
    return frames;
}

void cDspVoiceWg::filterFourAtATime(float* samples, int frames)
{
    // One by one while the coefficients glide, four at a time once they hold still.
    cDspVoiceBiquad::cRun filter(m_filter);
    int i = 0;
    for (; i + 4 <= frames && filter.isGliding(); i += 4)
    {
        const float in[4] = { samples[i], samples[i + 1], samples[i + 2], samples[i + 3] };
        filter.processFour(in, samples + i);
    }
    if (i + 4 <= frames)
    {
        m_steadyFilter.prepare(filter.getCoefficients());
        cDspVoiceBiquadFour::cRun steady(m_steadyFilter, filter);
        for (; i + 4 <= frames; i += 4)
        {
            const float in[4] = { samples[i], samples[i + 1], samples[i + 2], samples[i + 3] };
            steady.process(in, samples + i);
        }
        steady.commit();
    }
    for (; i < frames; ++i)
        samples[i] = filter.process(samples[i]);
    filter.commit();
}

template <int LineCount>
void cDspVoiceWg::addBlock(float* const* lines, const float* samples, int frames)
{
    // A linear ramp from the last block's end gain to this block's: start + i × step at frame i.
    float start[kLines];
    float step[kLines];
    for (int k = 0; k < LineCount; ++k)
    {
        start[k] = m_linePrevious[k];
        step[k] = (m_blockGain * m_lineTarget[k] - start[k]) / static_cast<float>(kDspBlockSize);
        m_linePrevious[k] = start[k] + step[k] * static_cast<float>(frames);
    }
    const float peak = addRamped<LineCount>(lines, samples, start, step, frames, m_wideRegisters);
    updateLevel(peak, m_envelopeGain);
}

float cDspVoiceWg::volumeModulationGain(float modLfo) const
{
    // Without a depth the gain is the table's 0 dB entry, 1 exactly: no need to read it.
    if (m_modLfoToVolume == 0.0f)
        return 1.0f;
    const int centibels = truncatedWithin(modLfo * m_modLfoToVolume, kVolumeModRange);
    return voiceTables().volumeGain[centibels + kVolumeModRange];
}

void cDspVoiceWg::updateFilter(float modEnv, float modLfo)
{
    const float cutoff = modEnv * m_modEnvToCutoff + m_cutoff + modLfo * m_modLfoToCutoff;
    if (cutoff != m_lastCutoff)
    {
        m_lastCutoff = cutoff;
        // Cents below 0 or above the table read its ends: truncatedWithin limits to ±range.
        const int cents = std::max(0, truncatedWithin(cutoff, kMaxCutoffCents));
        m_filter.setCoefficients(m_filterType, voiceTables().cutoffHz[cents], m_q, m_filterGainDb);
    }
    if (m_firstBlock)
    {
        // A new note starts on its own coefficients, without a glide from the last note's.
        m_firstBlock = false;
        m_filter.jumpToTargets();
    }
}

void cDspVoiceWg::updateIncrement(float modEnv, float portEnv, float modLfo, float vibLfo)
{
    const float cents =
        vibLfo * m_vibLfoToPitch + modLfo * m_modLfoToPitch + modEnv * m_modEnvToPitch + portEnv * m_portamentoDepth;
    const int q = truncatedWithin(cents, kPitchModRange);
    // At 0 cents the table's entry is 1 exactly: no need to read it.
    double ratio = q == 0 ? m_pitchRatio : m_pitchRatio * voiceTables().pitchRatio[q + kPitchModRange];
    if (!(ratio > 0.0))
        ratio = 0.0;
    ratio = std::min(ratio, kMaxIncrement);
    // Scaling by 2^32 is exact, so one truncation yields both the integer and the fraction part.
    m_phase.increment = static_cast<std::uint64_t>(ratio * kFixedOne);
}

void cDspVoiceWg::updateLevel(float peak, float envelopeGain)
{
    const float follower = m_levelTracking ? m_levelFollower.stepTowards(peak * envelopeGain * m_noteOnGain)
                                           : m_levelFollower.stepTowards(1.0f);
    m_level = follower * m_aliveGain;
}
