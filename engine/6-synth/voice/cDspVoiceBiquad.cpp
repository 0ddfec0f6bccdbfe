/*
 * Filters blocks of samples through biquads whose coefficients glide towards their targets, one
 * filter at a time or up to eight in the lanes of vector registers. Designing a set only stores
 * targets, a step and a countdown; the glide itself happens while samples run. The lane path loads
 * coefficients, steps and state from the filters, turns their blocks into frames, runs stretches
 * that end where a glide lands, then writes samples and state back. A block can therefore take
 * either path after the other. The matrix form for four samples at once is derived separately from
 * one fixed coefficient set.
 */
#include "cDspVoiceBiquad.h"

#include "cDspTables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if Q8M_VOICE_FILTER_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// The wide functions carry their own target attribute and are chosen at run time, so the rest of
// the file needs no AVX. The attribute and the CPU query are GCC and Clang features, hence the
// compiler test.
#define Q8M_VOICE_FILTER_AVX 1
#endif

cDspVoiceBiquad::cDspVoiceBiquad()
{
    initDspTables();
    setCoefficients(kThru, 0.0f, 0.0f, 0.0f);
    // The call above has started a glide from the initial set. Copying the targets and zeroing the
    // step and counter cancels it, so a new filter passes its first sample unchanged.
    m_current = m_target;
    m_increment = {};
    m_rampCounter = 0;
}

void cDspVoiceBiquad::setCoefficients(int type, float frequency, float q, float gainDb)
{
    // Modulation often asks again for the set designed last: the glide restarts all the same.
    const cDesign design { type, frequency, q, gainDb, m_sampleRate, true };
    // The first call finds no valid design and so always computes one. The sample rate is part of
    // the comparison, so the same cutoff at a new rate is designed again.
    if (!(design == m_design))
    {
        m_target = dspBiquadCoefficients(type, frequency, q, gainDb, m_sampleRate);
        m_design = design;
    }
    // The step starts from the current set, not from the previous targets, so a change in
    // mid-glide bends the path without a jump. A coefficient going from 0.2 to 1.0 moves by 0.8 /
    // 128 = 0.00625 a sample.
    m_increment = dspBiquadSteps(m_target, m_current, 1.0f / kRampSamples);
    m_rampCounter = kRampSamples;
}

void cDspVoiceBiquad::processBlock(float* samples, int n)
{
    cRun run(*this);
    for (int i = 0; i < n; ++i)
        samples[i] = run.process(samples[i]);
    // The run worked on copies. Without this the next block would start again from the old state,
    // coefficients and ramp position.
    run.commit();
}

void cDspVoiceBiquad::jumpToTargets()
{
    m_current = m_target;
    m_increment = {};
    m_z1 = 0.0f;
    m_z2 = 0.0f;
    m_rampCounter = 0;
}

float cDspVoiceBiquad::resonanceToQ(float resonanceDb)
{
    // In double: near 96 dB, 16/g² is below float resolution against 16 and the
    // difference 4 - sqrt(16 - 16/g²) cancels to 0 (infinite Q). The same difference
    // is written as (16/g²) / (4 + sqrt(16 - 16/g²)), which has no cancellation at all.
    const double g = std::pow(10.0, std::max(static_cast<double>(resonanceDb), 0.0) / 20.0);
    // The clamp to 0 dB keeps g at 1 or more, so d is at most 16 and the root below stays real. At
    // 0 dB, d = 16 and root = 0, giving 1/Q² = 2 and Q = 0.707; at 6.02 dB, g = 2 and d = 4,
    // giving Q of about 1.93.
    const double d = 16.0 / (g * g);
    const double root = std::sqrt(16.0 - d);
    const double inverseQSquared = (d / (4.0 + root)) * 0.5;
    return static_cast<float>(1.0 / std::sqrt(inverseQSquared));
}

