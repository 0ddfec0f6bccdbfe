#pragma once

#include "cDspInterpolator.h"
#include "cEfx.h"
#include "cDspBase.h"
#include "cDspFiniteGuard.h"
#include "cDspMixerBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

// One effect slot of an instrument's effect unit: owns one effect and wraps it with a
// cross-faded on/off switch, an output level, a reverb send level, a type change that fades
// the old effect out before the new one fades in (parameters arriving meanwhile wait in a
// small cache), and a finishing procedure that waits for the output to die away.
class cEfxBlock
{
public:
    // Parameter changes kept while a type change fades.
    static constexpr int PRM_CACHE_SIZE = 32;

    static constexpr float kSwitchFadeSeconds = 0.022f;
    static constexpr float kLevelFadeSeconds = 0.012f;
    static constexpr float kFinishFadeSeconds = 0.3f;
    static constexpr float kEnvelopeSeconds = 0.1f;
    // A fading gain below this counts as silent.
    static constexpr float kSilentGain = 0.005f;
    // -96 dB: a finishing slot whose output envelope falls below this starts fading out.
    static constexpr float kEnvelopeFloor = 1.5849e-5f;

    cEfxBlock();
    virtual ~cEfxBlock();

    cEfxBlock(const cEfxBlock&) = delete;
    cEfxBlock& operator=(const cEfxBlock&) = delete;

    // Once, right after construction.
    void init();
    // Replaces the effect by a new one of the current type.
    void createEfx();
    void setType(int type);
    void setSwitch(bool on);
    // v 0..1; the gain is v².
    void setLevel(float v);
    // v 0..1; the send gain is v² × 0.5.
    void setSendLevel(float v);
    // Applied at once, or cached while a type change fades.
    void setEfxParameter(int index, int value);
    void updateFades();
    void reset();
    // Starts the finishing procedure; isTerminated turns true once the output has faded out.
    void finish();

    // Chained: overwrites the next slot's buffers; unchained: adds into mixer lines.
    void setChained(bool chained) { m_chained = chained ? 1u : 0u; }
    void setBlockIndex(int index) { m_blockIndex = index; }

    // The effect's name, "NULL" without an effect.
    const cRtString& getName() const;
    // 0 without an effect or with the switch off.
    float getTailTime();

    // One block. inputs: left, right; outputs: left, right and the reverb send (may be null).
    void render(cBlockBuffer* const* inputs, cBlockBuffer* const* outputs);

    bool isTerminated() const { return m_terminate != 0; }
    bool isUnderfloor() const { return m_underfloor != 0; }
    bool isChangingType() const { return m_changingType != 0; }
    bool isIdle() const { return m_idle != 0; }
    bool isChained() const { return m_chained != 0; }
    bool getSwitch() const { return m_switch != 0; }
    int getType() const { return m_type; }
    int getBlockIndex() const { return m_blockIndex; }
    int getCacheCount() const { return m_cacheCount; }
    float getLevel() const { return m_level; }
    float getSendLevel() const { return m_sendLevel; }
    float getOutputEnvelope() const { return m_outputEnvelope; }
    const cEfx* getEfx() const { return m_efx.get(); }
    const cDspFade& getInputFade() const { return m_inputFade; }
    const cDspFade& getWetFade() const { return m_wetFade; }
    const cDspFade& getDryFade() const { return m_dryFade; }
    const cDspFade& getLevelFade() const { return m_levelFade; }
    const cDspFade& getSendFade() const { return m_sendFade; }
    // How often the effect's output turned non-finite and the effect was reset.
    std::uint32_t getNonFiniteEvents() const { return m_finiteGuard.getEventCount(); }

private:
    void completeTypeChange();
    // Resets an effect whose output turned NaN or infinite and silences that block of it.
    void clearIfNotFinite();
    // Mixes dry and wet, applies level and send, writes the outputs; returns the block peak.
    float mixOutputs(const float* inL, const float* inR, cBlockBuffer* const* outputs);
    void advanceFinishing();

    std::int32_t m_blockIndex = 0;
    std::uint32_t m_chained = 0;
    std::int32_t m_type = 0;
    std::unique_ptr<cEfx> m_efx;
    std::uint8_t m_switch = 1;
    std::uint8_t m_idle = 1;
    std::uint8_t m_changingType = 0;
    cDspFade m_inputFade;
    cDspFade m_wetFade;
    cDspFade m_dryFade;
    cDspFade m_levelFade;
    cDspFade m_sendFade;
    cDspInterpolator m_envelopeSmoother;
    cDspFiniteGuard m_finiteGuard;
    float m_outputEnvelope = 1.0f;
    float m_level = 1.0f;
    float m_sendLevel = 0.0f;
    std::int32_t m_cacheCount = 0;
    std::uint8_t m_finishRequested = 0;
    std::uint8_t m_terminate = 0;
    std::uint8_t m_underfloor = 0;
    std::uint8_t m_reinit = 0;
    std::int32_t m_cachedIds[PRM_CACHE_SIZE] = {};
    std::int32_t m_cachedValues[PRM_CACHE_SIZE] = {};
    float m_inputL[kDspBlockSize] = {};
    float m_inputR[kDspBlockSize] = {};
    float m_effectL[kDspBlockSize] = {};
    float m_effectR[kDspBlockSize] = {};
};
