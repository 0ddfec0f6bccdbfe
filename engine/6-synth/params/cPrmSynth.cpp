/*
 * Stores incoming parameter changes and answers requests with dump messages. A change arrives as
 * an EXC value, goes into its map, where the offset is removed and the value clamped, and is read
 * back as a raw value for the delegate. A request turns id ranges into messages through sendDump,
 * which leave through sendSysex. Channels are checked before they index the map arrays. With no
 * delegate set, changes are still stored but nothing is sent.
 */
#include "cPrmSynth.h"

#include "cLog.h"

#include <algorithm>
#include <utility>

namespace
{
// Both ends are included. Each range becomes one message: a dump names only its first id and the
// values count on from there, so gaps between ids need separate messages.
struct cIdRange
{
    int first;
    int last;
};

// A system request is answered with every system id, a channel request with the three effect
// blocks (the instrument model's ids 1000-1099 are not sent).
constexpr cIdRange kSystemDumps[] = { { 0, 3 }, { 10, 16 }, { 20, 26 }, { 128, 255 } };
constexpr cIdRange kChannelDumps[] = { { 0, 5 }, { 100, 115 }, { 200, 205 }, { 300, 315 }, { 400, 405 }, { 500, 515 } };

// Asks the table directly because getValue would log an error for a missing id.
bool holds(const cPrmMap& map, int id)
{
    return map.getItems().count(id) != 0;
}

// The INFO line for a channel 0-15, else the ERROR line and false.
bool logReceived(int channel, int id, int value, const char* receivedFormat, const char* wrongChannelFormat)
{
    // Both formats are filled with channel, id and value in that order, so each needs three %d
    // fields.
    const bool valid = cPrmSynth::isChannel(channel);
    cLog::getInstance()->print(valid ? cLog::kInfo : cLog::kError, valid ? receivedFormat : wrongChannelFormat, channel,
                               id, value);
    return valid;
}
} // namespace

const cPrmMap* cPrmSynth::selectMap(const cPrmMapSel& selector) const
{
    // Being unsigned, the channel needs only the upper bound check.
    const std::uint32_t channel = selector.getChannel();
    switch (selector.getKind())
    {
    case cPrmItem::kKindSystem:
        return &m_systemMap;
    case cPrmItem::kKindChannel:
        return channel < kChannelCount ? &m_channelMaps[channel] : nullptr;
    case cPrmItem::kKindPatch:
        return channel < kChannelCount ? &m_patchMaps[channel] : nullptr;
    default:
        return nullptr;
    }
}

cPrmMap* cPrmSynth::selectMap(const cPrmMapSel& selector)
{
    return const_cast<cPrmMap*>(std::as_const(*this).selectMap(selector));
}

int cPrmSynth::getParameter(const cPrmMapSel& selector, int id) const
{
    const cPrmMap* map = selectMap(selector);
    return map ? map->getValue(id) : 0;
}

void cPrmSynth::setParameter(const cPrmMapSel& selector, int id, int value)
{
    if (cPrmMap* map = selectMap(selector))
        map->setValue(id, value);
}

void cPrmSynth::onSystemParameterChange(int id, int excValue)
{
    cLog::getInstance()->print(cLog::kInfo, "Received Q8m System Parameter Change: Id=%d, Value=%d", id, excValue);
    // Must come before the delegate call, which passes on the clamped raw value: EXC 600 for
    // Master Volume is stored and reported as 511.
    m_systemMap.setExcValue(id, excValue);
    // An id the map lacks has nothing stored to act on.
    if (m_delegate && holds(m_systemMap, id))
        m_delegate->onParameterChange(cPrmMapSel(cPrmItem::kKindSystem), id, m_systemMap.getValue(id));
}

void cPrmSynth::onChannelParameterChange(int channel, int id, int excValue)
{
    if (!logReceived(channel, id, excValue, "Received Q8m Channel Parameter Change: Ch=%d, Id=%d, Value=%d",
                     "Wrong channel receiving Q8m Channel Parameter: Ch=%d, Id=%d, Value=%d"))
        return;
    cPrmMap& map = m_channelMaps[channel];
    map.setExcValue(id, excValue);
    if (m_delegate && holds(map, id))
        m_delegate->onParameterChange(cPrmMapSel(cPrmItem::kKindChannel, static_cast<std::uint32_t>(channel)), id,
                                      map.getValue(id));
}

void cPrmSynth::onSystemParameterRequest(int id, int size)
{
    cLog::getInstance()->print(cLog::kInfo, "Received Q8m System Parameter Request: Id=%d, Size=%d", id, size);
    for (const cIdRange& range : kSystemDumps)
        sendSystemParameters(range.first, range.last);
}

void cPrmSynth::onChannelParameterRequest(int channel, int id, int size)
{
    if (!logReceived(channel, id, size, "Received Q8m Channel Parameter Request: Ch=%d, Id=%d, Size=%d",
                     "Wrong channel receiving Q8m Channel Request: Ch=%d, Id=%d, Size=%d"))
        return;
    for (const cIdRange& range : kChannelDumps)
        sendChannelParameters(channel, range.first, range.last);
}

void cPrmSynth::onPatchParameterRequest(int channel, int id, int size)
{
    if (!logReceived(channel, id, size, "Received Q8m Patch Parameter Request: Ch=%d, Id=%d, Size=%d",
                     "Wrong channel receiving Q8m Patch Request: Ch=%d, Id=%d, Size=%d"))
        return;
    // A size of up to 2^21 must not make a dump of that many values: stop at the map's last id.
    const cPrmMap& map = m_patchMaps[channel];
    // The sum is done in 64 bits so it can't overflow. Id 4 with size 10 asks up to 13 and is cut
    // to 6, giving ids 4, 5 and 6; a size of 0 or an id above 6 gives a dump without values.
    // Reading the last id needs a map that isn't empty, which the patch map's constructor ensures.
    const std::int64_t requestedLast = static_cast<std::int64_t>(id) + size - 1;
    const int lastId = static_cast<int>(std::min<std::int64_t>(requestedLast, map.getItems().rbegin()->first));
    sendDump(cExc::kPatch, channel, map, id, lastId);
}

void cPrmSynth::sendSysex(const cExc& message)
{
    if (!m_delegate)
        return;
    cLog* log = cLog::getInstance();
    if (log->isEnabled(cLog::kInfo))
        log->print(cLog::kInfo, "Send sysex: %s", message.toString().data());
    m_delegate->sendSysex(message);
}

void cPrmSynth::sendSystemParameters(int firstId, int lastId)
{
    sendDump(cExc::kSystem, -1, m_systemMap, firstId, lastId);
}

void cPrmSynth::sendChannelParameters(int channel, int firstId, int lastId)
{
    // Other channels are dropped without a log line.
    if (isChannel(channel))
        sendDump(cExc::kChannel, channel, m_channelMaps[channel], firstId, lastId);
}

void cPrmSynth::sendDump(std::uint8_t command, int channel, const cPrmMap& map, int firstId, int lastId)
{
    cExcBuilder builder;
    builder.begin(command);
    if (channel >= 0)
        builder.addByte(static_cast<std::uint8_t>(channel));
    builder.addValue(static_cast<std::uint32_t>(firstId));
    // The 64-bit counter can pass lastId even when that is the largest int. An id the map lacks
    // still takes a place, with value 0, so the values after it keep matching their ids.
    for (std::int64_t id = firstId; id <= lastId; ++id)
        builder.addValue(static_cast<std::uint32_t>(map.getExcValue(static_cast<int>(id))));
    builder.end();

    cExc message;
    sendSysex(builder.getExc(message));
}
