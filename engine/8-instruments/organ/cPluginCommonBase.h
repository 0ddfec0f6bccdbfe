#pragma once

#include "cRtMemory.h"

class cPluginManualBase;

// The organ object that the manuals of one organ share: its sound generation, settings and
// effect unit. The manuals pass what happens on them with their manual index (0 Upper,
// 1 Lower, 2 Pedal). Every operation does nothing here. Audio thread only.
class cPluginCommonBase : public cRtObject
{
public:
    virtual ~cPluginCommonBase() = default;

    // The first manual, right after creation.
    virtual void onRegisterCommon(cPluginManualBase* /*manual*/) {}
    // The last manual, right before deletion.
    virtual void onUnregisterCommon(cPluginManualBase* /*manual*/) {}
    virtual void onRegisterManual(cPluginManualBase* /*manual*/) {}
    virtual void onUnregisterManual(cPluginManualBase* /*manual*/) {}
    virtual void onKeyOn(int /*manual*/, int /*key*/, int /*velocity*/) {}
    // A key no longer held, released or freed by a pedal.
    virtual void onKeyOff(int /*manual*/, int /*key*/, int /*velocity*/) {}
    // Every controller but 120, 121 and 123.
    virtual void onControlChange(int /*manual*/, int /*cc*/, int /*value*/) {}
    // id 0-599: the channel's effect-block parameters.
    virtual void onEffectPrmChange(int /*manual*/, int /*id*/, int /*value*/) {}
    // id 0-99: the channel's instrument parameters.
    virtual void onPrmChange(int /*manual*/, int /*id*/, int /*value*/) {}
    virtual void onTuningChange(int /*manual*/) {}
    virtual void onProgramChange() {}
    // Controller 120 or 123.
    virtual void onAllKeyOff(int /*manual*/) {}
};

// What every organ object keeps the same way: the manuals registered with it and the current
// one, through which it reaches the channel (voices, audio processor, controllers, preset).
class cPluginCommonOrgan : public cPluginCommonBase
{
public:
    static constexpr int kMaxManuals = 48;

    void onRegisterCommon(cPluginManualBase* manual) override { m_current = manual; }
    // The leaving last manual is current again, so the organ reaches the channel while it shuts down.
    void onUnregisterCommon(cPluginManualBase* manual) override { m_current = manual; }
    void onRegisterManual(cPluginManualBase* manual) override;
    void onUnregisterManual(cPluginManualBase* manual) override;

    cPluginManualBase* getCurrentManual() const { return m_current; }
    int getManualCount() const { return m_manualCount; }

protected:
    cPluginManualBase* m_current = nullptr;
    cPluginManualBase* m_manuals[kMaxManuals] = {};
    int m_manualCount = 0;
};