void cDspVoiceBiquadFour::build(const cDspVoiceBiquad::Coefficients& k)
{
    m_from = k;
    // State z = (z1, z2): y = b0 x + z1, z' = A z + B x with A = [-a1 1; -a2 0].
    const double a1 = k.a1;
    const double a2 = k.a2;
    const double b0 = k.b0;
    // B comes from putting y = b0 x + z1 into the state updates: z1' = b1 x + z2 - a1 y becomes
    // -a1 z1 + z2 + (b1 - a1 b0) x, and z2' likewise.
    const double bx[2] = { k.b1 - a1 * b0, k.b2 - a2 * b0 };
    // Multiplies in place; the new first element waits in a local because the second still needs
    // the old v[0].
    auto timesA = [=](double(&v)[2]) {
        const double first = -a1 * v[0] + v[1];
        v[1] = -a2 * v[0];
        v[0] = first;
    };

    // Output k reads the state through the row (1 0) A^k.
    double row[2] = { 1.0, 0.0 };
    // Entry n is the output n samples after a unit input. With b0 = 1, a1 = -0.5 and the rest 0, B
    // is (0.5, 0) and the entries become 1, 0.5, 0.25, 0.125.
    double impulse[4] = { b0, 0.0, 0.0, 0.0 };
    for (int n = 0; n < 4; ++n)
    {
        m_outFromZ[0][n] = static_cast<float>(row[0]);
        m_outFromZ[1][n] = static_cast<float>(row[1]);
        if (n < 3)
            impulse[n + 1] = row[0] * bx[0] + row[1] * bx[1];
        // Multiplies the row by A from the right, moving on to the next output. The impulse entry
        // above must be taken first, as it needs the row before this step.
        const double next = -a1 * row[0] - a2 * row[1];
        row[1] = row[0];
        row[0] = next;
    }
    // An output cannot depend on a later input, so entries with n < j are zero. Each j is one
    // column, ready to be scaled by a single input.
    for (int j = 0; j < 4; ++j)
        for (int n = 0; n < 4; ++n)
            m_outFromX[j][n] = n >= j ? static_cast<float>(impulse[n - j]) : 0.0f;

    // The state after four samples: A^4 z plus A^(3 - j) B x[j].
    double fromX[4][2] = {};
    // Starts at B for the last input, which passes through no further step, and gains one factor
    // of A for each earlier input: x[0] ends with A³ B.
    double power[2] = { bx[0], bx[1] };
    for (int j = 3; j >= 0; --j)
    {
        fromX[j][0] = power[0];
        fromX[j][1] = power[1];
        timesA(power);
    }
    // Pushing the two unit vectors through four steps gives the columns of A⁴, the effect of the
    // old z1 and of the old z2.
    double column[2][2] = { { 1.0, 0.0 }, { 0.0, 1.0 } };
    for (auto& c : column)
        for (int n = 0; n < 4; ++n)
            timesA(c);
    for (int i = 0; i < 2; ++i)
        for (int n = 0; n < 2; ++n)
            m_stateFromZ[i][n] = column[i][n];
    for (int j = 0; j < 4; ++j)
        for (int n = 0; n < 2; ++n)
            m_stateFromX[n][j] = static_cast<float>(fromX[j][n]);
    // The same floats in transposed order, padded to a full register, so the vector and scalar
    // forms work with identical numbers.
    for (int j = 0; j < 4; ++j)
        for (int n = 0; n < 4; ++n)
            m_stateFromInput[j][n] = n < 2 ? m_stateFromX[n][j] : 0.0f;
}

#if Q8M_VOICE_FILTER_SSE2
namespace
{
constexpr int kLaneWidth = 4;

// Lane i of four-lane registers: register i / 4.
template <std::size_t Groups>
float& lane(__m128 (&v)[Groups], int i)
{
    // Lane 5, for example, is element 1 of register 1. The reference points into the register
    // array, so writing it changes that lane alone.
    return reinterpret_cast<float*>(&v[static_cast<std::size_t>(i / kLaneWidth)])[i % kLaneWidth];
}

// One set of coefficients of Groups × 4 filters, a register a group each.
template <std::size_t Groups>
struct cCoefficientLanes
{
    __m128 b0[Groups], b1[Groups], b2[Groups], a1[Groups], a2[Groups];

