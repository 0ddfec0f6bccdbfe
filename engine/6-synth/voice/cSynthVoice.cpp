/*
 * Turns a zone's generators, modulated by the channel's state and the note, into the settings of
 * one DSP voice, and hands that voice to the audio processor to play and release. init prepares
 * the voice for a note and has to run first, since later calls read the container it stores;
 * noteOn then resolves key, velocity and root key, and setupAll sends every parameter group to the
 * generator. While the note sounds, updateModulators recomputes only the groups that a changed
 * source affects. Values pass through getValue, which modulates a copy of the zone's generator
 * with this voice as the source of modulator input. After noteOff the damper pedal can still
 * stretch the running release.
 */
#include "cSynthVoice.h"

#include "cXConveter.h"
#include "cXGenerator.h"
#include "cXSample.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cLog.h"
#include "cSynthInterfaces.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Which parameter group depends on a generator.
enum RecalcFlag : std::uint8_t
{
    // Each group has its own bit, so one mask can ask for several groups at once.
    kRecalcVolume = 1,
    kRecalcFilter = 2,
    kRecalcPitch = 4,
    kRecalcVibLfo = 8,
    kRecalcModLfo = 16
};

// Builds the table at compile time. A generator not listed keeps 0 and belongs to no group:
// envelope times, for example, are read in setupAll and not again when a source changes. A new
// generator that must follow its modulators during a note needs an entry here.
constexpr std::array<std::uint8_t, kXGeneratorCount> makeRecalcFlags()
{
    std::array<std::uint8_t, kXGeneratorCount> flags {};
    for (std::uint32_t id : { kXGenAttenuation, kXGenPanpot, kXGenModLfoToVolume })
        flags[id] = kRecalcVolume;
    for (std::uint32_t id : { kXGenFilterType, kXGenFilterCutoff, kXGenFilterResonance, kXGenModEnvelopeToFilterCutoff,
                              kXGenModLfoToFilterCutoff })
        flags[id] = kRecalcFilter;
    for (std::uint32_t id :
         { kXGenCoarseTune, kXGenFineTune, kXGenModLfoToPitch, kXGenVibLfoToPitch, kXGenModEnvelopeToPitch })
        flags[id] = kRecalcPitch;
    flags[kXGenVibLfoFrequency] = kRecalcVibLfo;
    flags[kXGenModLfoFrequency] = kRecalcModLfo;
    return flags;
}

constexpr std::array<std::uint8_t, kXGeneratorCount> kRecalcFlags = makeRecalcFlags();

// At this key the key scaling of hold and decay times adds nothing.
constexpr int kKeyScalingCentre = 60;
// An exponential fall never quite reaches its target, so the range says how far down counts as
// complete: 100 dB is a factor of 100000 in amplitude.
constexpr float kAmpEnvelopeRangeDb = 100.0f;
constexpr float kPortamentoHoldSeconds = 0.002f;
// Limits the glide to two semitones either way, however far apart the keys are.
constexpr std::int32_t kMaxPortamentoCents = 200;
// Random tune: the draw's remainder by 2000, centred by 1000, scales the generator in 1/1000.
constexpr std::int32_t kRandomSpan = 2000;
constexpr std::int32_t kRandomCentre = 1000;

// Share of the decay time that the half-pedal adds to the release time, over 0..127.
constexpr float kHalfPedalMaxShare = 0.125f;

// Share of the decay time for each pedal value: 0 up to the threshold, a straight line from there
// to kPedalDown, then the full share. Halfway along the line the share is 0.0625. The division
// cannot be by zero, because its branch needs a value strictly between the two limits.
struct cHalfPedalCurve
{
    float share[cMidiCC::kControllerCount];

    cHalfPedalCurve()
    {
        const int threshold = cXConveter::getHalfDamperThreshold();
        for (int i = 0; i < cMidiCC::kControllerCount; ++i)
        {
            if (i <= threshold)
                share[i] = 0.0f;
            else if (i < cMidiCC::kPedalDown)
                share[i] = static_cast<float>(i - threshold) / static_cast<float>(cMidiCC::kPedalDown - threshold) *
                           kHalfPedalMaxShare;
            else
                share[i] = kHalfPedalMaxShare;
        }
    }
};

