/*
 * Connects manuals to fake channels and checks how they find, share, feed and give up their organ
 * object. A manual derives a path from its channel's program, and manuals with the same path meet
 * in one slot of a shared map, where the first to arrive creates the organ and the last to leave
 * deletes it. In between, the manual's keyboard decides which key events get through to the organ.
 * A journal organ writes the calls down in order, so a test can compare whole sequences.
 */
#include "cPluginManualBase.h"

#include "InstrumentTestSupport.h"
#include "cPluginComponent.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An organ object that writes what reaches it into a journal, and counts the living ones.
class JournalOrgan : public cPluginCommonOrgan
{
public:
    // The count is a reference to one outside the organ, so it can still be read after the organ
    // is deleted.
    JournalOrgan(std::shared_ptr<Journal> journal, int& alive) : m_writer("organ", std::move(journal)), m_alive(alive)
    {
        ++m_alive;
    }
    ~JournalOrgan() override { --m_alive; }

    // In the four registration calls the base class runs first, so a journal line means that its
    // work is done. The key and controller calls further down only write their line and pass
    // nothing to the base.
    void onRegisterCommon(cPluginManualBase* manual) override
    {
        cPluginCommonOrgan::onRegisterCommon(manual);
        m_writer.note("registerCommon " + std::to_string(manual->getManualIndex()));
    }
    void onUnregisterCommon(cPluginManualBase* manual) override
    {
        cPluginCommonOrgan::onUnregisterCommon(manual);
        m_writer.note("unregisterCommon " + std::to_string(manual->getManualIndex()));
    }
    void onRegisterManual(cPluginManualBase* manual) override
    {
        cPluginCommonOrgan::onRegisterManual(manual);
        m_writer.note("registerManual " + std::to_string(manual->getManualIndex()));
    }
    void onUnregisterManual(cPluginManualBase* manual) override
    {
        cPluginCommonOrgan::onUnregisterManual(manual);
        m_writer.note("unregisterManual " + std::to_string(manual->getManualIndex()));
    }
    void onKeyOn(int manual, int key, int velocity) override
    {
        m_writer.note("keyOn " + JournalWriter::pair(manual, key) + " " + std::to_string(velocity));
    }
    void onKeyOff(int manual, int key, int velocity) override
    {
        m_writer.note("keyOff " + JournalWriter::pair(manual, key) + " " + std::to_string(velocity));
    }
    void onControlChange(int manual, int cc, int value) override
    {
        m_writer.note("cc " + JournalWriter::pair(manual, cc) + " " + std::to_string(value));
    }
    void onAllKeyOff(int manual) override { m_writer.note("allKeyOff " + std::to_string(manual)); }

private:
    JournalWriter m_writer;
    int& m_alive;
};

// A manual whose organ object is a journal organ, or none when making it fails.
class JournalManual : public cPluginManualBase
{
public:
    JournalManual(std::shared_ptr<Journal> journal, int& alive, bool fails = false)
        : m_journal(std::move(journal)), m_alive(alive), m_fails(fails)
    {}

    // The organ belongs to the manuals of its path together: it is deleted when the last of them
    // disconnects, not with the manual that made it. A null return plays a failed creation.
    cPluginCommonBase* createCommon() override { return m_fails ? nullptr : new JournalOrgan(m_journal, m_alive); }
    // The three numbers are bank LSB, bank MSB and program / 3: program 5 with MSB 1 and LSB 2
    // gives 2/1/1.
    void connectCommon() override { cPluginManualBase::connectCommon("/plugin/tonewheel/%d/%d/%d"); }

private:
    std::shared_ptr<Journal> m_journal;
    int& m_alive;
    bool m_fails;
};

// Manuals on fake channels that share one synth-wide slot map, as the synth's channels do.
class ManualOrgan : public testing::Test
{
protected:
    ManualOrgan()
    {
        m_bank.addZone("Tone");
        m_bank.setPluginType(8);
        m_preset = m_bank.finish();
    }