    void set(int i, const cDspBiquadCoefficients& k)
    {
        lane(b0, i) = k.b0;
        lane(b1, i) = k.b1;
        lane(b2, i) = k.b2;
        lane(a1, i) = k.a1;
        lane(a2, i) = k.a2;
    }
    // Group g from four sets, and back.
    void gather(std::size_t g, const cDspBiquadCoefficients* const* sets)
    {
        // Each load takes b0, b1, b2 and a1 of one filter, and the transpose turns these rows into
        // one register per coefficient. The fifth value, a2, does not fit and is collected
        // separately. Loads are unaligned because the sets are plain floats.
        __m128 r0 = _mm_loadu_ps(&sets[0]->b0);
        __m128 r1 = _mm_loadu_ps(&sets[1]->b0);
        __m128 r2 = _mm_loadu_ps(&sets[2]->b0);
        __m128 r3 = _mm_loadu_ps(&sets[3]->b0);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        b0[g] = r0;
        b1[g] = r1;
        b2[g] = r2;
        a1[g] = r3;
        a2[g] = _mm_setr_ps(sets[0]->a2, sets[1]->a2, sets[2]->a2, sets[3]->a2);
    }
    void scatter(std::size_t g, cDspBiquadCoefficients* const* sets) const
    {
        __m128 r0 = b0[g];
        __m128 r1 = b1[g];
        __m128 r2 = b2[g];
        __m128 r3 = a1[g];
        // Transposing again undoes the gather, giving back one row per filter.
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        alignas(16) float last[kLaneWidth];
        _mm_store_ps(last, a2[g]);
        const __m128 rows[kLaneWidth] = { r0, r1, r2, r3 };
        for (int j = 0; j < kLaneWidth; ++j)
        {
            _mm_storeu_ps(&sets[j]->b0, rows[j]);
            sets[j]->a2 = last[j];
        }
    }
};

// b0, b1, b2 and a1 are read and written as four floats in a row.
static_assert(offsetof(cDspBiquadCoefficients, a1) == 3 * sizeof(float) &&
              sizeof(cDspBiquadCoefficients) == 5 * sizeof(float));

// The coefficients, their glide steps and the state of Groups × 4 filters. Lanes without a
// filter hold zeros and give zeros.
template <std::size_t Groups>
struct cFilterLanes
{
    cCoefficientLanes<Groups> k;
    cCoefficientLanes<Groups> step;
    // z1 stays split as carry minus feedback between calls of run. Merging it at each stretch
    // would round differently from a lone filter, which merges only at the end of its block.
    __m128 carry[Groups], feedback[Groups], z2[Groups];

    // Frames from .. to of io, the coefficients first one glide step on when Glide.
    template <bool Glide>
    void run(__m128 (*io)[Groups], int from, int to)
    {
        // An empty range is normal: a filter with one ramp step left lands on the very first
        // frame.
        for (int n = from; n < to; ++n)
        {
            for (std::size_t g = 0; g < Groups; ++g)
            {
                // The step comes before the sample is filtered, so the first sample of a glide
                // already uses moved coefficients, as in the single-filter run.
                if constexpr (Glide)
                    glide(g);
                const __m128 x = io[n][g];
                // The order of the additions matches the single-filter step, since another
                // grouping would round differently. carry must then read z2 before z2 is replaced.
                const __m128 y = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(k.b0[g], x), carry[g]), feedback[g]);
                carry[g] = _mm_add_ps(_mm_mul_ps(k.b1[g], x), z2[g]);
                feedback[g] = _mm_mul_ps(k.a1[g], y);
                z2[g] = _mm_sub_ps(_mm_mul_ps(k.b2[g], x), _mm_mul_ps(k.a2[g], y));
                io[n][g] = y;
            }
        }
    }

    void glide(std::size_t g)
    {
        // Whole registers move at once; lanes that are not gliding hold a zero step and so keep
        // their values.
        k.b0[g] = _mm_add_ps(k.b0[g], step.b0[g]);
        k.b1[g] = _mm_add_ps(k.b1[g], step.b1[g]);
        k.b2[g] = _mm_add_ps(k.b2[g], step.b2[g]);
        k.a1[g] = _mm_add_ps(k.a1[g], step.a1[g]);
        k.a2[g] = _mm_add_ps(k.a2[g], step.a2[g]);
    }
};