// Built by the first voice constructed.
const cHalfPedalCurve& halfPedalCurve()
{
    // A local static is initialised once even when several threads arrive together, and is only
    // read afterwards.
    static const cHalfPedalCurve curve;
    return curve;
}

// Serial number of the next note-on, shared by every voice of the process.
std::atomic<std::uint32_t> s_nextSerial { 0 };

// Brings 64-bit intermediate results back to 32 bits by stopping at the limits, where a plain cast
// could turn a large positive value negative.
std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Gives the log a printable string even without a sample. The pointer belongs to the sample's
// name, so it is for immediate use only.
const char* sampleName(const cXSample* sample)
{
    return sample != nullptr ? sample->m_name.c_str() : "";
}
} // namespace

cSynthVoice::cSynthVoice()
{
    // The result is dropped on purpose: the call builds the table now, so that no pedal change
    // during a note has to.
    halfPedalCurve();
}

cSynthVoice::~cSynthVoice() = default;

// Puts back the defaults for the next note. Anything chosen for that note, such as setPortamento
// or latchChannelVolume, has to come after this call, which would clear it, and before noteOn,
// whose setup reads it. The container is kept as a plain pointer and must outlive its use here.
void cSynthVoice::init(cSynthVoiceContainer* container)
{
    m_container = container;
    m_active = false;
    m_busLine.clear();
    m_rxTuning = true;
    m_fixedTuning = false;
    m_damperReleaseActive = false;
    m_damperReleaseEnabled = false;
    m_voiceType = 0;
    m_volumeLatched = false;
    m_componentSource20 = 127;
    std::fill(std::begin(m_lineLevel), std::end(m_lineLevel), 1.0f);
    m_masterKeyTune = container->getMasterKeyTune();
    m_portamentoCents = 0;
    m_zoneVelocityOverride = -1;
    // Drawn here and kept, so that each later updatePitch applies the same detuning instead of
    // making the note jump.
    m_randomValue = cXConveter::getRandom();
    m_componentSource19 = 0;
    // A copy taken now: getSourceValue answers with it instead of the channel's current pedal
    // position.
    m_softPedal = container->getMidiChannel()->getController(cMidiCC::kSoftPedal);
    m_dspVoice.getGenerator().setAliveGain(0.0f);
}

void cSynthVoice::noteOn(int key, int velocity, const cXZoneIterator& iterator)
{
    // Relaxed order is enough, since the counter only has to hand out distinct numbers and guards
    // no other data. It wraps to 0 after 2^32 notes.
    m_serial = s_nextSerial.fetch_add(1, std::memory_order_relaxed);
    // A merge that fails leaves the zone without a sample rather than with the last one.
    m_zone.m_sample = nullptr;
    iterator.getVoiceZone(m_zone);
    const cXSample* sample = m_zone.m_sample;
    cLog::getInstance()->print(cLog::kInfo, "*** On Voice: %s-->%s (%d,%d)***", m_zone.m_name, sampleName(sample), key,
                               velocity);
    // Without a sample nothing is set up or queued, and the rest of the code may rely on
    // m_zone.m_sample being set.
    if (sample == nullptr)
        return;

    m_noteKey = key;
    m_noteVelocity = velocity;
    // Modulators of the overrides read the note's own key and velocity.
    m_playKey = key;
    m_playVelocity = velocity;
    // In these three generators -1 means no override. All are read before m_playKey and
    // m_playVelocity change, so one override cannot alter the modulators of another. With key 64
    // pressed and an override of 60, m_playKey becomes 60 while m_noteKey stays 64 for key scaling
    // and key tuning.
    const std::int32_t playKey = getValue(kXGenPlayKeyNumber);
    const std::int32_t playVelocity = getValue(kXGenPlayKeyVelocity);
    const std::int32_t rootKey = getValue(kXGenSampleRootKeyNumber);
    m_playKey = playKey != -1 ? playKey : key;
    m_playVelocity = playVelocity != -1 ? playVelocity : velocity;
    m_rootKey = rootKey != -1 ? rootKey : sample->m_rootKey;
    m_pitchCorrection = sample->m_pitchCorrection;
    m_sampleRate = sample->m_sampleRate;
    // An override given from outside wins over the zone's own velocity; a negative one means none.
    m_zoneKeyNoteVelocity = m_zoneVelocityOverride >= 0 ? m_zoneVelocityOverride : m_playVelocity;
    // Has to be known before setupAll, because updatePitch and the pitch bend range both depend on
    // it.
    m_rxTuning = getValue(kXGenRxTuning) != 0;

    // Only a spare handed out while every voice is busy can still be in the renderer's list.
    const bool stillQueued = !m_dspVoice.isFinished();
    // For a job that is not already queued, every parameter is in place before addVoice hands it
    // to the renderer.
    setupAll();
    m_active = true;
    m_releaseQueued = false;
    m_dspVoice.reset();

    cAudioProcessorThread* processor = m_container->getAudioProcessor();
    if (processor != nullptr && stillQueued)
        processor->removeVoice(&m_dspVoice); // taken out and added again, so it starts afresh
    if (processor == nullptr || processor->addVoice(&m_dspVoice) != 0)
    {
        // Never reaches the renderer: free again at once instead of busy for ever.
        m_dspVoice.setFinished();
        m_active = false;
    }
}

