/*
 * Stands between incoming events and the parts that play them. Channel events go to their channel,
 * sysex runs through the parser and the parameter store and comes back as onParameterChange(), and
 * text commands go to a command object that has this synth as its handler. Fonts are kept in two
 * lists, one of all fonts in use and one of those loaded and owned here. A font change follows a
 * fixed order: kill the voices, detach the channels, change the lists, attach again. Work queued
 * for the audio processor is handed over by commit().
 */
#include "cSynth.h"

#include "cXPreset.h"
#include "cXfont.h"
#include "cAudioProcessorThread.h"
#include "cExcBuilder.h"
#include "cExcParser.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cPrmItem.h"
#include "cPrmMap.h"
#include "cPrmSynth.h"
#include "cPrmSynthTuning.h"
#include "cRtMemory.h"
#include "cSynthChannel.h"
#include "cSynthCmd.h"
#include "cSynthVoice.h"
#include "cSynthVoiceFactory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace
{
// System parameter ids with an action.
constexpr int kSystemMasterVolume = 0;
constexpr int kSystemMasterTuning = 1;
constexpr int kSystemMasterKeyShift = 2;
constexpr int kSystemMasterKeyTune = 3;
constexpr int kSystemFirstReverb = 10;
constexpr int kSystemLastReverb = 16;
constexpr int kSystemFirstKeyTuning = 128;
constexpr int kSystemLastKeyTuning = 255;
// Tunings travel in hundredths of a cent.
constexpr double kTuningUnitsPerCent = 100.0;

// Replies are formatted with snprintf, so a very long file name is cut off at this size and cannot
// run past the buffer.
constexpr std::size_t kReplySize = 256;
// Room in the font list for the banks a sound list names, reserved so that the hand-over at
// the start of an audio block never allocates.
constexpr std::size_t kMaxFonts = 64;
constexpr std::size_t kPresetReplySize = 128;

void sleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace

cSynth::cSynth()
{
    // Reserved while the engine is built: the channels' first models come from it already.
    cRtMemory::getInstance();
    m_fonts.reserve(kMaxFonts);
    m_voiceFactory = std::make_unique<cSynthVoiceFactory>();
    for (int i = 0; i < kChannelCount; ++i)
    {
        m_channels[i] = std::make_unique<cSynthChannel>();
        m_channels[i]->setChannelNumber(static_cast<std::uint32_t>(i));
        m_channels[i]->setContainer(this);
    }
    // The sysex chain is wired from its far end: the parser reports to m_parameters, which reports
    // to this synth. m_parameters must therefore exist before the parser is given its delegate.
    m_parameters = std::make_unique<cPrmSynth>();
    m_parameters->setDelegate(this);
    m_parser = std::make_unique<cExcParser>();
    m_parser->buildTree();
    m_parser->setDelegate(m_parameters.get());
    m_tuning = std::make_unique<cPrmSynthTuning>();
    m_command = std::make_unique<cSynthCmd>();
    m_command->setHandler(this);
}

cSynth::~cSynth()
{
    releaseAll();
}

void cSynth::releaseAll()
{
    // The channels go first, while the fonts and voices they may refer to still exist.
    for (std::unique_ptr<cSynthChannel>& channel : m_channels)
        channel.reset();
    // Fonts handed over with addFont are their owner's.
    m_fonts.clear();
    m_ownFonts.clear();
    m_retiredFonts.deleteAll();
    m_voiceFactory.reset();
    m_parameters.reset();
    m_parser.reset();
    m_tuning.reset();
    m_command.reset();
}

void cSynth::clearAudioProcessor(cAudioProcessorThread* processor)
{
    // Only the processor in use is forgotten. From then on the load and job counts read 0, and
    // changes meant for the processor are dropped.
    if (m_audioProcessor == processor)
        m_audioProcessor = nullptr;
}

void cSynth::addFont(cXfont* font)
{
    if (font == nullptr)
        return;
    cLog* log = cLog::getInstance();
    // Staying within the reserved capacity keeps push_back() from allocating.
    if (m_fonts.size() >= kMaxFonts)
    {
        log->print(cLog::kError, "Font list full (%d fonts), %s Font not added", static_cast<int>(kMaxFonts),
                   font->m_name.c_str());
        return;
    }
    log->print(cLog::kInfo, "Added %s Font to Synth", font->m_name.c_str());
    m_fonts.push_back(font);
}

void cSynth::clearFontList()
{
    m_fonts.clear();
}

void cSynth::attachChannels()
{
    for (std::unique_ptr<cSynthChannel>& channel : m_channels)
        channel->attachPreset();
}

void cSynth::detachChannels()
{
    for (std::unique_ptr<cSynthChannel>& channel : m_channels)
        channel->detachPreset();
}

int cSynth::killAllVoices()
{
    cLog::getInstance()->print(cLog::kInfo, "Kill All Voice and wait");
    int killed = 0;
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
    {
        cSynthVoice* voice = m_voiceFactory->getActiveVoice(slot);
        // Counts only voices that still sound, so a result of 0 tells the caller that there is
        // nothing to wait for.
        if (!voice->isFinished())
        {
            voice->kill();
            ++killed;
        }
    }
    return killed;
}

void cSynth::killAllVoicesAndWait()
{
    // Blocks the calling thread to give the voices time to end, so it must not run on the thread
    // that renders them.
    if (killAllVoices() > 0)
        sleepMilliseconds(kKillWaitMilliseconds);
}

// Frees the fonts that deleteOwnFont() has queued. Until this runs they still take up memory,
// although getFontMemory() no longer counts them.
int cSynth::deleteRetiredFonts()
{
    // Here, where a font is a complete type, so that its destructor runs.
    return m_retiredFonts.deleteAll();
}

double cSynth::getCpuLoad() const
{
    return m_audioProcessor != nullptr ? m_audioProcessor->getCpuLoad() : 0.0;
}

int cSynth::getEffectsJobCount() const
{
    return m_audioProcessor != nullptr ? m_audioProcessor->getEffectsJobCount() : 0;
}

int cSynth::getPolyphonyJobCount() const
{
    return m_audioProcessor != nullptr ? m_audioProcessor->getPolyphonyJobCount() : 0;
}

cSynthChannel* cSynth::getChannel(int channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channels[channel].get() : nullptr;
}

// Logs one channel event and passes it on. The channel number is appended after the given values,
// so every format must end with a place for it. An event for a channel that does not exist is
// logged and then dropped.
template <typename Event, typename... Values>
void cSynth::routeToChannel(const Event& event, const char* format, Values... values)
{
    cLog::getInstance()->print(cLog::kInfo, format, values..., event.m_channel);
    if (cSynthChannel* target = getChannel(event.m_channel))
        event.sendTo(*target);
}

void cSynth::onNoteOn(const cMidiEventNoteOn& event)
{
    routeToChannel(event, "note on: %d, %d, on channel %d", event.m_data1, event.m_data2);
}

void cSynth::onNoteOff(const cMidiEventNoteOff& event)
{
    routeToChannel(event, "note off: %d, %d, on channel %d", event.m_data1, event.m_data2);
}

void cSynth::onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure& event)
{
    routeToChannel(event, "key pressure: %d, %d, on channel %d", event.m_data1, event.m_data2);
}

