#pragma once

#include "cXOwningList.h"
#include "cXZone.h"

#include <memory>
#include <string>

class cXInstrument
{
public:
    cXInstrument() = default;
    virtual ~cXInstrument() = default;

    // Deletes the previous global zone and keeps this one.
    void setGlobalZone(cXInstrumentZone* zone);

    std::string m_name; // at most 20 characters
    std::unique_ptr<cXInstrumentZone> m_globalZone;
    cXInstrumentZoneList m_zoneList;
};

class cXInstrumentList : public cXOwningList<cXInstrument>
{
public:
    cXInstrumentList() : cXOwningList("Wrong Instrument Index!!!") {}
};