void cSynthVoice::noteOff()
{
    cLog::getInstance()->print(cLog::kInfo, "*** Off Voice: %s-->%s ***", m_zone.m_name, sampleName(m_zone.m_sample));
    if (m_dspVoice.isFinished())
        return;
    queueRelease();
    if (m_damperReleaseEnabled)
    {
        // From here on, damper changes that reach updateModulators also change the release; before
        // note-off they leave it alone.
        m_damperReleaseActive = true;
        // Records the time that setupAmpEnvelope already applied, so the call below changes the
        // envelope only if the pedal asks for a different one.
        m_damperReleaseTime = m_releaseTime;
        updateDamperRelease();
    }
}

// A voice that is already rendering needs only the gain. The check of m_releaseQueued keeps a kill
// after noteOff, or a second kill, from queueing the release again.
void cSynthVoice::kill()
{
    m_dspVoice.getGenerator().setAliveGain(0.0f);
    // A job that has not rendered yet would start at full gain: the renderer drops it instead.
    if (!m_dspVoice.isFinished() && !hasStarted() && !m_releaseQueued)
        queueRelease();
}

// The flag is set only when the processor accepts the release, so after a refusal a later kill can
// try again. Without a container or processor this does nothing.
void cSynthVoice::queueRelease()
{
    cAudioProcessorThread* processor = m_container != nullptr ? m_container->getAudioProcessor() : nullptr;
    if (processor != nullptr && processor->releaseVoice(&m_dspVoice) == 0)
        m_releaseQueued = true;
}

bool cSynthVoice::hasStarted() const
{
    // Every cycle a job runs adds a block to its age; note-on sets it to 0.
    return m_dspVoice.getAge() != 0;
}

