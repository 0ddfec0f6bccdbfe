#include "SynthVoiceTestSupport.h"

#include "support/CapturedLog.h"
#include "cSynthVoiceFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace voicetest;

namespace
{
constexpr int kVoices = cSynthVoiceFactory::kVoiceCount;
// Blocks after which every voice started together is older than the first scan's minimum age.
constexpr int kOldBlocks = static_cast<int>(cSynthVoiceFactory::kMinimumStealAge) / kDspBlockSize + 1;

constexpr int kSoundingTag = 0;
// Zones of this tag wait out a 10 s start delay: silent and cheap to render, such a voice
// keeps its starting level 1.0 while it ages.
constexpr int kWaitingTag = 1;

// A factory whose voices play through one test engine, with the bank's default modulators
// (velocity lowers the level).
class Orchestra
{
public:
    Orchestra() : m_factory(std::make_unique<cSynthVoiceFactory>())
    {
        m_loud = m_engine.m_bank.addZone(kSoundingTag);
        setGenerator(m_engine.m_bank.addZone(kWaitingTag), kXGenStartDelayTime, 3986);
    }

    cSynthVoice* startNote(int velocity = 127, int tag = 0)
    {
        cSynthVoice* voice = m_factory->allocateVoice();
        m_engine.play(*voice, 60, velocity, tag, true);
        return voice;
    }

    // Fills the active table: the slots listed sound at their velocity, the others at 127, or
    // wait when waiting is set.
    void fill(const std::vector<std::pair<int, int>>& sounding = {}, bool waiting = false)
    {
        for (int i = 0; i < kVoices; ++i)
        {
            int velocity = 127;
            int tag = waiting ? kWaitingTag : kSoundingTag;
            for (const auto& slotVelocity : sounding)
                if (slotVelocity.first == i)
                {
                    velocity = slotVelocity.second;
                    tag = kSoundingTag;
                }
            ASSERT_EQ(startNote(velocity, tag), m_factory->getActiveVoice(i));
        }
    }

    cSynthVoiceFactory& factory() { return *m_factory; }
    cSynthVoice* active(int slot) { return m_factory->getActiveVoice(slot); }
    cSynthVoice* spare(int slot) { return m_factory->getSpareVoice(slot); }

private:
    std::unique_ptr<cSynthVoiceFactory> m_factory; // outlives the renderer

public:
    TestEngine m_engine;
    cXInstrumentZone* m_loud;
};

std::string killLine(const cSynthVoice& victim)
{
    char text[64];
    std::snprintf(text, sizeof(text), "INFO KILL(F):%f Age:%d",
                  20.0 * std::log10(static_cast<double>(victim.getStealLevel())),
                  static_cast<int>(victim.getStealAge()));
    return text;
}
} // namespace

TEST(VoiceFactory, FreeVoicesGoRoundRobinInSlotOrder)
{
    Orchestra orchestra;
    CapturedLog log({ cLog::kInfo });
    cSynthVoiceFactory& factory = orchestra.factory();
    // Three notes keep slots 0 to 2 busy.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(factory.allocateVoice(), orchestra.active(i)) << i;
    for (int i = 0; i < 3; ++i)
        orchestra.m_engine.play(*orchestra.active(i), 60);
    log.lines();

    CapturedLog quiet({ cLog::kInfo });
    // Free voices are handed out after the previous one, wrapping at the end, never the busy ones.
    for (int i = 3; i < kVoices; ++i)
        EXPECT_EQ(factory.allocateVoice(), orchestra.active(i)) << i;
    EXPECT_EQ(factory.allocateVoice(), orchestra.active(3));
    EXPECT_EQ(factory.allocateVoice(), orchestra.active(4));
    EXPECT_TRUE(quiet.lines().empty());
}

TEST(VoiceFactory, StealsTheQuietestOldVoiceAndHandsOutASpare)
{
    Orchestra orchestra;
    orchestra.fill({ { 123, 40 }, { 200, 60 }, { 300, 127 } }, true);
    orchestra.m_engine.render(kOldBlocks);
    cSynthVoice* victim = orchestra.active(123);
    cSynthVoice* spare = orchestra.spare(0);
    const std::string expected = killLine(*victim);
    ASSERT_GE(victim->getAge(), cSynthVoiceFactory::kMinimumStealAge);

    CapturedLog log({ cLog::kInfo });
    cSynthVoice* voice = orchestra.factory().allocateVoice();
    EXPECT_EQ(log.lines(), std::vector<std::string> { expected });
    EXPECT_EQ(voice, spare);
    EXPECT_TRUE(voice->isFinished());
    EXPECT_EQ(orchestra.active(123), spare);
    EXPECT_EQ(orchestra.spare(0), victim);
    EXPECT_EQ(victim->getAliveGain(), 0.0f);

    // The stolen voice fades out from the spare table within a block while the new note starts.
    orchestra.m_engine.play(*voice, 72);
    orchestra.m_engine.render(1);
    EXPECT_TRUE(victim->isFinished());
    EXPECT_FALSE(voice->isFinished());
}