    // The pipe disconnects every manual before deleting it.
    ~ManualOrgan() override
    {
        // Runs before any member is destroyed, so the slots, the journal and the count still exist
        // when a disconnect deletes an organ that uses them.
        for (std::size_t i = 0; i < m_manuals.size(); ++i)
        {
            if (m_manuals[i]->isConnected())
                m_manuals[i]->disconnect(m_channels[i].get());
        }
    }

    // A manual on its own channel playing the program and banks.
    JournalManual& manual(int program, int bankMsb = 0, int bankLsb = 0, bool fails = false)
    {
        // Programs, channels and manuals grow together here, so one index finds all three. The
        // manual is held by pointer, which keeps the returned reference valid when the vector
        // grows.
        m_programs.emplace_back(static_cast<std::uint16_t>(program), static_cast<std::uint16_t>(bankMsb),
                                static_cast<std::uint16_t>(bankLsb));
        m_channels.push_back(std::make_unique<SharingChannel>(m_slots));
        m_channels.back()->m_preset = m_preset;
        m_manuals.push_back(std::make_unique<JournalManual>(m_journal, m_alive, fails));
        reconnect(static_cast<int>(m_manuals.size()) - 1);
        return *m_manuals.back();
    }
    // The manual reads its channel's program when it connects.
    void reconnect(int index)
    {
        // The channels share one preset, so the program has to be written into it just before the
        // connect; connecting another manual overwrites it.
        m_preset->m_program = m_programs[static_cast<std::size_t>(index)];
        m_manuals[static_cast<std::size_t>(index)]->connect(channelOf(index));
    }
    cPluginContainer* channelOf(int index) { return m_channels[static_cast<std::size_t>(index)].get(); }
    Journal take()
    {
        // Emptied in place, because the organs hold this same journal and go on writing to it.
        Journal lines = *m_journal;
        m_journal->clear();
        return lines;
    }

    // A fake channel whose shared slots are those of the test.
    class SharingChannel : public FakeChannel
    {
    public:
        explicit SharingChannel(cSynthSharedMap& slots) : m_slots(slots) {}
        cSynthSharedObject* getSharedObject(std::string_view name) override { return m_slots.getSharedObject(name); }

    private:
        cSynthSharedMap& m_slots;
    };

    InstrumentTestBank m_bank;
    cXPreset* m_preset = nullptr;
    cSynthSharedMap m_slots;
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    int m_alive = 0;
    std::vector<cXProgram> m_programs;
    std::vector<std::unique_ptr<SharingChannel>> m_channels;
    // Declared last and so destroyed first, while the channels, slots and count that the manuals
    // refer to still exist.
    std::vector<std::unique_ptr<JournalManual>> m_manuals;
};
} // namespace

TEST_F(ManualOrgan, ProgramsChooseTheManualAndThePathOfOneSharedOrgan)
{
    struct Case
    {
        int program;
        int bankMsb;
        int bankLsb;
        const char* path;
        int manualIndex;
    };
    // The program divided by 3 is the organ and the remainder the manual: 3 is manual 0 of organ
    // 1, and 5 is manual 2 of it.
    const Case cases[] = {
        { 0, 0, 0, "/plugin/tonewheel/0/0/0", 0 }, { 1, 0, 0, "/plugin/tonewheel/0/0/0", 1 },
        { 2, 0, 0, "/plugin/tonewheel/0/0/0", 2 }, { 3, 0, 0, "/plugin/tonewheel/0/0/1", 0 },
        { 5, 1, 2, "/plugin/tonewheel/2/1/1", 2 },
    };
    for (const Case& c : cases)
    {
        JournalManual& m = manual(c.program, c.bankMsb, c.bankLsb);
        EXPECT_STREQ(m.getPath(), c.path) << c.program;
        EXPECT_EQ(m.getManualIndex(), c.manualIndex) << c.program;
        EXPECT_TRUE(m.isAttached());
    }
    EXPECT_EQ(m_alive, 3) << "one organ per path";
    EXPECT_EQ(m_manuals[0]->getCommon(), m_manuals[1]->getCommon());
    EXPECT_EQ(m_manuals[0]->getCommon(), m_manuals[2]->getCommon());
    EXPECT_NE(m_manuals[0]->getCommon(), m_manuals[3]->getCommon());
    EXPECT_EQ(m_slots.getSharedObject("/plugin/tonewheel/0/0/0")->m_userCount, 3);
    const Journal lines = take();
    // Whichever manual arrives first registers the organ, whatever its index. Programs 0 and 3
    // both open an organ as manual 0, and program 5 opens one as manual 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "organ registerCommon 0"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "organ registerCommon 2"), 1);
    EXPECT_EQ(lines.front(), "organ registerCommon 0") << "the first manual registers the organ, then itself";
    EXPECT_EQ(lines[1], "organ registerManual 0");
}