alignas(16) const float kSilentBlock[kDspBlockSize] = {};

#if Q8M_VOICE_FILTER_AVX
// Whether the CPU has 256-bit registers, asked once at load time so that the audio thread
// never waits on a first initialisation.
const bool kHasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

// Eight filters' run in the lanes of 256-bit registers: the same operations lane by lane
// (no fused multiply-add), so the same samples as two groups of four.
#define Q8M_LOAD_EIGHT(v) _mm256_loadu_ps(reinterpret_cast<const float*>(v))
// Two neighbouring 128-bit registers are treated as one of 256 bits. Their array is only sure to
// be aligned to 16 bytes, hence the unaligned access.
#define Q8M_STORE_EIGHT(v, x) _mm256_storeu_ps(reinterpret_cast<float*>(v), x)

template <bool Glide>
__attribute__((target("avx"))) void runEight(cFilterLanes<2>& f, __m128 (*io)[2], int from, int to)
{
    __m256 b0 = Q8M_LOAD_EIGHT(f.k.b0);
    __m256 b1 = Q8M_LOAD_EIGHT(f.k.b1);
    __m256 b2 = Q8M_LOAD_EIGHT(f.k.b2);
    __m256 a1 = Q8M_LOAD_EIGHT(f.k.a1);
    __m256 a2 = Q8M_LOAD_EIGHT(f.k.a2);
    __m256 carry = Q8M_LOAD_EIGHT(f.carry);
    __m256 feedback = Q8M_LOAD_EIGHT(f.feedback);
    __m256 z2 = Q8M_LOAD_EIGHT(f.z2);
    for (int n = from; n < to; ++n)
    {
        if constexpr (Glide)
        {
            b0 = _mm256_add_ps(b0, Q8M_LOAD_EIGHT(f.step.b0));
            b1 = _mm256_add_ps(b1, Q8M_LOAD_EIGHT(f.step.b1));
            b2 = _mm256_add_ps(b2, Q8M_LOAD_EIGHT(f.step.b2));
            a1 = _mm256_add_ps(a1, Q8M_LOAD_EIGHT(f.step.a1));
            a2 = _mm256_add_ps(a2, Q8M_LOAD_EIGHT(f.step.a2));
        }
        const __m256 x = Q8M_LOAD_EIGHT(io[n]);
        const __m256 y = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(b0, x), carry), feedback);
        carry = _mm256_add_ps(_mm256_mul_ps(b1, x), z2);
        feedback = _mm256_mul_ps(a1, y);
        z2 = _mm256_sub_ps(_mm256_mul_ps(b2, x), _mm256_mul_ps(a2, y));
        Q8M_STORE_EIGHT(io[n], y);
    }
    // The lanes must be back in memory before returning, because the caller then edits single
    // lanes there and may run the next stretch from them. The steps were only read.
    Q8M_STORE_EIGHT(f.k.b0, b0);
    Q8M_STORE_EIGHT(f.k.b1, b1);
    Q8M_STORE_EIGHT(f.k.b2, b2);
    Q8M_STORE_EIGHT(f.k.a1, a1);
    Q8M_STORE_EIGHT(f.k.a2, a2);
    Q8M_STORE_EIGHT(f.carry, carry);
    Q8M_STORE_EIGHT(f.feedback, feedback);
    Q8M_STORE_EIGHT(f.z2, z2);
}

