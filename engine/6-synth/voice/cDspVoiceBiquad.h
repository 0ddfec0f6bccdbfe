#pragma once

#include "cDspBiquadDesign.h"
#include "cDspVoiceRate.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define Q8M_VOICE_FILTER_SSE2 1
#endif

#include <cstddef>
#include <type_traits>

// The voice's multi-mode biquad (transposed direct form II). New coefficients are
// reached by a linear glide over kRampSamples, so cutoff modulation does not zipper.
class cDspVoiceBiquad : public cDspVoiceRate
{
public:
    // Filter types; any other value passes the signal unchanged.
    enum Type
    {
        kThru = kDspBiquadThru,
        kLowPass = kDspBiquadLowPass,
        kHighPass = kDspBiquadHighPass,
        kBandPass = kDspBiquadBandPass,
        kNotch = kDspBiquadNotch,
        kAllPass = kDspBiquadAllPass,
        kPeaking = kDspBiquadPeaking,
        kLowShelf = kDspBiquadLowShelf,
        kHighShelf = kDspBiquadHighShelf
    };

    static constexpr int kRampSamples = 128;

    using Coefficients = cDspBiquadCoefficients;

    cDspVoiceBiquad();

    // frequency in Hz, gainDb for the peaking and shelf types.
    void setCoefficients(int type, float frequency, float q, float gainDb);

    // The targets become the current set, the state is cleared and no ramp runs
    // (a voice's first block, so it does not glide in from the previous note).
    void jumpToTargets();

    // Q of the low-pass whose resonance peak is about resonanceDb (negative acts as 0 dB).
    static float resonanceToQ(float resonanceDb);

    // The filter's coefficients and state held in locals for a run of samples, so that a
    // caller's loop can filter each sample as it makes it; commit() stores them back.
    class cRun
    {
    public:
        explicit cRun(cDspVoiceBiquad& filter)
            : m_filter(filter), m_k(filter.m_current), m_carry(filter.m_z1), m_feedback(0.0f), m_z2(filter.m_z2),
              m_ramp(filter.m_rampCounter)
        {}

        float process(float x)
        {
            if (m_ramp > 0)
                glide(m_k, m_ramp, m_filter.m_increment);
            return step(m_k, x, m_carry, m_feedback, m_z2);
        }

        // Four calls of process, with the coefficients, the state and the ramp held in locals
        // throughout (nothing written to y can alias them).
        void processFour(const float* x, float* y)
        {
            const Coefficients increment = m_filter.m_increment;
            Coefficients k = m_k;
            float carry = m_carry;
            float feedback = m_feedback;
            float z2 = m_z2;
            int ramp = m_ramp;
            float out[4];
            for (int n = 0; n < 4; ++n)
            {
                if (ramp > 0)
                    glide(k, ramp, increment);
                out[n] = step(k, x[n], carry, feedback, z2);
            }
            m_k = k;
            m_carry = carry;
            m_feedback = feedback;
            m_z2 = z2;
            m_ramp = ramp;
            for (int n = 0; n < 4; ++n)
                y[n] = out[n];
        }

        bool isGliding() const { return m_ramp > 0; }
        const Coefficients& getCoefficients() const { return m_k; }
        // The transposed direct form state (z1, z2).
        float getZ1() const { return m_carry - m_feedback; }
        float getZ2() const { return m_z2; }
        void setState(float z1, float z2)
        {
            m_carry = z1;
            m_feedback = 0.0f;
            m_z2 = z2;
        }

        void commit()
        {
            m_filter.m_current = m_k;
            m_filter.m_z1 = m_carry - m_feedback;
            m_filter.m_z2 = m_z2;
            m_filter.m_rampCounter = m_ramp;
        }

    private:
        void glide(Coefficients& k, int& ramp, const Coefficients& increment) const
        {
            if (--ramp == 0)
            {
                // The last step lands on the targets exactly, free of accumulated rounding.
                k = m_filter.m_target;
                return;
            }
            dspAddStep(k, increment);
        }

        // Transposed direct form II with its first state split as z1 = carry − feedback:
        // the one step from one output to the next is then a multiply and a subtraction.
        static float step(const Coefficients& k, float x, float& carry, float& feedback, float& z2)
        {
            const float y = (k.b0 * x + carry) - feedback;
            carry = k.b1 * x + z2;
            feedback = k.a1 * y;
            z2 = k.b2 * x - k.a2 * y;
            return y;
        }

        cDspVoiceBiquad& m_filter;
        Coefficients m_k;
        float m_carry;
        float m_feedback;
        float m_z2;
        int m_ramp;
    };

