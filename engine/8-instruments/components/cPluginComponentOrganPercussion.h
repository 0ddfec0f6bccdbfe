#pragma once

#include "cPluginComponentKeyed.h"

#include <cstdint>

// The single-trigger percussion of the Hammond type (tag 19): the first key struck after all
// keys are up sounds it at its own velocity; keys struck while any key is still held or
// sustained sound it at a level that decays with 150 ms from that first key, until the level
// falls below 1; from then on none sounds until every record is gone.
class cPluginComponentOrganPercussion : public cPluginComponentKeyed
{
public:
    static constexpr int kComponentTag = 19;

    cPluginComponentOrganPercussion() : cPluginComponentKeyed(nullptr) {}

    void connect(cPluginBase* plugin) override;
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override { keyOffFirst(key, velocity); }

    bool isTriggerArmed() const { return m_triggerArmed != 0; }

private:
    std::int32_t m_triggerArmed = 1;
    std::uint32_t m_triggerTime = 0; // ms
};