// Supplies the inputs of the modulators. Key, velocity, soft pedal, a latched volume and the
// component sources come from the voice's own copies; pressure, pitch wheel and the other
// controllers are read from the channel at the moment of the call. An unknown index gives 0.
std::int16_t cSynthVoice::getSourceValue(int index)
{
    std::int32_t value = 0;
    switch (index)
    {
    case kXModSourceVelocity:
        value = m_playVelocity;
        break;
    case kXModSourceKey:
        value = m_playKey;
        break;
    case kXModSourcePolyPressure:
        value = m_playKey < cMidiCC::kControllerCount ? m_container->getMidiChannel()->getKeyPressure(m_playKey) : 0;
        break;
    case kXModSourceChannelPressure:
        value = m_container->getMidiChannel()->getChannelPressure();
        break;
    case kXModSourcePitchWheel:
        value = m_container->getMidiChannel()->getPitchBend();
        break;
    case kXModSourcePitchWheelSensitivity:
        // A voice that does not receive tuning reports a bend range of 0, whatever the channel
        // holds.
        value = m_rxTuning ? m_container->getMidiChannel()->getPitchBendRange() : 0;
        break;
    case kXModSourceZoneVelocity:
        value = getZoneVelocityValue();
        break;
    case kXModSourceComponent19:
        value = m_componentSource19;
        break;
    case kXModSourceComponent20:
        value = m_componentSource20;
        break;
    case kXModSourceController + cMidiCC::kSoftPedal:
        value = m_softPedal;
        break;
    case kXModSourceController + cMidiCC::kVolume:
        value = m_volumeLatched ? m_latchedVolume : m_container->getMidiChannel()->getController(cMidiCC::kVolume);
        break;
    default:
        if (index >= kXModSourceController && index < kXModSourceController + cMidiCC::kControllerCount)
            value = m_container->getMidiChannel()->getController(index - kXModSourceController);
        break;
    }
    // Keeps the low 16 bits rather than limiting the value: 40000 would come back as -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// Places the note's velocity within the zone's own range. For a zone of 64 to 127, velocity 96
// gives 32 * 127 / 64 = 63 and velocity 127 gives 125. A velocity outside the range is logged and
// gives 0.
int cSynthVoice::getZoneVelocityValue()
{
    const int low = m_zone.m_velocityLow;
    const int high = m_zone.m_velocityHigh;
    const int velocity = m_zoneKeyNoteVelocity;
    if (velocity > high || velocity < low)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid m_zoneKeyNoteVelocity in getZoneVelocityValue!!!");
        return 0;
    }
    // The added 1 keeps the divisor above zero in a zone of a single velocity, which gives 0. It
    // also keeps the result below 127.
    const int value = (velocity - low) * 127 / (high - low + 1);
    cLog::getInstance()->print(cLog::kInfo, "ZONE: %d, %d, %d", low, high, value);
    return value;
}

// Recomputes what depends on one changed source. kSourceAll takes a shorter path: volume, filter
// and pitch, then it returns before the LFO and damper steps.
void cSynthVoice::updateModulators(int source)
{
    if (source == kSourceAll)
    {
        updateVolume();
        updateFilter();
        updatePitch();
        return;
    }
    const std::uint8_t flags = m_zone.getSourceFlags(kRecalcFlags.data(), static_cast<int>(kRecalcFlags.size()),
                                                     static_cast<std::uint32_t>(source));
    if (flags & kRecalcVolume)
        updateVolume();
    if (flags & kRecalcFilter)
        updateFilter();
    if (flags & kRecalcPitch)
        updatePitch();
    if (flags & kRecalcVibLfo)
        updateVibLfo();
    if (flags & kRecalcModLfo)
        updateModLfo();
    // The pedal acts on the release directly and not through a generator, so the flags cannot
    // announce it.
    if (source == kXModSourceController + cMidiCC::kDamper)
        updateDamperRelease();
}

void cSynthVoice::updateDamperRelease()
{
    if (!m_damperReleaseActive)
        return;
    const int damper = m_container->getMidiChannel()->getController(cMidiCC::kDamper);
    float seconds = m_releaseTime;
    if (cMidiCC::isPedalDown(damper))
        seconds = m_decayTime;
    else if (damper > cXConveter::getHalfDamperThreshold())
        seconds = m_decayTime * halfPedalCurve().share[damper] + m_releaseTime;
    // Every change below counts its steps from the current one, so applying the same time again
    // would push the end of the release further away.
    if (seconds == m_damperReleaseTime)
        return;
    m_damperReleaseTime = seconds;

    // From the current step on, the release reaches its range in the new number of steps.
    cDspVoiceEnvADSR& envelope = m_dspVoice.getGenerator().getAmpEnvelope();
    cDspVoiceEnvExponetial& release = envelope.getReleaseStage();
    const std::uint32_t steps = envelope.secondsToSteps(seconds);
    release.setCoefficient(dspOnePoleCoefficient(static_cast<float>(steps), release.getRange()));
    // With the counter at 300 and 500 new steps the stage ends at 800. The sum is made in 64 bits
    // so that it cannot wrap to a short length, then held at kInfinite.
    const std::uint64_t length = static_cast<std::uint64_t>(release.getCounter()) + steps;
    release.setLength(static_cast<std::uint32_t>(std::min<std::uint64_t>(length, cDspVoiceEnvBase::kInfinite)));
}