    // In place: n samples through the filter, the coefficients gliding while a ramp runs.
    void processBlock(float* samples, int n);

    float process(float x)
    {
        processBlock(&x, 1);
        return x;
    }

    const Coefficients& getTargetCoefficients() const { return m_target; }
    const Coefficients& getCurrentCoefficients() const { return m_current; }
    int getRampCounter() const { return m_rampCounter; }

private:
    friend class cDspVoiceBiquadLanes;

    // The arguments the targets were designed from.
    struct cDesign
    {
        int type = 0;
        float frequency = 0.0f;
        float q = 0.0f;
        float gainDb = 0.0f;
        float sampleRate = 0.0f;
        bool valid = false;

        bool operator==(const cDesign& other) const
        {
            return valid && other.valid && type == other.type && frequency == other.frequency && q == other.q &&
                   gainDb == other.gainDb && sampleRate == other.sampleRate;
        }
    };

    cDesign m_design;
    Coefficients m_target;
    float m_z1 = 0.0f;
    float m_z2 = 0.0f;
    Coefficients m_current;
    Coefficients m_increment;
    int m_rampCounter = 0;
};

// Several voices' filters side by side, one a lane of a vector register, so that their chains
// from one output to the next overlap. Each lane takes the very steps of cDspVoiceBiquad::cRun,
// coefficient glide included: a filter gives the same samples alone and in any company.
class cDspVoiceBiquadLanes
{
public:
    static constexpr int kMaxFilters = 8;

    // The registers the lanes use: the widest the CPU has, or 128-bit ones on any CPU. Both
    // give the same samples.
    enum class Registers
    {
        kWidest,
        kNarrow
    };

    // Whether registers stands for 256-bit registers on this CPU (asked once at load time).
    static bool isWide(Registers registers);

    // samples[i][0 .. kDspBlockSize) through filters[i] in place, for count filters (at most kMaxFilters).
    static void process(cDspVoiceBiquad* const* filters, float* const* samples, int count,
                        Registers registers = Registers::kWidest);

private:
    template <std::size_t Groups>
    static void processGroups(cDspVoiceBiquad* const* filters, float* const* samples, int count, Registers registers);
};

// Four samples at a time through a filter whose coefficients hold still. The four outputs
// and the state after them are each one step from the state before them (its powers and
// the impulse response are worked out once), so from one four-sample step to the next the
// chain is a single multiply and add deep. The state steps in double: its powers would
// otherwise move slow poles near the unit circle. Equal to four steps of cRun within float
// rounding.
class cDspVoiceBiquadFour
{
public:
    // Passes the signal unchanged until prepared.
    cDspVoiceBiquadFour() { build({}); }
    explicit cDspVoiceBiquadFour(const cDspVoiceBiquad::Coefficients& k) { build(k); }

    // For the coefficients k; worked out again only when they differ from the last ones.
    void prepare(const cDspVoiceBiquad::Coefficients& k)
    {
        if (k.b0 != m_from.b0 || k.b1 != m_from.b1 || k.b2 != m_from.b2 || k.a1 != m_from.a1 || k.a2 != m_from.a2)
            build(k);
    }

    // Holds the state of a run of four-sample steps; commit() hands it back to the run.
    class cRun
    {
    public:
        cRun(const cDspVoiceBiquadFour& form, cDspVoiceBiquad::cRun& filter);

        // y[0..3] from x[0..3].
        void process(const float* x, float* y);
#if Q8M_VOICE_FILTER_SSE2
        // From the four inputs each in all lanes of a register of its own; the outputs
        // returned as well.
        __m128 process(const __m128 (&x)[4], float* y);
#endif
        void commit();

    private:
        const cDspVoiceBiquadFour& m_form;
        cDspVoiceBiquad::cRun& m_filter;
#if Q8M_VOICE_FILTER_SSE2
        __m128d m_state; // z1, z2
#else
        double m_state[2];
#endif
    };

private:
    void build(const cDspVoiceBiquad::Coefficients& k);

    // Output n from z1, from z2 and from input j.
    alignas(16) float m_outFromZ[2][4];
    alignas(16) float m_outFromX[4][4];
    // The new z1 and z2 from z1 and from z2; the new z1 and z2 from inputs 0..3. The inputs'
    // part is not fed back as such, so float is enough for it.
    alignas(16) double m_stateFromZ[2][2];
    alignas(16) float m_stateFromX[2][4];
    // The same by input: lanes 0 and 1 the new z1 and z2 from input j, lanes 2 and 3 zero.
    alignas(16) float m_stateFromInput[4][4];
    cDspVoiceBiquad::Coefficients m_from;
};