TEST_F(ManualOrgan, AnOrganKeySoundsFromItsFirstPressUntilNothingHoldsIt)
{
    JournalManual& upper = manual(0);
    // Drops the registration lines, so the comparison at the end starts with the first controller.
    take();
    upper.controlChange(64, 127);
    upper.keyOn(60, 100);
    // The damper is down, so the key sounds on and the organ is told nothing yet.
    upper.keyOff(60, 40);
    upper.keyOn(60, 90); // held by the damper: not struck again
    upper.keyOff(60, 30);
    // The second press finds the key still listed and adds no second entry.
    EXPECT_EQ(upper.getKeyboard().getKeyCount(), 1);
    EXPECT_EQ(upper.getKeyboard().getKey(0).m_state, KeyStateSustained);
    upper.keyOn(62, 80);
    upper.controlChange(66, 127); // catches 62, not 60, which only the damper holds
    upper.keyOff(62, 20);
    EXPECT_EQ(upper.getKeyboard().getKey(1).m_state, KeyStateSostenutoSustained);
    // Releases key 60, which only the damper held. The organ gets velocity 64, not the 40 or 30 of
    // the fingers, since the key ends by a pedal.
    upper.controlChange(64, 0);
    // With key 60 gone from the list, 62 has moved up to index 0.
    ASSERT_EQ(upper.getKeyboard().getKeyCount(), 1);
    EXPECT_EQ(upper.getKeyboard().getKey(0).m_state, KeyStateSostenuto) << "62 is left to the sostenuto";
    upper.controlChange(66, 0);
    EXPECT_EQ(upper.getKeyboard().getKeyCount(), 0);
    // The keyboard acts on a controller before the organ hears it.
    const Journal expected = { "organ cc 0 64 127",    "organ keyOn 0 60 100", "organ keyOn 0 62 80",
                               "organ cc 0 66 127",    "organ keyOff 0 60 64", "organ cc 0 64 0",
                               "organ keyOff 0 62 64", "organ cc 0 66 0" };
    EXPECT_EQ(take(), expected);
}

TEST_F(ManualOrgan, ControllersThatTheManualTurnsIntoOthers)
{
    JournalManual& lower = manual(1);
    lower.controlChange(64, 127);
    lower.keyOn(60, 100);
    lower.keyOff(60, 40);
    take();
    lower.controlChange(121, 5);
    EXPECT_TRUE(take().empty()) << "a non-zero reset reaches the keyboard only";
    // The organ gets the value 0 for the three controllers 64, 66 and 67, but no key-off: in the
    // keyboard the damper still holds key 60.
    lower.controlChange(121, 0);
    EXPECT_EQ(take(), (Journal { "organ cc 1 64 0", "organ cc 1 66 0", "organ cc 1 67 0" }));
    EXPECT_EQ(lower.getKeyboard().getKeyCount(), 1) << "the keyboard keeps its damper";
    EXPECT_TRUE(lower.getKeyboard().isDamperDown());

    m_channels[0]->setController(7, 90); // as the channel does before passing it on
    lower.controlChange(7, 90);
    lower.programChange();
    // The 20 does not get through: both volume lines in the journal carry the 90 that was set
    // before the program change.
    lower.controlChange(7, 20);
    EXPECT_EQ(take(), (Journal { "organ cc 1 7 90", "organ cc 1 7 90" })) << "latched at the program change";

    // This ends key 60 although the damper is still down. Its own key-off comes first, then the
    // call for the whole manual.
    lower.controlChange(123, 0);
    EXPECT_EQ(take(), (Journal { "organ keyOff 1 60 64", "organ allKeyOff 1" }));
    EXPECT_EQ(lower.getKeyboard().getKeyCount(), 0);
}