// Cuts both sustain and release to zero length, for looped samples only; a sample without a loop
// keeps its envelope. It has to follow noteOn, whose setup decides the loop flag and makes the
// sustain infinite again.
void cSynthVoice::setImmediateRelease()
{
    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    if (!generator.getSample().getLoop())
        return;
    cDspVoiceEnvADSR& envelope = generator.getAmpEnvelope();
    envelope.getSustainStage().setLength(0);
    envelope.getReleaseStage().setLength(0);
    envelope.getReleaseStage().setCoefficient(1.0f);
}

// Ends only the sustain of a looped sample. Unlike setImmediateRelease, it leaves the release its
// own time and coefficient.
void cSynthVoice::clearReleaseState()
{
    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    if (generator.getSample().getLoop())
        generator.getAmpEnvelope().getSustainStage().setLength(0);
}

// Stores how far from the new key the pitch starts, in cents: from 61 to 60 gives 100, while from
// 67 to 60 gives 700, held to 200. Only the member changes here; setupPortamento passes it on at
// note-on.
void cSynthVoice::setPortamento(int fromKey, int toKey)
{
    const std::int64_t cents = (static_cast<std::int64_t>(fromKey) - toKey) * 100;
    m_portamentoCents =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(cents, -kMaxPortamentoCents, kMaxPortamentoCents));
    cLog::getInstance()->print(cLog::kInfo, "Portamento: %d->%d", fromKey, toKey);
}

// Freezes the channel volume as this voice's modulators see it. The first call wins, and later
// ones keep the value until init clears the latch.
void cSynthVoice::latchChannelVolume()
{
    if (m_volumeLatched)
        return;
    m_latchedVolume = m_container->getMidiChannel()->getController(cMidiCC::kVolume);
    m_volumeLatched = true;
}

// Modulates a copy, so the zone keeps its unmodulated value and repeated calls do not add up.
std::int32_t cSynthVoice::getValue(std::uint32_t id)
{
    cXGenerator generator = m_zone.get(id);
    m_zone.modulate(generator, *this);
    return generator.m_value;
}

float cSynthVoice::getSeconds(std::uint32_t id)
{
    return cXConveter::timecentsToSeconds(getValue(id));
}

// Shifts a time by the distance of the pressed key from key 60, before the conversion to seconds.
// Timecents are logarithmic, 1200 to a doubling: key 72 with 50 per key adds (60 - 72) * 50 =
// -600, which shortens the time to about 0.71 of itself. The product is made in 64 bits and
// limited afterwards.
float cSynthVoice::getKeyScaledSeconds(std::uint32_t id, std::uint32_t perKeyId)
{
    const std::int64_t timecents =
        getValue(id) + static_cast<std::int64_t>(kKeyScalingCentre - m_noteKey) * getValue(perKeyId);
    return cXConveter::timecentsToSeconds(clampToInt32(timecents));
}

// Sends the whole state of a note to the generator. It needs the sample, keys and rates that
// noteOn has resolved, and leaves m_decayTime and m_releaseTime behind for the damper.
void cSynthVoice::setupAll()
{
    m_dspVoice.setType(m_voiceType);
    setupSample();
    updatePitch();
    updateVolume();
    setupAmpEnvelope();
    setupModEnvelope();
    setupPortamento();
    updateModLfo();
    updateVibLfo();
    updateFilter();
    m_dspVoice.setBusLine(m_busLine);
}

