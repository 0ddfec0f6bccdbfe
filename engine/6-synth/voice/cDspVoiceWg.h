#pragma once

#include "cDspVoiceBiquad.h"
#include "cDspVoiceEnvADSR.h"
#include "cDspVoiceIntp.h"
#include "cDspVoiceLfo.h"

#include <cstdint>

// The sample a voice plays: 16-bit words with an optional 8-bit extension (24-bit points),
// and its points counted from the sample's start. Whatever the points say, the voice
// reads only the memory given to setData.
class cDspVoiceSample
{
public:
    // data and extension (null when absent) hold dataPoints points; the sample begins at start.
    void setData(const std::int16_t* data, const std::uint8_t* extension, std::uint32_t dataPoints,
                 std::uint32_t start);
    void setPoints(std::int32_t startOffset, std::int32_t end, std::int32_t loopStart, std::int32_t loopEnd)
    {
        m_startOffset = startOffset;
        m_end = end;
        m_loopStart = loopStart;
        m_loopEnd = loopEnd;
    }
    void setSampleRate(float rate) { m_sampleRate = rate; }
    void setLoop(bool loop, bool untilRelease)
    {
        m_loop = loop;
        m_loopUntilRelease = untilRelease;
    }

    const std::int16_t* getWords() const { return m_words; }
    const std::uint8_t* getExtension() const { return m_extension; }
    std::uint32_t getStart() const { return m_start; }
    // Points readable from the sample's start.
    std::uint32_t getLength() const { return m_length; }
    std::int32_t getStartOffset() const { return m_startOffset; }
    std::int32_t getEnd() const { return m_end; }
    std::int32_t getLoopStart() const { return m_loopStart; }
    std::int32_t getLoopEnd() const { return m_loopEnd; }
    float getSampleRate() const { return m_sampleRate; }
    bool getLoop() const { return m_loop; }
    bool getLoopUntilRelease() const { return m_loopUntilRelease; }

private:
    const std::int16_t* m_words = nullptr;
    const std::uint8_t* m_extension = nullptr;
    std::uint32_t m_start = 0;
    std::uint32_t m_length = 0;
    std::int32_t m_startOffset = 0;
    std::int32_t m_end = 0;
    std::int32_t m_loopStart = 0;
    std::int32_t m_loopEnd = 0;
    float m_sampleRate = 48000.0f;
    bool m_loop = false;
    bool m_loopUntilRelease = false;
};

// Playback position and increment in sample points, 32.32 fixed point.
struct cDspVoicePhase
{
    std::uint64_t position = 0;
    std::uint64_t increment = 0;
};

// The sample generator of a voice: reads the sample through an interpolator, filters it,
// applies envelopes, LFOs and gain ramps and adds the block into two or three lines.
// Everything but the per-frame work runs once per 64-frame block (the control rate).
class cDspVoiceWg
{
public:
    cDspVoiceWg();
    virtual ~cDspVoiceWg() = default;

    cDspVoiceWg(const cDspVoiceWg&) = delete;
    cDspVoiceWg& operator=(const cDspVoiceWg&) = delete;

    // The first cycle of a note.
    void start();
    // Loop-until-release plays on to the sample end; the envelopes enter their release.
    void release();

    using Registers = cDspVoiceBiquadLanes::Registers;

    // One block added into left and right: windowed-sinc reader (8 taps). The reader, the
    // filter and the mix use the registers given; all give the same samples.
    void renderTwoLines(float* left, float* right, Registers registers = Registers::kWidest);
    // renderTwoLines in three steps, so that the filters of several voices can run side by
    // side between them: readTwoLines reads the block into samples (kNoBlock while the start
    // delay runs, nothing to add then), getFilter() filters it in place, addTwoLines adds it
    // in the registers readTwoLines was given.
    static constexpr int kNoBlock = -1;
    int readTwoLines(float* samples, Registers registers = Registers::kWidest);
    void addTwoLines(float* left, float* right, const float* samples, int frames);
    // One block added into left, right and third: cubic reader (4 points); its mix uses the
    // registers given, which all give the same samples.
    void renderThreeLines(float* left, float* right, float* third, Registers registers = Registers::kWidest);