void cSynth::onControlChange(const cMidiEventControlChange& event)
{
    routeToChannel(event, "control change: %d, %d, on channel %d", event.m_data1, event.m_data2);
}

void cSynth::onProgramChange(const cMidiEventProgramChange& event)
{
    routeToChannel(event, "program change: %d, on channel %d", event.m_data1);
}

void cSynth::onChannelPressure(const cMidiEventChannelPressure& event)
{
    routeToChannel(event, "channel pressure: %d, on channel %d", event.m_data1);
}

void cSynth::onPitchBender(const cMidiEventPitchBender& event)
{
    routeToChannel(event, "pitch bender: %d, on channel %d", event.m_data1);
}

void cSynth::onUserVar0(const cMidiEventUserVar0& event)
{
    m_command->onUserVar0(event);
}

void cSynth::onSysex(const cMidiEventSysex& event)
{
    const cExc message(event.m_bytes, event.m_count);
    cLog* log = cLog::getInstance();
    // Asks first, so that the text of a long message is not built when nobody logs it.
    if (log->isEnabled(cLog::kInfo))
        log->print(cLog::kInfo, "sysex: %s", message.toString().data());
    m_parser->parse(message);
    // One message may change several parameters; what they queued goes over together, after the
    // whole message is parsed.
    commit();
}

