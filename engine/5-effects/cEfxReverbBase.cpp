/*
 * Turns the shared reverb parameters into wet gains and network settings. setTankParameter clamps
 * a value, stores it in its internal scale and calls update, which derives everything again from
 * the stored four; the pre-delay goes straight to its line. Since update is virtual, a derived
 * class can react to each change.
 */
#include "cEfxReverbBase.h"

#include "cEfxType.h"

namespace
{
constexpr double kLevelScale = 127.0;
constexpr double kPreDelayScale = 100.0;
} // namespace

cEfxReverbBase::cEfxReverbBase(int type, float preDelayRange) : m_type(type), m_preDelayRange(preDelayRange)
{}

const cEfxPrm* cEfxReverbBase::getTankPrm(int index) const
{
    // Indices from 5 up give null even if the type's table describes them, which leaves them to
    // the derived class.
    return index < kTankParameterCount ? cEfxType::getPrm(m_type, index) : nullptr;
}

void cEfxReverbBase::setupTank(float maxPreDelay)
{
    m_network.setupDelays();
    m_preDelay.setMaxDelay(maxPreDelay);
}

void cEfxReverbBase::setStartValues()
{
    m_dryGain = 1.0f;
    m_level = 0.4f;
    update();
    m_width = 1.0f;
    update();
    m_damping = 0.2f;
    update();
    m_roomSize = 0.84f;
    update();
    m_preDelay.setDelay(0.0f);
}

void cEfxReverbBase::clearTank()
{
    m_network.clear();
    m_preDelay.clear();
}

void cEfxReverbBase::update()
{
    const cDspReverbNetwork::Wets wets = cDspReverbNetwork::wetsFor(m_width, m_level);
    m_wet1 = wets.direct;
    m_wet2 = wets.crossed;
    m_network.setRoomAndDamp(m_roomSize, m_damping);
}

bool cEfxReverbBase::setTankParameter(int index, int value)
{
    const cEfxPrm* prm = getTankPrm(index);
    if (prm == nullptr)
        return false;
    const int v = prm->clamp(value);
    const auto q = static_cast<float>(v / kLevelScale);
    switch (index)
    {
    case kLevel:
        // Level runs up to 2: value 127 gives 2.0.
        m_level = q + q;
        update();
        logParameter("EFX_PRM_LEVEL: (%d) %d", v, v);
        break;
    case kDamp:
        m_damping = q * 0.5f;
        update();
        logParameter("EFX_PRM_DAMP: (%d) %d", v, v);
        break;
    case kRoomSize:
        // Values 0 to 127 give 0.70 to 0.98. Staying below 1 lets the comb feedback die away.
        m_roomSize = q * 0.28f + 0.7f;
        update();
        logParameter("EFX_PRM_ROOMSIZE: (%d) %d", v, v);
        break;
    case kWidth:
        m_width = q;
        update();
        logParameter("EFX_PRM_WIDTH: (%d) %d", v, v);
        break;
    default:
    {
        // Scaled by 100, not 127: value 50 with a range of 0.8 s gives 0.4 s. The maximum passed
        // to setupTank has to cover the full range.
        const float seconds = static_cast<float>(v / kPreDelayScale) * m_preDelayRange;
        m_preDelay.setDelay(seconds);
        logParameter("EFX_PRM_PREDELAY: (%d) %.03f sec", v, seconds);
        break;
    }
    }
    return true;
}
