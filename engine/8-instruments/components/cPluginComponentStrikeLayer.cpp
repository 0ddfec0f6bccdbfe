/*
 * Keeps the strikes of a one-shot layer as records that move between an active and a spare list. A
 * derived keyOn first cuts older strikes of the key, then starts the new one; cut records go back
 * to the spares.
 */
#include "cPluginComponentStrikeLayer.h"

#include "cLog.h"

namespace
{
// A strike this much louder than the new one keeps sounding beside it.
constexpr int kSameNoteVelocityMargin = 20;
} // namespace

cPluginComponentStrikeLayer::cPluginComponentStrikeLayer(int tag, const char* name, const char* onName)
    : m_tag(tag), m_name(name), m_onName(onName), m_spare(cPluginComponentKeyed::kReservedRecords)
{}

void cPluginComponentStrikeLayer::checkPolyphonyOnSameNote(int key, int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        // A new strike at velocity 60 ends records up to 80 and leaves one at 81 sounding.
        if (record->m_key == key && record->m_velocity <= velocity + kSameNoteVelocityMargin)
        {
            cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s Voice OFF (checkPolyphonyOnSameNote): %d(%d)",
                                       m_name, key, record->m_velocity);
            record = releaseToSpare(m_records, m_spare, record);
        }
        else
        {
            ++record;
        }
    }
}

void cPluginComponentStrikeLayer::startStrike(int key, int velocity)
{
    // A spare record collects the voices; it joins the layer only when one started.
    auto record = takeSpareRecord(m_spare);
    // The record is still among the spares here, so nothing needs undoing.
    if (startZones(key, velocity, m_tag, true, &record->m_voices) == 0)
        return;
    record->m_key = key;
    record->m_state = KeyStateOn;
    record->m_velocity = velocity;
    // Splicing relinks the node without copying or allocating, so its voice list moves along
    // intact.
    m_records.splice(m_records.end(), m_spare, record);
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s Voice ON: %d(%d)", m_onName, key, velocity);
}

void cPluginComponentStrikeLayer::forgetAll()
{
    m_spare.splice(m_spare.end(), m_records);
}

void cPluginComponentStrikeLayer::releaseAll()
{
    for (auto record = m_records.begin(); record != m_records.end();)
        record = releaseToSpare(m_records, m_spare, record);
}