    // Linear gains; setGain and setNoteOnGain scale 24-bit points to ±1.
    void setGain(float gain) { m_gain = gain * kPointScale; }
    void setNoteOnGain(float gain) { m_noteOnGain = gain * kPointScale; }
    void setLeftGain(float gain) { m_lineTarget[0] = gain; }
    void setRightGain(float gain) { m_lineTarget[1] = gain; }
    void setThirdLineGain(float gain) { m_lineTarget[2] = gain; }
    // cutoff in absolute cents, gainDb for the peaking and shelf types.
    void setFilter(int type, float cutoffCents, float q, float gainDb)
    {
        m_filterType = type;
        m_cutoff = cutoffCents;
        m_q = q;
        m_filterGainDb = gainDb;
    }
    // Depths in cents, the volume depth in centibels.
    void setModEnvToFilterCutoff(float cents) { m_modEnvToCutoff = cents; }
    void setModLfoToFilterCutoff(float cents) { m_modLfoToCutoff = cents; }
    void setModLfoToVolume(float centibels) { m_modLfoToVolume = centibels; }
    void setModLfoToPitch(float cents) { m_modLfoToPitch = cents; }
    void setVibLfoToPitch(float cents) { m_vibLfoToPitch = cents; }
    void setModEnvToPitch(float cents) { m_modEnvToPitch = cents; }
    void setPortamentoDepth(float cents) { m_portamentoDepth = cents; }
    // Playback increment at zero pitch modulation.
    void setPitchRatio(double ratio) { m_pitchRatio = ratio; }
    // Whole samples at the engine rate; the sound starts at the next block boundary after it.
    void setStartDelay(float seconds);
    // 1 while playing; 0 fades the voice out within one block and lets it finish.
    void setAliveGain(float gain) { m_aliveGain = gain; }

    float getAliveGain() const { return m_aliveGain; }
    // Estimate of the voice's output level (1.0 at start).
    float getLevel() const { return m_level; }
    bool hasEnded() const { return m_ended; }
    double getPitchRatio() const { return m_pitchRatio; }
    const cDspVoicePhase& getPhase() const { return m_phase; }

    cDspVoiceSample& getSample() { return m_sample; }
    cDspVoiceEnvADSR& getAmpEnvelope() { return m_ampEnv; }
    cDspVoiceModEnvADSR& getModEnvelope() { return m_modEnv; }
    cDspVoicePortEnvADSR& getPortEnvelope() { return m_portEnv; }
    cDspVoiceLfo& getModLfo() { return m_modLfo; }
    cDspVoiceLfo& getVibLfo() { return m_vibLfo; }
    const cDspVoiceBiquad& getFilter() const { return m_filter; }
    cDspVoiceBiquad& getFilter() { return m_filter; }

private:
    // 2^-23: a full-scale 24-bit point gives 1.0.
    static constexpr float kPointScale = 1.0f / 8388608.0f;
    static constexpr int kLines = 3;
    static constexpr int kHistoryPoints = 3;
    static constexpr int kTailPoints = 4;
    // Loops up to this many points (less the taps) are kept whole in the loop window;
    // of longer ones it keeps the seam.
    static constexpr int kLoopWindowPoints = 520;
    static constexpr int kSeamPoints = 16;
    // Points a block reads straight from the sample made floats at once; a block that reads
    // more (a voice far above its pitch) reads the sample's own points.
    static constexpr int kDirectPoints = 256;

    // The control of a block, then its points, unfiltered, into samples: frames read, the
    // rest of the block zero; kNoBlock while the start delay runs.
    template <class Reader>
    int readBlock(float* samples);
    // samples[0 .. frames), filtered, added into the lines with their gain ramps.
    template <int LineCount>
    void addBlock(float* const* lines, const float* samples, int frames);
    // m_filter over samples in place, four at a time while it holds still.
    void filterFourAtATime(float* samples, int frames);
    float volumeModulationGain(float modLfo) const;
    void updateFilter(float modEnv, float modLfo);
    void updateIncrement(float modEnv, float portEnv, float modLfo, float vibLfo);
    void updateLevel(float peak, float envelopeGain);

