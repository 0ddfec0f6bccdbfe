#pragma once

#include <vector>

class cAudioProcessorThread;
class cSynth;
class cXfont;

// The synthesis engine of one processor: one cSynth bound to one cAudioProcessorThread, built
// for a sample rate, rebuilt for another and torn down in the engine's order, and the carry
// that joins the engine's fixed 64-frame blocks to host blocks of any size. Built and torn
// down on the preparing thread, never during a block; fonts handed over and blocks rendered
// on the audio thread. The fonts stay the loader's.
class SynthEngine
{
public:
    static constexpr int kBlockSize = 64;

    SynthEngine() = default;
    ~SynthEngine();

    // Builds the engine unless one exists for this rate (compared as the engine's own float
    // rate: the process-wide one follows whichever instance built last); an engine for another
    // rate is torn down first. True when a new engine was built.
    bool build(double sampleRate);
    void tearDown();

    // Null while there is no engine.
    cSynth* getSynth() const { return synth; }
    cAudioProcessorThread* getAudioProcessorThread() const { return audioProcessorThread; }
    // The rate the current engine was built for; 0 before the first.
    float getBuiltRate() const { return builtRate; }

    // The fonts replace the synth's, in order; every channel then attaches its preset.
    void handOverFonts(const std::vector<cXfont*>& fonts);
    // numFrames frames into both outputs: what the carry holds first, then whole engine blocks,
    // then one more block of which the rest stays in the carry.
    void render(float* left, float* right, int numFrames);

    // 0 without engine.
    double getCpuLoad() const;
    int getNumEffectsInUse() const;
    int getNumVoicesInUse() const;

private:
    void drainCarry(float* outputs[2], int& numFrames);

    cSynth* synth = nullptr;
    cAudioProcessorThread* audioProcessorThread = nullptr;
    float builtRate = 0.0f;
    float carryBuffer[2][kBlockSize] = {};
    int carryPosition = kBlockSize;

    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;
};