TEST_F(ManualOrgan, TheLastManualDeletesTheOrganAndANewOneStartsFresh)
{
    manual(0);
    manual(1);
    manual(2);
    take();
    // Manual 0 connects first in each round and so makes the organ. The orders let it leave first,
    // last and in the middle, so the organ has to outlive its maker.
    const int orders[][3] = { { 0, 1, 2 }, { 2, 1, 0 }, { 1, 0, 2 } };
    for (const auto& order : orders)
    {
        for (int i : order)
        {
            m_manuals[static_cast<std::size_t>(i)]->disconnect(channelOf(i));
            EXPECT_EQ(m_manuals[static_cast<std::size_t>(i)]->getCommon(), nullptr);
        }
        EXPECT_EQ(m_alive, 0);
        const Journal lines = take();
        ASSERT_GE(lines.size(), 2u);
        // Leaving reverses arriving: the manual is unregistered first and the organ after it.
        EXPECT_EQ(lines[lines.size() - 2], "organ unregisterManual " + std::to_string(order[2]));
        EXPECT_EQ(lines.back(), "organ unregisterCommon " + std::to_string(order[2]));
        // The slot stays in the map but holds no organ, so the next manual to connect makes a new
        // one.
        EXPECT_TRUE(m_slots.getSharedObject("/plugin/tonewheel/0/0/0")->isEmpty());
        for (int i : { 0, 1, 2 })
            reconnect(i);
        EXPECT_EQ(m_alive, 1) << "a fresh organ";
        EXPECT_EQ(m_slots.getSharedObject("/plugin/tonewheel/0/0/0")->m_userCount, 3);
        // The next order again starts with three connected manuals and an empty journal.
        take();
    }
}

TEST_F(ManualOrgan, AFailedOrganLeavesTheManualsSilentAndTheirTeardownHarmless)
{
    JournalManual& upper = manual(0, 0, 0, true);
    JournalManual& lower = manual(1, 0, 0, true);
    // Being attached means having a slot, not an organ. Both manuals count as users of the slot,
    // and the number must be back at 0 once both have left.
    EXPECT_TRUE(upper.isAttached());
    EXPECT_EQ(upper.getCommon(), nullptr);
    upper.keyOn(60, 100);
    lower.controlChange(7, 100);
    EXPECT_TRUE(take().empty());
    upper.disconnect(channelOf(0));
    lower.disconnect(channelOf(1));
    EXPECT_EQ(m_slots.getSharedObject("/plugin/tonewheel/0/0/0")->m_userCount, 0);
}

TEST_F(ManualOrgan, DisconnectFromAnotherChannelIsRefused)
{
    JournalManual& upper = manual(0);
    // Only supplies a second channel, the wrong container for the first manual.
    manual(3);
    CapturedLog log({ 3 });
    upper.disconnect(channelOf(1));
    // Exactly one error is logged and the manual stays as it was, so its own channel can still
    // disconnect it.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string> { "ERROR Cannot disconnect plugin because of different container!!" }));
    EXPECT_TRUE(upper.isConnected());
    EXPECT_TRUE(upper.isAttached());
    upper.disconnect(channelOf(0));
    EXPECT_FALSE(upper.isConnected());
}

TEST_F(ManualOrgan, WithoutAPresetThereIsNoOrgan)
{
    m_channels.push_back(std::make_unique<SharingChannel>(m_slots));
    // Not kept in m_manuals, so the fixture's destructor does not reach it and the test has to
    // disconnect it itself.
    JournalManual lonely(m_journal, m_alive);
    lonely.connect(m_channels.back().get());
    EXPECT_FALSE(lonely.isAttached());
    lonely.keyOn(60, 100);
    // The keyboard keeps track of its keys even with no organ to hear them.
    EXPECT_EQ(lonely.getKeyboard().getKeyCount(), 1);
    EXPECT_TRUE(take().empty());
    lonely.disconnect(m_channels.back().get());
}