    // The reader plays points m_h0 .. m_lastPoint as they are; the neighbours below m_h0
    // come from m_history, those above m_lastPoint from m_tail.
    void clampPointsToSample();
    std::int64_t loopPoint(std::int64_t offsetFromLoopStart) const;
    void setBoundaryToLoop();
    void setBoundaryToEnd();
    // The point back inside the loop (the fraction is the caller's to keep).
    std::int64_t wrap(std::int64_t point);
    void noteFirstWrap();
    std::int64_t mapPoint(std::int64_t point) const;
    float readPoint(std::int64_t point) const;
    // The points of the loop's periodic continuation, from m_windowBase on, as floats.
    void fillLoopWindow();
    // Where the taps from first on start in the loop window; -1 when they are not all there.
    template <class Reader>
    int windowIndex(std::int64_t first) const;
    // The taps from first on, read as they are, through the history and tail, or from the window.
    template <class Reader>
    float interpolateDirect(std::int64_t first, const float* weights) const;
    template <class Reader>
    float interpolateMapped(std::int64_t first, const float* weights) const;
    // One frame at any position, wrapping or ending as needed; false when the sample ended.
    template <class Reader>
    bool readOneFrame(float& out);
    // How many of the next frames (at most most) read their taps as they are.
    template <class Reader>
    int directFrames(int most) const;
    template <class Reader>
    int readDirect(float* out, int count);
    // count frames into out, the taps of each from tapsAt(position). A
    // position at moveFrom or beyond is first taken back by whole loops through
    // moveBack(position). All three see positions counted from origin, a whole number of points.
    // groups × 4 frames into out from position on, none at or beyond a move; the position after them.
    template <class Reader, class TapsAt>
    std::uint64_t readGroups(float* out, int groups, std::uint64_t position, TapsAt tapsAt) const;
    template <class Reader, class TapsAt, class MoveBack>
    void readFrames(float* out, int count, std::uint64_t origin, TapsAt tapsAt, std::uint64_t moveFrom,
                    MoveBack moveBack);
    template <class Reader>
    bool canReadLoopWindow() const;
    template <class Reader>
    int readLoopWindow(float* out, int count);
    // Up to 64 interpolated points into out, fewer when a sample without loop ends.
    template <class Reader>
    int readPoints(float* out);

    cDspVoiceSample m_sample;

    // The sample's points kept inside its memory, at start.
    std::int64_t m_playEnd = 0;
    std::int64_t m_playLoopStart = 0;
    std::int64_t m_playLoopLength = 0;
    bool m_canLoop = false;

    bool m_firstWrapDone = false;
    bool m_ended = false;
    bool m_looping = false;
    std::int64_t m_lastPoint = 0;
    std::int64_t m_h0 = 0;
    std::int64_t m_history[kHistoryPoints] = {}; // read for points h0 - 1, h0 - 2, h0 - 3
    std::int64_t m_tail[kTailPoints] = {};       // read for points m_lastPoint + 1 .. + 4
    // Taps that straddle a loop's seam read the loop window instead of the mapping above.
    std::int64_t m_windowBase = 0;
    int m_windowCount = 0;
    int m_windowPeriods = 0; // whole loops in the window; 0: it holds the seam

    float m_linePrevious[kLines] = {};
    float m_lineTarget[kLines] = { 1.0f, 1.0f, 1.0f };
    float m_gain = 0.0f;
    float m_noteOnGain = 0.0f;
    float m_aliveGain = 1.0f;
    bool m_levelTracking = true;
    std::int32_t m_startDelayCounter = 0;
    std::int32_t m_startDelay = 0;

    int m_filterType = cDspVoiceBiquad::kLowPass;
    float m_cutoff = 13824.0f;
    float m_q = 0.707f;
    float m_filterGainDb = 0.0f;
    float m_lastCutoff = -1000.0f;

    float m_modEnvToCutoff = 0.0f;
    float m_modLfoToCutoff = 0.0f;
    float m_modLfoToVolume = 0.0f;
    float m_modLfoToPitch = 0.0f;
    float m_vibLfoToPitch = 0.0f;
    float m_modEnvToPitch = 0.0f;
    float m_portamentoDepth = 0.0f;

    double m_pitchRatio = 1.0;
    bool m_firstBlock = true;
    // Of the block between readBlock and addBlock; whether its reads and mix use 256-bit registers.
    bool m_wideRegisters = false;
    float m_blockGain = 0.0f;
    float m_envelopeGain = 0.0f;
    float m_level = 1.0f;

    cDspVoicePhase m_phase;
    cDspVoiceBiquad m_filter;
    cDspVoiceEnvADSR m_ampEnv;
    cDspVoiceModEnvADSR m_modEnv;
    cDspVoicePortEnvADSR m_portEnv;
    cDspVoiceLfo m_modLfo;
    cDspVoiceLfo m_vibLfo;
    cDspVoiceIntp m_levelFollower;
    cDspVoiceIntp m_gainRamp;
    // Behind the state read on every block, which so stays together: the loop window, and
    // m_filter four samples a step while it holds still, for the four-point reader only.
    float m_loopWindow[kLoopWindowPoints] = {};
    cDspVoiceBiquadFour m_steadyFilter;
};