cSynthSharedObject* cSynth::getSharedObject(std::string_view name)
{
    return m_sharedObjects.getSharedObject(name);
}

void cSynth::onParameterChange(const cPrmMapSel& selector, int id, int value)
{
    // Channel parameters end here, whether or not the channel exists. Of the other kinds only
    // system parameters go further.
    if (selector.getKind() == cPrmItem::kKindChannel)
    {
        if (cSynthChannel* channel = getChannel(static_cast<int>(selector.getChannel())))
            channel->setParameter(selector, id, value);
        return;
    }
    if (selector.getKind() != cPrmItem::kKindSystem)
        return;

    if (id == kSystemMasterVolume)
    {
        // A value equal to kUnityMasterVolume gives a factor of 1.0.
        if (m_audioProcessor != nullptr)
            m_audioProcessor->setMasterVolume(static_cast<float>(value / kUnityMasterVolume));
    }
    else if (id == kSystemMasterTuning)
    {
        m_tuning->setMasterTuning(value / kTuningUnitsPerCent);
        // Master tuning and the single key tunings are heard at once, so whatever is sounding must
        // be retuned here.
        retuneAll();
    }
    else if (id == kSystemMasterKeyShift)
        m_tuning->setMasterKeyShift(value); // from the next key-on
    else if (id == kSystemMasterKeyTune)
        m_tuning->setMasterKeyTune(value / kTuningUnitsPerCent); // from the next voice
    else if (id >= kSystemFirstReverb && id <= kSystemLastReverb)
    {
        if (m_audioProcessor != nullptr)
            m_audioProcessor->setReverbParameter(id - kSystemFirstReverb, value);
    }
    else if (id >= kSystemFirstKeyTuning && id <= kSystemLastKeyTuning)
    {
        // Ids 128-255 stand for keys 0-127: id 188 with value 5000 tunes key 60 by 50 cents.
        m_tuning->setKeyTuning(id - kSystemFirstKeyTuning, value / kTuningUnitsPerCent);
        retuneAll();
    }
}

void cSynth::sendSysex(const cExc& message)
{
    if (m_replyHandler == nullptr)
        return;
    const cMidiEventSysex event(message.getBytes(), message.getCount());
    m_replyHandler->onSysex(event);
}

void cSynth::retuneAll()
{
    // Covers the active table only; stolen voices in the spare table keep their pitch while they
    // fade out.
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
    {
        cSynthVoice* voice = m_voiceFactory->getActiveVoice(slot);
        if (!voice->isFinished())
            voice->retune();
    }
    for (std::unique_ptr<cSynthChannel>& channel : m_channels)
        channel->retunePlugins();
}

void cSynth::prepareFontListChange()
{
    // No wait here: the voices of a font that is about to be freed are taken out of the
    // renderer when it is freed, the others fade out in the next block.
    killAllVoices();
    // The channels must let go of their presets before a font is removed. Every caller has to end
    // with attachChannels(), or the channels stay without presets.
    detachChannels();
}

int cSynth::reloadFont(const std::string& name, std::uint32_t block)
{
    prepareFontListChange();
    // Reloading a listed font replaces it.
    removeFont(name);
    // The old font has left the list by now, so the memory limit is not charged for both:
    // replacing 60 MB by 70 MB counts as 70, not 130. If the load fails, the old font stays
    // removed.
    const int result = loadFontFile(name, block);
    // Done after a failed load too, so that the channels go back to the fonts that remain.
    attachChannels();
    return result;
}

void cSynth::loadFont(std::string fileName, std::uint32_t block)
{
    cLog::getInstance()->print(cLog::kInfo, "Loading new sound font: %s at block %d", fileName.c_str(),
                               static_cast<int>(block));
    // 0 is success, 1 a file that does not load and 2 a font over the memory limit; the reply
    // carries the code.
    const int result = reloadFont(fileName, block);
    char reply[kReplySize];
    if (result == 0)
        std::snprintf(reply, sizeof(reply), "%s:%s", "LOADEND", fileName.c_str());
    else
        std::snprintf(reply, sizeof(reply), "%s:%d,%s", "LOADERR", result, fileName.c_str());
    sendReply(reply);
    commit();
}