#undef Q8M_LOAD_EIGHT
#undef Q8M_STORE_EIGHT
#endif

#if Q8M_VOICE_FILTER_AVX
// r[j][f] becomes r[f][j] for eight rows of eight.
__attribute__((target("avx"))) inline void transposeEight(__m256 (&r)[8])
{
    __m256 t[8];
    for (int j = 0; j < 8; j += 2)
    {
        // Unpacking works within each 128-bit half, so columns 0 to 3 and 4 to 7 stay apart until
        // the last pass. The element r[1][6] first lands in the upper half of t[1].
        t[j] = _mm256_unpacklo_ps(r[j], r[j + 1]);
        t[j + 1] = _mm256_unpackhi_ps(r[j], r[j + 1]);
    }
    __m256 u[8];
    for (int j = 0; j < 8; j += 4)
    {
        // Joins pairs of rows into fours: u[0] holds column 0 of rows 0 to 3 in its lower half and
        // column 4 in its upper half.
        u[j] = _mm256_shuffle_ps(t[j], t[j + 2], 0x44);
        u[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], 0xEE);
        u[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0x44);
        u[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0xEE);
    }
    for (int f = 0; f < 4; ++f)
    {
        // 0x20 joins the two lower halves and 0x31 the two upper ones, which completes columns f
        // and f + 4. The element followed above arrives as r[6][1].
        r[f] = _mm256_permute2f128_ps(u[f], u[f + 4], 0x20);
        r[f + 4] = _mm256_permute2f128_ps(u[f], u[f + 4], 0x31);
    }
}

__attribute__((target("avx"))) void interleaveEight(const float* const* in, __m128 (*io)[2])
{
    // Takes eight frames at a time with no remainder loop, so the block size must be a multiple of
    // 8.
    for (int n = 0; n < kDspBlockSize; n += 8)
    {
        __m256 r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_ps(in[j] + n);
        transposeEight(r);
        for (int f = 0; f < 8; ++f)
            _mm256_storeu_ps(reinterpret_cast<float*>(io[n + f]), r[f]);
    }
}

__attribute__((target("avx"))) void deinterleaveEight(__m128 (*io)[2], float* const* out)
{
    for (int n = 0; n < kDspBlockSize; n += 8)
    {
        __m256 r[8];
        for (int f = 0; f < 8; ++f)
            r[f] = _mm256_loadu_ps(reinterpret_cast<const float*>(io[n + f]));
        transposeEight(r);
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_ps(out[j] + n, r[j]);
    }
}
#endif

// in[i][n] to lane i of io[n] (register i / 4), and back.
template <std::size_t Groups>
void interleave(const float* const* in, __m128 (*io)[Groups], bool wide)
{
#if Q8M_VOICE_FILTER_AVX
    // The wide routine accepts only two registers a frame, so this must be a compile-time test:
    // the call would not compile for a single group.
    if constexpr (Groups == 2)
    {
        if (wide)
        {
            interleaveEight(in, io);
            return;
        }
    }
#endif
    for (std::size_t g = 0; g < Groups; ++g)
    {
        const float* const* four = in + g * kLaneWidth;
        for (int n = 0; n < kDspBlockSize; n += kLaneWidth)
        {
            __m128 r0 = _mm_loadu_ps(four[0] + n);
            __m128 r1 = _mm_loadu_ps(four[1] + n);
            __m128 r2 = _mm_loadu_ps(four[2] + n);
            __m128 r3 = _mm_loadu_ps(four[3] + n);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            io[n][g] = r0;
            io[n + 1][g] = r1;
            io[n + 2][g] = r2;
            io[n + 3][g] = r3;
        }
    }
}

