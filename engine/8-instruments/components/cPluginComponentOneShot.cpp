/*
 * Supplies the one-shot components with a millisecond clock and the test of their assigned
 * control.
 */
#include "cPluginComponentOneShot.h"

#include "cPluginBase.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"

namespace
{
constexpr int kNoController = -1;
} // namespace

std::uint32_t cPluginComponentOneShot::now()
{
    return static_cast<std::uint32_t>(cCurTime::getMilliseconds());
}

bool cPluginComponentOneShot::isControlOn(int controller) const
{
    if (controller <= kNoController)
        return true;
    // Checked before the channel is read, so an out-of-range number never reaches getController.
    // Without a model or container the control counts as on.
    if (controller >= cMidiCC::kControllerCount)
        return false;
    cPluginContainer* container = m_plugin != nullptr ? m_plugin->getContainer() : nullptr;
    return container == nullptr || container->getMidiChannel()->getController(controller) != 0;
}