void cSynth::unloadFont(std::string_view fileName)
{
    cLog::getInstance()->print(cLog::kInfo, "Unloading sound font: %.*s", static_cast<int>(fileName.size()),
                               fileName.data());
    prepareFontListChange();
    removeFont(fileName);
    attachChannels();
    commit();
}

void cSynth::onFontChanged(std::string fileName)
{
    // Read before the reload, which removes the font that knows its block. For a font not in the
    // list this is 0, and the file is loaded all the same.
    const int block = findFontBlock(fileName);
    cLog::getInstance()->print(cLog::kInfo, "Font Changed: %s", fileName.c_str());
    reloadFont(fileName, static_cast<std::uint32_t>(block));
    // Has to follow the reload, since only then are the channels attached to the new presets.
    for (std::unique_ptr<cSynthChannel>& channel : m_channels)
        channel->pushPluginParameters();
    commit();
}

void cSynth::requestPresets(std::string fileName)
{
    if (const cXfont* font = findFont(fileName))
    {
        for (int i = 0; i < font->m_presetList.getCount(); ++i)
        {
            // Replies go out without the pause between presets: this runs on the audio thread.
            if (const cXPreset* preset = font->m_presetList.get(i))
                sendPresetInfo(*preset);
        }
    }
    char reply[kReplySize];
    // Sent for an unlisted font as well, so whoever asked sees an end even when no preset came
    // before it.
    std::snprintf(reply, sizeof(reply), "%s:%s", "PRESETEND", fileName.c_str());
    sendReply(reply);
}

void cSynth::sendPresetInfo(const cXPreset& preset)
{
    char reply[kPresetReplySize];
    // The name comes last: commas in it cannot shift the numbers, and if the text is too long only
    // the name is cut.
    std::snprintf(reply, sizeof(reply), "%s:%d,%d,%d,%d,%s", "PRESETINFO", preset.m_program.m_bankLsb,
                  preset.m_program.m_bankMsb, preset.m_program.m_programNumber, preset.getPluginType(),
                  preset.m_name.c_str());
    sendReply(reply);
}

void cSynth::moveFont(std::string sourceName, std::string destinationName, std::uint32_t block)
{
    // Changes the listed font's name and block only; nothing is reloaded and no voice stops. An
    // unknown name is ignored.
    if (cXfont* font = findFont(sourceName))
    {
        font->setFileName(destinationName);
        font->setBlock(static_cast<int>(block));
    }
}

void cSynth::requestSpace()
{
    char reply[kReplySize];
    std::snprintf(reply, sizeof(reply), "%s:%lld,%lld", "SPACEINFO", static_cast<long long>(m_maxFontMemory),
                  static_cast<long long>(getFontMemory()));
    sendReply(reply);
}

void cSynth::requestStatus()
{
    char reply[kReplySize];
    // The load goes out as a whole percentage, rounded down: 0.537 is sent as 53.
    std::snprintf(reply, sizeof(reply), "%s:%d,%d,%d", "STATINFO", getPolyphonyJobCount(), getEffectsJobCount(),
                  static_cast<int>(getCpuLoad() * 100.0));
    sendReply(reply);
}

void cSynth::sendReply(const char* text)
{
    if (m_replyHandler == nullptr)
        return;
    cLog::getInstance()->print(cLog::kInfo, "Replay Message: %s", text);
    // The event lives only for this call, so a handler that needs it later must take a copy.
    const cMidiEventUserVar0 event(text);
    m_replyHandler->onUserVar0(event);
}

std::int64_t cSynth::getFontMemory() const
{
    // Counts every listed font, those from addFont() included.
    std::int64_t total = 0;
    for (const cXfont* font : m_fonts)
        total += font->m_size;
    return total;
}