template <std::size_t Groups>
void deinterleave(__m128 (*io)[Groups], float* const* out, bool wide)
{
#if Q8M_VOICE_FILTER_AVX
    if constexpr (Groups == 2)
    {
        if (wide)
        {
            deinterleaveEight(io, out);
            return;
        }
    }
#endif
    // Writes whole blocks for every lane, used or not, so out needs a valid buffer for all Groups
    // × 4 lanes.
    for (std::size_t g = 0; g < Groups; ++g)
    {
        float* const* four = out + g * kLaneWidth;
        for (int n = 0; n < kDspBlockSize; n += kLaneWidth)
        {
            __m128 r0 = io[n][g];
            __m128 r1 = io[n + 1][g];
            __m128 r2 = io[n + 2][g];
            __m128 r3 = io[n + 3][g];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(four[0] + n, r0);
            _mm_storeu_ps(four[1] + n, r1);
            _mm_storeu_ps(four[2] + n, r2);
            _mm_storeu_ps(four[3] + n, r3);
        }
    }
}

// Frames from .. to through the lanes, in 256-bit registers when wide.
template <bool Glide, std::size_t Groups>
void runLanes(cFilterLanes<Groups>& f, __m128 (*io)[Groups], int from, int to, bool wide)
{
#if Q8M_VOICE_FILTER_AVX
    if constexpr (Groups == 2)
    {
        if (wide)
        {
            runEight<Glide>(f, io, from, to);
            return;
        }
    }
#endif
    f.template run<Glide>(io, from, to);
}
} // namespace

bool cDspVoiceBiquadLanes::isWide(Registers registers)
{
#if Q8M_VOICE_FILTER_AVX
    return registers == Registers::kWidest && kHasAvx;
#else
    (void)registers;
    return false;
#endif
}