void cSynthVoice::setupSample()
{
    const cXSample& sample = *m_zone.m_sample;
    const cXSampleData* data = sample.m_sampleData;
    cDspVoiceSample& target = m_dspVoice.getGenerator().getSample();
    // A sample without data is passed on as zero points, so pointers from the previous note do not
    // remain.
    if (data != nullptr)
        target.setData(data->m_samples.get(), data->m_samples24.get(), data->m_count, sample.m_start);
    else
        target.setData(nullptr, nullptr, 0, sample.m_start);

    // The zone's offsets move points only within the sample itself.
    const std::int64_t length = std::min<std::int64_t>(sample.m_end, std::numeric_limits<std::int32_t>::max());
    // Because length is at most the 32-bit maximum, every point limited by this also survives the
    // casts below unchanged.
    const auto within = [length](std::int64_t point) { return std::clamp<std::int64_t>(point, 0, length); };
    const std::int64_t end = within(length + getValue(kXGenEndAddressOffset));
    // Limited by the moved end, not by the sample's length: with 1000 points and an end offset of
    // -200 the end is 800, and a start offset of 900 becomes 800. A positive end offset changes
    // nothing, as the end is already at its limit.
    const std::int64_t startOffset = std::clamp<std::int64_t>(getValue(kXGenStartAddressOffset), 0, end);
    const std::int64_t loopStart =
        within(static_cast<std::int64_t>(sample.m_loopStart) + getValue(kXGenStartLoopAddress));
    const std::int64_t loopEnd = within(static_cast<std::int64_t>(sample.m_loopEnd) + getValue(kXGenEndLoopAddress));
    target.setPoints(static_cast<std::int32_t>(startOffset), static_cast<std::int32_t>(end),
                     static_cast<std::int32_t>(loopStart), static_cast<std::int32_t>(loopEnd));
    target.setSampleRate(static_cast<float>(sample.m_sampleRate));

    // 0 no loop, 1 loop, 2 loop until release; anything else plays without a loop.
    const std::int32_t mode = getValue(kXGenSamplePlayMode);
    target.setLoop(mode == 1 || mode == 2, mode == 2);
}

void cSynthVoice::updatePitch()
{
    const std::int32_t coarse = getValue(kXGenCoarseTune);
    const std::int32_t fine = getValue(kXGenFineTune);
    std::int64_t extendedFine = getValue(kXGenExtendedFineTune); // 1/100 cent
    const std::int32_t random = getValue(kXGenRandomTune);
    if (random != 0)
    {
        // The remainder keeps the draw's sign.
        const std::int64_t r = m_randomValue % kRandomSpan - kRandomCentre;
        // A generator value of 500 and a centred draw of 500 give 500 * 500 / 1000 = 250
        // hundredths of a cent, or 2.5 cents.
        const std::int32_t add = clampToInt32(static_cast<std::int64_t>(random) * r / kRandomCentre);
        extendedFine += add;
        cLog::getInstance()->print(cLog::kInfo, "RANDOM TUNE: %d", add);
    }

    // Adds everything up in semitones, hence the divisors: 100 for cents and 10000 for hundredths
    // of a cent.
    double semitones = (static_cast<double>(m_playKey) - m_rootKey + coarse) +
                       (static_cast<double>(m_pitchCorrection) + fine) / 100.0 +
                       static_cast<double>(extendedFine) / 10000.0;
    if (m_rxTuning)
    {
        // The tuning table is looked up by the pressed key, even where an override changed
        // m_playKey. A fixed tuning uses one value for all keys instead.
        const double keyTuning = m_fixedTuning ? m_container->getMasterTuning() : m_container->getKeyTuning(m_noteKey);
        semitones += keyTuning / 100.0 + m_masterKeyTune / 100.0;
    }

    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    // Twelve semitones double the step, and the quotient of the rates makes up for a sample
    // recorded at another rate. Twelve semitones up, a 44100 Hz sample in a 48000 Hz engine
    // advances 2 * 44100 / 48000 = 1.8375 points per frame.
    generator.setPitchRatio(std::exp2(semitones / 12.0) * static_cast<double>(m_sampleRate) /
                            static_cast<double>(getEngineSampleRate()));
    generator.setModLfoToPitch(static_cast<float>(getValue(kXGenModLfoToPitch)));
    generator.setVibLfoToPitch(static_cast<float>(getValue(kXGenVibLfoToPitch)));
    generator.setModEnvToPitch(static_cast<float>(getValue(kXGenModEnvelopeToPitch)));
}