TEST(VoiceFactory, EquallyQuietVoicesGoInScanOrder)
{
    Orchestra orchestra;
    orchestra.fill({ { 50, 40 }, { 250, 40 } }, true);
    orchestra.m_engine.render(kOldBlocks);
    cSynthVoice* first = orchestra.active(50);
    cSynthVoice* second = orchestra.active(250);
    orchestra.startNote(); // steals slot 50; its new note is too young to be taken next
    EXPECT_EQ(orchestra.spare(0), first);
    orchestra.startNote();
    EXPECT_EQ(orchestra.spare(1), second);
}

TEST(VoiceFactory, AVoiceExactlyAtTheMinimumAgeIsStolenBeforeOlderLouderOnes)
{
    constexpr int kMinimumAgeBlocks = static_cast<int>(cSynthVoiceFactory::kMinimumStealAge) / kDspBlockSize;
    static_assert(kMinimumAgeBlocks * kDspBlockSize == static_cast<int>(cSynthVoiceFactory::kMinimumStealAge));
    Orchestra orchestra;
    // Slots 0 to 159 start ten blocks earlier and wait at level 1.0; slot 200 sounds quietly.
    for (int i = 0; i < kVoices / 2; ++i)
        orchestra.startNote(127, kWaitingTag);
    orchestra.m_engine.render(10);
    for (int i = kVoices / 2; i < kVoices; ++i)
        orchestra.startNote(i == 200 ? 40 : 127, i == 200 ? kSoundingTag : kWaitingTag);
    orchestra.m_engine.render(kMinimumAgeBlocks);
    cSynthVoice* victim = orchestra.active(200);
    ASSERT_EQ(victim->getStealAge(), cSynthVoiceFactory::kMinimumStealAge);
    ASSERT_GT(orchestra.active(0)->getStealAge(), cSynthVoiceFactory::kMinimumStealAge);
    ASSERT_LT(victim->getStealLevel(), orchestra.active(0)->getStealLevel());
    const std::string expected = killLine(*victim);

    CapturedLog log({ cLog::kInfo });
    orchestra.factory().allocateVoice();
    EXPECT_EQ(orchestra.spare(0), victim);
    EXPECT_EQ(log.lines(), std::vector<std::string> { expected })
        << "no retry: the voice at the minimum age counts as old enough";
}

TEST(VoiceFactory, SparesAreHandedOutInTableOrderAfterTheLastVictimHasFinished)
{
    Orchestra orchestra;
    orchestra.fill();
    orchestra.m_engine.render(kOldBlocks);
    const std::vector<cSynthVoice*> spares = { orchestra.spare(0), orchestra.spare(1), orchestra.spare(2) };
    for (int i = 0; i < 3; ++i)
    {
        // Equally loud: the scan from slot 0 meets slot i first; the new notes are too young.
        cSynthVoice* victim = orchestra.active(i);
        EXPECT_EQ(orchestra.startNote(), spares[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(orchestra.spare(i), victim) << i;
        orchestra.m_engine.render(1);
        ASSERT_TRUE(victim->isFinished()) << i;
    }
}

TEST(VoiceFactory, RetriesWithoutTheAgeLimitWhenAllVoicesAreYoung)
{
    Orchestra orchestra;
    orchestra.fill({ { 77, 40 } });
    orchestra.m_engine.render(10);
    cSynthVoice* victim = orchestra.active(77);
    const std::string expected = killLine(*victim);

    CapturedLog log({ cLog::kInfo });
    orchestra.factory().allocateVoice();
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "INFO KILL(F): RETRY!", expected }));
    EXPECT_EQ(orchestra.spare(0), victim);
}

TEST(VoiceFactory, AKilledVoiceIsNotTakenAgain)
{
    Orchestra orchestra;
    orchestra.fill({ { 123, 40 }, { 200, 60 } }, true);
    orchestra.m_engine.render(kOldBlocks);
    cSynthVoice* killed = orchestra.active(123);
    killed->kill(); // as the synth's kill-all does; it has not finished yet
    EXPECT_EQ(killed->getStealLevel(), 1.0f);
    EXPECT_EQ(killed->getStealAge(), 0u);

    cSynthVoice* next = orchestra.active(200);
    orchestra.factory().allocateVoice();
    EXPECT_EQ(orchestra.spare(0), next);
    EXPECT_EQ(orchestra.active(123), killed);
}