inline cDspVoiceBiquadFour::cRun::cRun(const cDspVoiceBiquadFour& form, cDspVoiceBiquad::cRun& filter)
    : m_form(form), m_filter(filter)
{
#if Q8M_VOICE_FILTER_SSE2
    m_state = _mm_setr_pd(filter.getZ1(), filter.getZ2());
#else
    m_state[0] = filter.getZ1();
    m_state[1] = filter.getZ2();
#endif
}

#if Q8M_VOICE_FILTER_SSE2
inline void cDspVoiceBiquadFour::cRun::process(const float* x, float* y)
{
    const __m128 inputs[4] = { _mm_set1_ps(x[0]), _mm_set1_ps(x[1]), _mm_set1_ps(x[2]), _mm_set1_ps(x[3]) };
    process(inputs, y);
}

inline __m128 cDspVoiceBiquadFour::cRun::process(const __m128 (&x)[4], float* y)
{
    const cDspVoiceBiquadFour& f = m_form;
    auto lane = [](__m128 v, auto pick) { return _mm_shuffle_ps(v, v, decltype(pick)::value); };
    auto times = [](const float* column, __m128 v) { return _mm_mul_ps(_mm_load_ps(column), v); };
    const __m128 state = _mm_cvtpd_ps(m_state);
    const __m128 z1 = lane(state, std::integral_constant<int, 0x00>());
    const __m128 z2 = lane(state, std::integral_constant<int, 0x55>());
    const __m128 fromInputs = _mm_add_ps(_mm_add_ps(times(f.m_outFromX[0], x[0]), times(f.m_outFromX[1], x[1])),
                                         _mm_add_ps(times(f.m_outFromX[2], x[2]), times(f.m_outFromX[3], x[3])));
    const __m128 fromState = _mm_add_ps(times(f.m_outFromZ[0], z1), times(f.m_outFromZ[1], z2));
    const __m128 out = _mm_add_ps(fromInputs, fromState);
    _mm_storeu_ps(y, out);

    // The inputs' share of the new state in lanes 0 and 1, added in the order used without
    // vector registers.
    const __m128 toState =
        _mm_add_ps(_mm_add_ps(times(f.m_stateFromInput[0], x[0]), times(f.m_stateFromInput[2], x[2])),
                   _mm_add_ps(times(f.m_stateFromInput[1], x[1]), times(f.m_stateFromInput[3], x[3])));
    const __m128d inputs = _mm_cvtps_pd(toState);
    auto timesState = [](const double* column, __m128d v) { return _mm_mul_pd(_mm_load_pd(column), v); };
    m_state = _mm_add_pd(_mm_add_pd(timesState(f.m_stateFromZ[0], _mm_unpacklo_pd(m_state, m_state)), inputs),
                         timesState(f.m_stateFromZ[1], _mm_unpackhi_pd(m_state, m_state)));
    return out;
}
#else
inline void cDspVoiceBiquadFour::cRun::process(const float* x, float* y)
{
    const cDspVoiceBiquadFour& f = m_form;
    const float z1 = static_cast<float>(m_state[0]);
    const float z2 = static_cast<float>(m_state[1]);
    for (int n = 0; n < 4; ++n)
        y[n] = (f.m_outFromX[0][n] * x[0] + f.m_outFromX[1][n] * x[1]) +
               (f.m_outFromX[2][n] * x[2] + f.m_outFromX[3][n] * x[3]) +
               (f.m_outFromZ[0][n] * z1 + f.m_outFromZ[1][n] * z2);
    double state[2];
    for (int n = 0; n < 2; ++n)
    {
        const float inputs = (f.m_stateFromX[n][0] * x[0] + f.m_stateFromX[n][2] * x[2]) +
                             (f.m_stateFromX[n][1] * x[1] + f.m_stateFromX[n][3] * x[3]);
        state[n] = (f.m_stateFromZ[0][n] * m_state[0] + inputs) + f.m_stateFromZ[1][n] * m_state[1];
    }
    m_state[0] = state[0];
    m_state[1] = state[1];
}
#endif

inline void cDspVoiceBiquadFour::cRun::commit()
{
#if Q8M_VOICE_FILTER_SSE2
    alignas(16) double state[2];
    _mm_store_pd(state, m_state);
    m_filter.setState(static_cast<float>(state[0]), static_cast<float>(state[1]));
#else
    m_filter.setState(static_cast<float>(m_state[0]), static_cast<float>(m_state[1]));
#endif
}