int cSynth::loadFontFile(const std::string& name, std::uint32_t block)
{
    cLog* log = cLog::getInstance();
    // A file that cannot be measured (missing, say) fails below, as a load.
    std::error_code error;
    // The form with an error code reports a missing file through it and does not throw.
    const std::uintmax_t fileSize = std::filesystem::file_size(name, error);
    // A limit of 0 means no limit. Otherwise a total equal to the limit still passes: with 60 of
    // 100 in use, a file of 40 loads and one of 41 is refused with 2.
    if (m_maxFontMemory != 0 && !error)
    {
        const std::int64_t current = getFontMemory();
        const std::int64_t added = static_cast<std::int64_t>(fileSize);
        const std::int64_t total = current + added;
        if (total > m_maxFontMemory)
        {
            log->print(cLog::kInfo, "Current:%lld,New:%lld,Total:%lld,Max:%lld", static_cast<long long>(current),
                       static_cast<long long>(added), static_cast<long long>(total),
                       static_cast<long long>(m_maxFontMemory));
            log->print(cLog::kError, "Not Enough space to load new font %s !!!", name.c_str());
            return 2;
        }
    }

    auto font = std::make_unique<cXfont>();
    font->m_block = static_cast<int>(block);
    // On failure the font is freed on return, and neither list has been touched.
    if (font->load(name) != 0)
    {
        log->print(cLog::kError, "Cannot load sound font %s !!!", name.c_str());
        return 1;
    }
    log->print(cLog::kInfo, "Success Loading Font %s !!!", name.c_str());
    log->print(cLog::kInfo, "Added %s Font to Synth", font->m_name.c_str());
    // m_fonts holds the plain pointer for lookups, m_ownFonts the ownership. The pointer has to be
    // taken first, since the move empties font.
    m_fonts.push_back(font.get());
    m_ownFonts.push_back(std::move(font));
    return 0;
}

void cSynth::removeFont(std::string_view name)
{
    const auto listed =
        std::find_if(m_fonts.begin(), m_fonts.end(), [&name](const cXfont* font) { return font->m_fileName == name; });
    if (listed == m_fonts.end())
        return;
    // Copied out before the erase, which makes the iterator invalid.
    const cXfont* font = *listed;
    m_fonts.erase(listed);
    deleteOwnFont(font);
}

void cSynth::deleteOwnFont(const cXfont* font)
{
    const auto owned = std::find_if(m_ownFonts.begin(), m_ownFonts.end(),
                                    [font](const std::unique_ptr<cXfont>& own) { return own.get() == font; });
    // A font from addFont() is not found here: it leaves the list but is not freed.
    if (owned == m_ownFonts.end())
        return;
    // The font must outlive every voice that reads it. If a voice could not be taken out, the font
    // stays in m_ownFonts, unlisted, until releaseAll().
    if (!removeVoicesReading(font))
        return;
    // Once queued, the font belongs to the queue, and release() keeps the erase below from freeing
    // it a second time. If the queue is full, that erase frees it here, so the log line must read
    // the name before it.
    if (m_retiredFonts.push(owned->get()))
        owned->release();
    else
        cLog::getInstance()->print(cLog::kError, "Font return queue full, %s freed at once", font->m_name.c_str());
    m_ownFonts.erase(owned);
}

bool cSynth::removeVoicesReading(const cXfont* font)
{
    bool removed = true;
    auto removeIfReading = [this, font, &removed](cSynthVoice* voice) {
        // A voice reads this font when its sample points at the font's own sample data; the
        // address is compared, not the content.
        const cXSample* sample = voice->getZone().m_sample;
        if (voice->isFinished() || sample == nullptr || sample->m_sampleData != &font->m_sampleData)
            return;
        // Queued behind any add or release of the voice, so the renderer drops it before it
        // renders the next block; free for a new note from now on.
        if (m_audioProcessor != nullptr && m_audioProcessor->removeVoice(&voice->getDspVoice()) != 0)
        {
            removed = false;
            return;
        }
        voice->getDspVoice().setFinished();
    };
    // Stolen voices fading out in the spare table read their fonts too.
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
    {
        removeIfReading(m_voiceFactory->getActiveVoice(slot));
        removeIfReading(m_voiceFactory->getSpareVoice(slot));
    }
    // Hands the removals over before the caller passes the font on to be freed.
    commit();
    return removed;
}

void cSynth::commit()
{
    if (m_audioProcessor != nullptr)
        m_audioProcessor->commit();
}

cXfont* cSynth::findFont(const std::string& name) const
{
    for (cXfont* font : m_fonts)
    {
        // The match is exact, on the file name and not the font's own name, and the first listed
        // font wins.
        if (font->m_fileName == name)
            return font;
    }
    return nullptr;
}

int cSynth::findFontBlock(const std::string& name) const
{
    const cXfont* font = findFont(name);
    // An unknown font also gives 0, so the result does not tell it from a font at block 0.
    return font != nullptr ? font->m_block : 0;
}