// Sets the overall gain, then a gain for each line in which pan and m_lineLevel are multiplied.
// The LFO depth goes to the generator separately, because the LFO moves between these updates.
void cSynthVoice::updateVolume()
{
    const std::int32_t attenuation = getValue(kXGenAttenuation); // centibels
    const std::int32_t pan = getValue(kXGenPanpot);              // -500..500

    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    generator.setGain(cXConveter::centibelsToGain(attenuation));
    generator.setLeftGain(cXConveter::panToLeft(pan) * m_lineLevel[0]);
    generator.setRightGain(cXConveter::panToRight(pan) * m_lineLevel[1]);
    generator.setThirdLineGain(cXConveter::panToRight(0) * m_lineLevel[2]); // never panned
    generator.setModLfoToVolume(static_cast<float>(getValue(kXGenModLfoToVolume)));

    // Only for the render job's level estimate: what the note-on sources alone make of it.
    cXGenerator noteOnAttenuation = m_zone.get(kXGenAttenuation);
    m_zone.modulateNoteOn(noteOnAttenuation, *this);
    generator.setNoteOnGain(cXConveter::centibelsToGain(noteOnAttenuation.m_value));
}

void cSynthVoice::updateFilter()
{
    const float resonanceDb = static_cast<float>(getValue(kXGenFilterResonance)) / 10.0f; // centibels to dB
    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    // The last argument is the gain of the peaking and shelf types, which no generator controls
    // here, so it stays at 0 dB.
    generator.setFilter(getValue(kXGenFilterType), static_cast<float>(getValue(kXGenFilterCutoff)),
                        cDspVoiceBiquad::resonanceToQ(resonanceDb), 0.0f);
    generator.setModEnvToFilterCutoff(static_cast<float>(getValue(kXGenModEnvelopeToFilterCutoff)));
    generator.setModLfoToFilterCutoff(static_cast<float>(getValue(kXGenModLfoToFilterCutoff)));
}

// Sets the stages in the order they are played. Decay and release are exponential, with a target,
// a range and a number of steps; the other stages work with lengths.
void cSynthVoice::setupAmpEnvelope()
{
    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    cDspVoiceEnvADSR& envelope = generator.getAmpEnvelope();
    const auto steps = [&envelope](float seconds) { return envelope.secondsToSteps(seconds); };

    envelope.getDelayStage().setLength(steps(getSeconds(kXGenAmpEnvelopeDelayTime)));
    envelope.getAttackStage().setLength(steps(getSeconds(kXGenAmpEnvelopeAttackTime)));
    envelope.getAttackStage().setTarget(1.0f);
    envelope.getHoldStage().setLength(
        steps(getKeyScaledSeconds(kXGenAmpEnvelopeHoldTime, kXGenKeyNumberToAmpEnvelopeHoldTime)));

    // Kept in seconds, because updateDamperRelease later uses it as the release time of a held
    // pedal.
    m_decayTime = getKeyScaledSeconds(kXGenAmpEnvelopeDecayTime, kXGenKeyNumberToAmpEnvelopeDecayTime);
    cDspVoiceEnvExponetial& decay = envelope.getDecayStage();
    // Limited to 1 so that a negative attenuation cannot make the decay rise above the attack's
    // peak.
    decay.setTarget(std::min(1.0f, cXConveter::centibelsToGain(getValue(kXGenAmpEnvelopeSustainAttenuation))));
    decay.setRange(kAmpEnvelopeRangeDb);
    decay.setSteps(steps(m_decayTime));
    decay.reset();

    // The sustain has no end of its own; it lasts until the note is released or its length is cut
    // to 0.
    envelope.getSustainStage().setLength(cDspVoiceEnvBase::kInfinite);
    envelope.getPreReleaseStage().setLength(steps(getSeconds(kXGenAmpEnvelopePreReleaseTime)));

    m_releaseTime = getSeconds(kXGenAmpEnvelopeReleaseTime);
    cDspVoiceEnvExponetial& release = envelope.getReleaseStage();
    release.setTarget(0.0f);
    release.setRange(kAmpEnvelopeRangeDb);
    release.setSteps(steps(m_releaseTime));
    release.reset();

    envelope.getEndStage().setFixedValue(0.0f);
    envelope.getEndStage().setLength(cDspVoiceEnvBase::kInfinite);

    generator.setStartDelay(getSeconds(kXGenStartDelayTime));
}

