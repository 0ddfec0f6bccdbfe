#include "cDspVoice.h"

cDspVoice::cDspVoice()
{
    // The state every block reads first: the voice and the generator's playback, gains and filter.
    setPrefetchBytes(kPrefetchBytes);
}

cDspVoice::~cDspVoice() = default;

void cDspVoice::reset()
{
    m_finished = false;
    m_age = 0;
}

int cDspVoice::start(int /*thread*/)
{
    if (m_finished)
        return 1;
    m_wg.start();
    m_releasePending = false;
    return 0;
}

int cDspVoice::getType()
{
    return m_type;
}

int cDspVoice::process(int thread)
{
    if (m_releasePending)
    {
        m_releasePending = false;
        m_wg.release();
    }

    const int left = m_busLine[0];
    const int right = m_busLine[1];
    const int third = m_busLine[2];
    cBlockBuffer* leftBlock = nullptr;
    cBlockBuffer* rightBlock = nullptr;
    cBlockBuffer* thirdBlock = nullptr;
    if (m_mixerBuffer != nullptr && left != -1 && right != -1)
    {
        leftBlock = m_mixerBuffer->getThreadBlock(left, thread, 0);
        rightBlock = m_mixerBuffer->getThreadBlock(right, thread, 0);
        if (third != -1)
            thirdBlock = m_mixerBuffer->getThreadBlock(third, thread, 0);
    }
    // A line the mixer refused (already logged there) ends the voice like a missing one.
    if (leftBlock == nullptr || rightBlock == nullptr || (third != -1 && thirdBlock == nullptr))
    {
        m_finished = true;
        return 1;
    }

    if (thirdBlock != nullptr)
        m_wg.renderThreeLines(leftBlock->beginWrite(), rightBlock->beginWrite(), thirdBlock->beginWrite());
    else
        m_wg.renderTwoLines(leftBlock->beginWrite(), rightBlock->beginWrite());
    m_age += kDspBlockSize;

    if (hasFallenSilent())
    {
        m_finished = true;
        return 1;
    }
    return 0;
}

bool cDspVoice::hasFallenSilent()
{
    const int stage = m_wg.getAmpEnvelope().getCurrentStageIndex();
    const float level = m_wg.getLevel();
    if (m_wg.hasEnded() || stage == cDspVoiceEnvADSR::kEnd || level == 0.0f)
        return true;
    // During the delay and the attack a quiet start is not yet an end.
    return stage > cDspVoiceEnvADSR::kAttack && level < kSilenceLevel;
}
