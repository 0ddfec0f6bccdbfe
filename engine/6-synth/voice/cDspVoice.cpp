#include "cDspVoice.h"

#include <typeinfo>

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

// Voices that add into two lines: each reads its block, the filters run side by side, then
// each adds its block, in the order the voices came.
class cDspVoice::cTwoLineBatch final : public cMcJobBatch
{
public:
    void process(cMcJob* const* jobs, int count, int thread, bool* finished) override
    {
        alignas(16) float samples[kMaxJobs][kDspBlockSize];
        float* lines[kMaxJobs][3] = {};
        int frames[kMaxJobs];
        cDspVoiceBiquad* filters[kMaxJobs];
        float* filtered[kMaxJobs];
        int lanes = 0;
        for (int i = 0; i < count; ++i)
        {
            auto& voice = static_cast<cDspVoice&>(*jobs[i]);
            frames[i] = cDspVoiceWg::kNoBlock;
            finished[i] = !voice.takeLines(thread, lines[i]);
            if (finished[i])
                continue;
            frames[i] = voice.m_wg.readTwoLines(samples[i]);
            if (frames[i] != cDspVoiceWg::kNoBlock)
            {
                filters[lanes] = &voice.m_wg.getFilter();
                filtered[lanes++] = samples[i];
            }
        }
        cDspVoiceBiquadLanes::process(filters, filtered, lanes);
        for (int i = 0; i < count; ++i)
        {
            if (finished[i])
                continue;
            auto& voice = static_cast<cDspVoice&>(*jobs[i]);
            if (frames[i] != cDspVoiceWg::kNoBlock)
                voice.m_wg.addTwoLines(lines[i][0], lines[i][1], samples[i], frames[i]);
            finished[i] = voice.endBlock() == 1;
        }
    }
};

// Built at load time: the audio thread never waits on a first initialisation.
cDspVoice::cTwoLineBatch cDspVoice::s_twoLineBatch;

cMcJobBatch* cDspVoice::getBatch()
{
    static_assert(cMcJobBatch::kMaxJobs <= cDspVoiceBiquadLanes::kMaxFilters);
    // A class that replaces process renders its own way, alone; its type is asked once.
    if (!m_typeKnown)
    {
        m_plain = typeid(*this) == typeid(cDspVoice);
        m_typeKnown = true;
    }
    return m_plain && m_busLine[2] == -1 ? &s_twoLineBatch : nullptr;
}

bool cDspVoice::takeLines(int thread, float* (&lines)[3])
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
    // A line the mixer refused ends the voice like a missing one.
    if (leftBlock == nullptr || rightBlock == nullptr || (third != -1 && thirdBlock == nullptr))
    {
        m_finished = true;
        return false;
    }
    lines[0] = leftBlock->beginWrite();
    lines[1] = rightBlock->beginWrite();
    lines[2] = thirdBlock != nullptr ? thirdBlock->beginWrite() : nullptr;
    return true;
}

int cDspVoice::endBlock()
{
    m_age += kDspBlockSize;
    if (hasFallenSilent())
    {
        m_finished = true;
        return 1;
    }
    return 0;
}

int cDspVoice::process(int thread)
{
    float* lines[3] = {};
    if (!takeLines(thread, lines))
        return 1;
    if (lines[2] != nullptr)
        m_wg.renderThreeLines(lines[0], lines[1], lines[2]);
    else
        m_wg.renderTwoLines(lines[0], lines[1]);
    return endBlock();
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