TEST(VoiceFactory, EveryVoiceTooLoudStillEndsWithAVictim)
{
    Orchestra orchestra;
    setGenerator(orchestra.m_loud, kXGenAttenuation, -260); // gain 20: levels above 10
    orchestra.fill();
    orchestra.m_engine.render(kOldBlocks);
    ASSERT_GT(orchestra.active(0)->getStealLevel(), 10.0f);
    cSynthVoice* first = orchestra.active(0); // the scan starts at slot 0
    const std::string expected = killLine(*first);

    CapturedLog log({ cLog::kInfo });
    cSynthVoice* voice = orchestra.factory().allocateVoice();
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "INFO KILL(F): RETRY!", expected }));
    EXPECT_EQ(orchestra.spare(0), first);
    EXPECT_EQ(orchestra.active(0), voice);
}

TEST(VoiceFactory, VoiceStolenBeforeItsFirstBlockNeverSounds)
{
    Orchestra orchestra;
    orchestra.fill(); // all queued, none rendered
    cSynthVoice* victim = orchestra.active(0);
    cSynthVoice* voice = orchestra.startNote();
    EXPECT_EQ(orchestra.spare(0), victim);
    orchestra.m_engine.render(5);
    EXPECT_TRUE(victim->isFinished());
    EXPECT_EQ(victim->getAge(), 0u); // dropped without rendering
    EXPECT_FALSE(voice->isFinished());
    EXPECT_EQ(orchestra.m_engine.m_processor->getPolyphonyJobCount(), kVoices);
}

TEST(VoiceFactory, ASpareStillFadingIsPassedOverForAFinishedOne)
{
    Orchestra orchestra;
    // Slot 0 waits: its level 1.0 is below the others' (a gain of 2 lifts them to about 1.46),
    // and killed, it fades only once its delay is over.
    setGenerator(orchestra.m_loud, kXGenAttenuation, -60);
    ASSERT_EQ(orchestra.startNote(127, kWaitingTag), orchestra.active(0));
    for (int i = 1; i < kVoices; ++i)
        orchestra.startNote();
    orchestra.m_engine.render(kOldBlocks);
    cSynthVoice* delayed = orchestra.active(0);

    // One steal per slot: the delayed voice first, then every loud one; each new note is too
    // young to be taken in the same round.
    for (int i = 0; i < kVoices; ++i)
    {
        cSynthVoice* voice = orchestra.startNote();
        EXPECT_EQ(voice, orchestra.active(i)) << i;
    }
    EXPECT_EQ(orchestra.spare(0), delayed);
    orchestra.m_engine.render(1);
    EXPECT_FALSE(delayed->isFinished());
    for (int i = 1; i < kVoices; ++i)
        ASSERT_TRUE(orchestra.spare(i)->isFinished()) << i;

    // The spare due is the delayed voice, still not finished: the next one is handed out.
    cSynthVoice* next = orchestra.spare(1);
    cSynthVoice* voice = orchestra.factory().allocateVoice();
    EXPECT_EQ(voice, next);
    EXPECT_TRUE(voice->isFinished());
    EXPECT_EQ(orchestra.spare(0), delayed);
}

TEST(VoiceFactory, MoreStealsThanVoicesBeforeTheNextBlockLoseNoNewNote)
{
    Orchestra orchestra;
    orchestra.fill();
    orchestra.m_engine.render(5);

    CapturedLog log({ cLog::kWarning, cLog::kError });
    std::vector<std::pair<cSynthVoice*, std::uint32_t>> notes;
    for (int i = 0; i < 2 * kVoices + 60; ++i)
    {
        cSynthVoice* voice = orchestra.startNote(127 - i % 40);
        ASSERT_NE(voice, nullptr);
        notes.emplace_back(voice, voice->getSerial());
    }
    orchestra.m_engine.render(3);
    EXPECT_TRUE(log.lines().empty());

    // Every note still in the active table sounds, the last one among them; every other voice
    // has finished without sounding on.
    std::set<const cSynthVoice*> activeVoices;
    for (int i = 0; i < kVoices; ++i)
    {
        const cSynthVoice* voice = orchestra.active(i);
        activeVoices.insert(voice);
        EXPECT_FALSE(voice->isFinished()) << i;
        EXPECT_GT(voice->getAge(), 0u) << i;
        EXPECT_GT(voice->getLevel(), 0.0f) << i;
    }
    EXPECT_EQ(activeVoices.size(), static_cast<std::size_t>(kVoices));
    EXPECT_EQ(activeVoices.count(notes.back().first), 1u);
    EXPECT_EQ(notes.back().first->getSerial(), notes.back().second);
    for (int i = 0; i < kVoices; ++i)
        EXPECT_TRUE(orchestra.spare(i)->isFinished()) << i;
    EXPECT_EQ(orchestra.m_engine.m_processor->getPolyphonyJobCount(), kVoices);
    for (float sample : orchestra.m_engine.m_left)
        ASSERT_TRUE(std::isfinite(sample));
}
