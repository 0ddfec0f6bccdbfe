#pragma once

#include "cExcParser.h"
#include "cPrmMap.h"
#include "cSynthInterfaces.h"

#include <cstdint>

// The synth's parameter store: one system map, and one channel and one patch map per channel.
// Receives the parser tree's changes and requests: changes are stored and handed to the
// delegate as raw values, requests are answered with dumps sent through the delegate.
class cPrmSynth : public cExcParserDelegate
{
public:
    static constexpr int kChannelCount = 16;
    static bool isChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

    cPrmSynth() = default;

    void setDelegate(cPrmSynthDelegate* delegate) { m_delegate = delegate; }

    // The selector's map; 0 for an unknown kind.
    int getParameter(const cPrmMapSel& selector, int id) const;
    // Clamped and logged by the map; the delegate is not told.
    void setParameter(const cPrmMapSel& selector, int id, int value);

    void onSystemParameterChange(int id, int excValue) override;
    void onChannelParameterChange(int channel, int id, int excValue) override;
    // Whatever id and size say: the four system dumps.
    void onSystemParameterRequest(int id, int size) override;
    // Whatever id and size say: the six effect dumps of the channel.
    void onChannelParameterRequest(int channel, int id, int size) override;
    // One patch dump of ids id to id + size - 1, cut at the last id the map holds.
    void onPatchParameterRequest(int channel, int id, int size) override;

    // Logs and passes the message to the delegate; dropped without one.
    virtual void sendSysex(const cExc& message);

    void sendSystemParameters(int firstId, int lastId);
    void sendChannelParameters(int channel, int firstId, int lastId);

private:
    const cPrmMap* selectMap(const cPrmMapSel& selector) const;
    cPrmMap* selectMap(const cPrmMapSel& selector);
    // F0 21 01 command, [channel byte when channel >= 0], first id, EXC values, F7.
    void sendDump(std::uint8_t command, int channel, const cPrmMap& map, int firstId, int lastId);

    cPrmMapQ8MSysPrm m_systemMap;
    cPrmMapQ8MChlPrm m_channelMaps[kChannelCount];
    cPrmMapQ8MPatPrm m_patchMaps[kChannelCount];
    cPrmSynthDelegate* m_delegate = nullptr;
};
