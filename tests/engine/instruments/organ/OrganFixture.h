#pragma once

#include "SynthModelFixture.h"
#include "cPluginManualBase.h"

// A multi-manual organ through the synth: organ 1 of the bank, programs 3, 4 and 5 (its Upper,
// Lower and Pedal manuals), each played on its own channel 0, 1, 2.
class OrganFixture : public SynthModelFixture
{
protected:
    static constexpr int kFirstProgram = 3;
    static constexpr int kUpper = 0;
    static constexpr int kLower = 1;
    static constexpr int kPedal = 2;

    // Loads the bank and selects the three manuals with their channels' volume at 127.
    void startOrgan()
    {
        m_font = m_bank.load();
        ASSERT_NE(m_font, nullptr);
        m_synth.addFont(m_font.get());
        for (int m = 0; m < 3; ++m)
        {
            m_synth.onControlChange(cMidiEventControlChange(m, 7, 127));
            m_synth.onProgramChange(cMidiEventProgramChange(m, kFirstProgram + m));
        }
        wait(1000);
        ASSERT_NE(manual(kUpper), nullptr);
        ASSERT_NE(manual(kUpper)->getCommon(), nullptr);
    }

    cPluginManualBase* manual(int m) const { return model<cPluginManualBase>(m); }
    template <typename Organ>
    Organ* common() const
    {
        return dynamic_cast<Organ*>(manual(kUpper)->getCommon());
    }
    void keyOn(int m, int key, int velocity = 100) { m_synth.onNoteOn(cMidiEventNoteOn(m, key, velocity)); }
    void keyOff(int m, int key) { m_synth.onNoteOff(cMidiEventNoteOff(m, key, 64)); }
    void parameter(int m, int id, int value) { manual(m)->parameterChange(id, value); }
    void controller(int m, int cc, int value) { m_synth.onControlChange(cMidiEventControlChange(m, cc, value)); }

    // Clears the channels with keys still held; true once the organ's effect unit has left
    // the effects list (bounded), which then holds only the master reverb.
    bool clearChannelsAndWaitForTheEffectUnit(Lines& lines)
    {
        CapturedLog log({ 1 });
        m_synth.detachChannels();
        m_processor.commit(); // what the synth does after each event
        render();
        lines = log.lines();
        for (int blocks = 0; blocks < 100000 && m_synth.getEffectsJobCount() > 1; ++blocks)
            render();
        return m_synth.getEffectsJobCount() == 1;
    }
};
