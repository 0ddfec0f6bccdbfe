#include "FuzzSynth.h"

#include "FuzzSupport.h"
#include "support/Sf2Writer.h"

#include "cLog.h"
#include "cMidiEvent.h"
#include "cSynthVoice.h"
#include "cSynthVoiceFactory.h"
#include "cXfont.h"

#include <cmath>
#include <cstdio>

namespace fuzz
{
void ReplyCounter::onUserVar0(const cMidiEventUserVar0& event)
{
    require(event.m_count == 0 || event.getText() != nullptr);
    ++m_replies;
}

void ReplyCounter::onSysex(const cMidiEventSysex& event)
{
    require(event.m_count >= 2 && event.m_bytes[0] == 0xF0 && event.m_bytes[event.m_count - 1] == 0xF7);
    ++m_replies;
}

FuzzSynth::FuzzSynth()
{
    cCurTime::setManual(true);
    m_renderer.setMasterParticipates(true);
    m_renderer.startWorkers();
    m_synth.setAudioProcessor(&m_renderer);
    m_synth.setReplyHandler(&m_replies);
    // Room for a few copies of the check bank, so a load can also be refused for memory.
    m_synth.setMaxFontMemory(256 * 1024);
}

FuzzSynth::~FuzzSynth()
{
    m_synth.detachChannels();
    m_synth.clearAudioProcessor(&m_renderer);
    m_renderer.stop();
    m_synth.clearFontList();
    cCurTime::setManual(false);
}

bool FuzzSynth::writeCheckBank(const std::string& path)
{
    Sf2Writer bank;
    bank.setName("Check");
    bank.addSample(Sf2Writer::loopedSine("Tone", 48, 100));
    bank.addInstrument("Tone").addZone().sample(0);
    bank.addPreset("Tone", 0, 0).pluginType(0).addZone().instrument(0);
    const Sf2Writer::Bytes bytes = bank.build();
    return writeFile(path, bytes.data(), bytes.size());
}

void FuzzSynth::command(const std::string& text)
{
    m_synth.onUserVar0(cMidiEventUserVar0(text.c_str()));
}

void FuzzSynth::sysex(const std::uint8_t* bytes, std::uint32_t count)
{
    m_synth.onSysex(cMidiEventSysex(bytes, count));
}

float FuzzSynth::render(int blocks)
{
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[] = { left, right };
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        m_renderer.process(outputs, kDspBlockSize);
        for (int i = 0; i < kDspBlockSize; ++i)
        {
            require(std::isfinite(left[i]) && std::isfinite(right[i]));
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
        }
    }
    return peak;
}

void FuzzSynth::requirePlays(bool loadCheckBank)
{
    if (loadCheckBank)
    {
        // Every listed bank goes first (the list holds at most 64), so the check bank fits.
        const std::vector<cXfont*>& fonts = *m_synth.getFontList();
        for (int i = 0; i < 64 && !fonts.empty(); ++i)
            m_synth.unloadFont(std::string(fonts.front()->m_fileName));
        require(fonts.empty());
        m_synth.deleteRetiredFonts();
        command("SETBLOCK 0");
        command(std::string("LOAD ") + kCheckBank);
    }
    // What a host sends to bring a part back to its defaults.
    m_synth.onControlChange(cMidiEventControlChange(0, 121, 0));
    m_synth.onControlChange(cMidiEventControlChange(0, 0, 0));
    m_synth.onControlChange(cMidiEventControlChange(0, 32, 0));
    m_synth.onProgramChange(cMidiEventProgramChange(0, 0));
    render(2);
    // Parameters may move the key or the level, so the check asks for a voice, not for a pitch.
    m_synth.onControlChange(cMidiEventControlChange(0, 120, 0));
    render(8);
    m_synth.onNoteOn(cMidiEventNoteOn(0, kCheckKey, 100));
    render(4);
    cSynthVoiceFactory& factory = *m_synth.getVoiceFactory();
    bool sounding = false;
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount && !sounding; ++slot)
        sounding = !factory.getActiveVoice(slot)->isFinished();
    require(sounding);
    m_synth.onNoteOff(cMidiEventNoteOff(0, kCheckKey, 64));
    render(2);
}
} // namespace fuzz