template <std::size_t Groups>
void cDspVoiceBiquadLanes::processGroups(cDspVoiceBiquad* const* filters, float* const* samples, int count,
                                         Registers registers)
{
    // count may not exceed Groups × 4, and the filters must be distinct: one listed twice would
    // run twice from the same state, and only the last lane's state would remain.
    const bool wide = isWide(registers);
    // Lanes past count take a filter of zeros, which gives zeros.
    const cDspBiquadCoefficients none { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    cDspBiquadCoefficients unusedSets[kLaneWidth];
    cFilterLanes<Groups> f;
    int ramps[kMaxFilters];
    for (std::size_t g = 0; g < Groups; ++g)
    {
        const cDspBiquadCoefficients* current[kLaneWidth];
        const cDspBiquadCoefficients* steps[kLaneWidth];
        float z1[kLaneWidth];
        float z2[kLaneWidth];
        for (int j = 0; j < kLaneWidth; ++j)
        {
            const int i = static_cast<int>(g) * kLaneWidth + j;
            const cDspVoiceBiquad* filter = i < count ? filters[i] : nullptr;
            ramps[i] = filter != nullptr ? filter->m_rampCounter : 0;
            current[j] = filter != nullptr ? &filter->m_current : &none;
            // A filter that has landed may still hold its old increment, so its lane takes zeros
            // instead; otherwise it would drift off its targets while a neighbour glides. A
            // positive ramp also implies that the filter exists.
            steps[j] = ramps[i] > 0 ? &filter->m_increment : &none;
            z1[j] = filter != nullptr ? filter->m_z1 : 0.0f;
            z2[j] = filter != nullptr ? filter->m_z2 : 0.0f;
        }
        f.k.gather(g, current);
        f.step.gather(g, steps);
        f.carry[g] = _mm_setr_ps(z1[0], z1[1], z1[2], z1[3]);
        // z1 goes wholly into carry at the start of a block, the same split a single-filter run
        // begins with.
        f.feedback[g] = _mm_setzero_ps();
        f.z2[g] = _mm_setr_ps(z2[0], z2[1], z2[2], z2[3]);
    }

    // Frame by frame: each register holds one frame of four filters.
    __m128 io[kDspBlockSize][Groups];
    const float* in[kMaxFilters];
    for (int i = 0; i < static_cast<int>(Groups) * kLaneWidth; ++i)
        in[i] = i < count ? samples[i] : kSilentBlock;
    interleave<Groups>(in, io, wide);

    // While any filter glides, runs up to the next frame on which one lands on its targets;
    // that frame takes the targets in the landing lanes, which glide no further.
    int n = 0;
    // With ramps of 3 and 5 at n = 0, landing is 2: frames 0 and 1 glide, leaving 1 and 3, and
    // frame 2 lands the first filter. From n = 3 the second has 2 left and lands on frame 4.
    while (n < kDspBlockSize)
    {
        bool gliding = false;
        // Starting at the block's end caps the stretch, so a ramp longer than the block simply
        // carries on in the next one.
        int landing = kDspBlockSize;
        for (int i = 0; i < count; ++i)
        {
            if (ramps[i] > 0)
            {
                gliding = true;
                landing = std::min(landing, n + ramps[i] - 1);
            }
        }
        if (!gliding)
        {
            runLanes<false>(f, io, n, kDspBlockSize, wide);
            break;
        }
        runLanes<true>(f, io, n, landing, wide);
        for (int i = 0; i < count; ++i)
            ramps[i] = std::max(0, ramps[i] - (landing - n));
        n = landing;
        // No filter landed within the block, and a frame at n would lie past the buffer.
        if (n == kDspBlockSize)
            break;
        // The landing frame is stepped by hand and then run without a glide, so that the targets
        // set below are used exactly and not moved by another step.
        for (std::size_t g = 0; g < Groups; ++g)
            f.glide(g);
        for (int i = 0; i < count; ++i)
        {
            if (ramps[i] > 0 && --ramps[i] == 0)
            {
                f.k.set(i, filters[i]->m_target);
                // Without this the landed lane would keep stepping as long as another filter
                // glides.
                f.step.set(i, none);
            }
        }
        runLanes<false>(f, io, n, n + 1, wide);
        ++n;
    }

    // All lanes past count share this one buffer; their output is discarded, so overwriting does
    // no harm.
    alignas(16) float unused[kDspBlockSize];
    float* out[kMaxFilters];
    for (int i = 0; i < static_cast<int>(Groups) * kLaneWidth; ++i)
        out[i] = i < count ? samples[i] : unused;
    deinterleave<Groups>(io, out, wide);

    for (std::size_t g = 0; g < Groups; ++g)
    {
        cDspBiquadCoefficients* current[kLaneWidth];
        for (int j = 0; j < kLaneWidth; ++j)
        {
            const int i = static_cast<int>(g) * kLaneWidth + j;
            // Scatter needs four destinations, so lanes past count write into scratch sets that
            // are not read again.
            current[j] = i < count ? &filters[i]->m_current : &unusedSets[j];
        }
        f.k.scatter(g, current);
    }
    for (int i = 0; i < count; ++i)
    {
        cDspVoiceBiquad& filter = *filters[i];
        // Merges the split state into the single z1 the filter stores, as the single-filter commit
        // does.
        filter.m_z1 = lane(f.carry, i) - lane(f.feedback, i);
        filter.m_z2 = lane(f.z2, i);
        filter.m_rampCounter = ramps[i];
    }
}
#endif

void cDspVoiceBiquadLanes::process(cDspVoiceBiquad* const* filters, float* const* samples, int count,
                                   Registers registers)
{
    // Filters beyond the eighth are left unprocessed, their samples untouched. A count of zero or
    // less becomes 0 and changes no filter.
    count = std::clamp(count, 0, kMaxFilters);
#if Q8M_VOICE_FILTER_SSE2
    // A filter alone takes the same steps without turning its block into lanes.
    if (count == 1)
        filters[0]->processBlock(samples[0], kDspBlockSize);
    else if (count <= kLaneWidth)
        processGroups<1>(filters, samples, count, registers);
    else
        processGroups<2>(filters, samples, count, registers);
#else
    (void)registers;
    for (int i = 0; i < count; ++i)
        filters[i]->processBlock(samples[i], kDspBlockSize);
#endif
}