void cSynthVoice::setupModEnvelope()
{
    cDspVoiceModEnvADSR& envelope = m_dspVoice.getGenerator().getModEnvelope();
    const auto steps = [&envelope](float seconds) { return envelope.secondsToSteps(seconds); };

    envelope.getDelayStage().setLength(steps(getSeconds(kXGenModEnvelopeDelayTime)));
    envelope.getAttackStage().setLength(steps(getSeconds(kXGenModEnvelopeAttackTime)));
    envelope.getAttackStage().setTarget(cXConveter::sustainToLevel(getValue(kXGenModEnvelopeAttackAttenuation)));
    envelope.getHoldStage().setLength(
        steps(getKeyScaledSeconds(kXGenModEnvelopeHoldTime, kXGenKeyNumberToModEnvelopeHoldTime)));
    envelope.getDecayStage().setLength(
        steps(getKeyScaledSeconds(kXGenModEnvelopeDecayTime, kXGenKeyNumberToModEnvelopeDecayTime)));
    envelope.getDecayStage().setTarget(cXConveter::sustainToLevel(getValue(kXGenModEnvelopeSustainAttenuation)));
    envelope.getSustainStage().setLength(cDspVoiceEnvBase::kInfinite);
    // Serves as both the release's target and the end stage's fixed value, so that the envelope
    // stays where the release left it instead of jumping.
    const float releaseLevel = cXConveter::sustainToLevel(getValue(kXGenModEnvelopeReleaseAttenuation));
    envelope.getReleaseStage().setLength(steps(getSeconds(kXGenModEnvelopeReleaseTime)));
    envelope.getReleaseStage().setTarget(releaseLevel);
    envelope.getEndStage().setFixedValue(releaseLevel);
    envelope.getEndStage().setLength(cDspVoiceEnvBase::kInfinite);
}

void cSynthVoice::setupPortamento()
{
    // The pitch starts m_portamentoCents off, holds for 2 ms and glides to 0 over the time.
    const float seconds = getSeconds(kXGenPortamentoTime);
    cDspVoiceWg& generator = m_dspVoice.getGenerator();
    cDspVoicePortEnvADSR& envelope = generator.getPortEnvelope();
    // The envelope scales the depth set below, so 1 means the full offset. With no offset or no
    // glide time it is 0 from the start; otherwise a zero glide time would leave the pitch off for
    // the 2 ms hold.
    envelope.getHoldStage().setFixedValue(m_portamentoCents != 0 && seconds != 0.0f ? 1.0f : 0.0f);
    envelope.getHoldStage().setLength(envelope.secondsToSteps(kPortamentoHoldSeconds));
    envelope.getGlideStage().setTarget(0.0f);
    envelope.getGlideStage().setLength(envelope.secondsToSteps(seconds));
    envelope.getRestStage().setFixedValue(0.0f);
    envelope.getRestStage().setLength(cDspVoiceEnvBase::kInfinite);
    // The sign carries the direction: -200 starts two semitones below the note and rises to it.
    generator.setPortamentoDepth(static_cast<float>(m_portamentoCents));
}

// Runs at note-on and again when a source of the frequency changes; the second case reads and
// sends the other settings anew as well.
void cSynthVoice::updateModLfo()
{
    cDspVoiceLfo& lfo = m_dspVoice.getGenerator().getModLfo();
    lfo.setMode(getValue(kXGenModLfoPolarity) != 0);
    lfo.setShape(getValue(kXGenModLfoType));
    lfo.setDelay(getSeconds(kXGenModLfoDelayTime));
    lfo.setFadeIn(getSeconds(kXGenModLfoAttackTime));
    lfo.setFrequency(cXConveter::absoluteCentsToHz(getValue(kXGenModLfoFrequency)));
}

// Follows the steps of updateModLfo with its own generators and its own flag, so a change to one
// LFO's frequency does not rewrite the other.
void cSynthVoice::updateVibLfo()
{
    cDspVoiceLfo& lfo = m_dspVoice.getGenerator().getVibLfo();
    lfo.setMode(getValue(kXGenVibLfoPolarity) != 0);
    lfo.setShape(getValue(kXGenVibLfoType));
    lfo.setDelay(getSeconds(kXGenVibLfoDelayTime));
    lfo.setFadeIn(getSeconds(kXGenVibLfoAttackTime));
    lfo.setFrequency(cXConveter::absoluteCentsToHz(getValue(kXGenVibLfoFrequency)));
}
