#pragma once

#include "cPluginInterface.h"
#include "cXEffectPrm.h"
#include "cRtMemory.h"

class cAudioProcessorThread;
class cDspEffect;
class cPluginComponent;
class cSynthVoice;
class cXPreset;

// Effect hosts an instrument model can create, by their stored number.
enum : int
{
    kDspEffectThru = 0,
    kDspEffectEfx = 1,
    kDspEffectEfxArray = 2,
    kDspEffectMetronome = 3,
    kDspEffectToneWheel = 4,
    kDspEffectClassic = 5,
    kDspEffectVox = 6,
    kDspEffectFarfisa = 7,
    kDspEffectPipe = 8
};

// A new effect host of that number, owned by the caller; a thru host for an unknown number.
cDspEffect* createDspEffect(int id);

// The one host of that number that every model of the container's engine shares (the classic
// organ's, id 5). The first request makes it, marks it shared and hands it to the engine's
// effect list at once; it is kept in the engine's shared-object map, so it lives exactly as long
// as that engine: a program change only forgets it, an engine rebuild starts a new one. A model
// takes it in createComponents with setDspEffect(getSharedDspEffect(getContainer(), id)).
// Null without an engine or when the engine could not take it.
cDspEffect* getSharedDspEffect(cPluginContainer* container, int id);

// A model built from sound components: it forwards every event to its components in creation
// order, hands them their voices and starts its one effect host at the first voice. Until
// then it owns the host; afterwards the engine does, and the host is changed only through the
// audio processor's queue.
class cPluginBase : public cPluginInterface
{
public:
    // Room for the components of every type, taken with the model.
    static constexpr int kReservedComponents = 16;

    cPluginBase() { m_components.reserve(kReservedComponents); }
    ~cPluginBase() override;

    cPluginBase(const cPluginBase&) = delete;
    cPluginBase& operator=(const cPluginBase&) = delete;

    void connect(cPluginContainer* container) override;
    void disconnect(cPluginContainer* container) override;
    void setup() override;
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override;
    void controlChange(int cc, int value) override;
    void effectParameterChange(int id, int value) override;
    void parameterChange(int id, int value) override;
    void tuningChange() override {}
    void programChange() override {}

    // What a model does of its own; the defaults build nothing and let every event through.
    // Builds the type's components (with addComponent) and its host (with setDspEffect).
    virtual void createComponents() {}
    virtual void onDisconnect() {}
    // A filter that returns true consumes the event before the components see it.
    virtual bool filterKeyOn(int /*key*/, int /*velocity*/) { return false; }
    virtual bool filterKeyOff(int /*key*/, int /*velocity*/) { return false; }
    virtual bool filterControlChange(int /*cc*/, int /*value*/) { return false; }
    virtual bool filterParameterChange(int /*id*/, int /*value*/) { return false; }

    // Takes ownership and connects the component; its index.
    int addComponent(cPluginComponent* component);
    // Takes ownership of the host until it is started.
    void setDspEffect(cDspEffect* effect);

    // The only way a component obtains a voice: starts the host on the first call, tags the
    // voice and routes it to source bus 0 of the host. Not started yet: the caller calls noteOn.
    cSynthVoice* allocateVoice(int componentTag);
    cSynthVoice* allocateVoiceOnBus(int componentTag, int bus);

    // 106 + i for the first of the preset's six controls assigned to that sound-part function;
    // -1 when none is, or without a preset.
    int getControllerForFunction(int function) const;

    void startDspEffect();
    // Sends the stored parameters firstId..lastId (inclusive, ascending) to the running host.
    void reloadEffectParameters(int firstId, int lastId);
    // The preset's effect parameters, with the channel's controller 91 as the three send levels.
    void copyChannelEffectParameters();
    void deleteComponents();
    // Releases a started host to the engine, deletes an unstarted one.
    void deleteDspEffect();

    bool isConnected() const { return m_connected; }
    bool isEffectStarted() const { return m_effectStarted; }
    cDspEffect* getDspEffect() const { return m_dspEffect; }
    cPluginContainer* getContainer() const { return m_container; }
    // Null when the channel has no preset.
    cXPreset* getPreset() const { return m_preset; }
    const cXEffectPrmList& getEffectParameters() const { return m_effectParameters; }
    int getComponentCount() const { return static_cast<int>(m_components.size()); }
    cPluginComponent* getComponent(int index) const;

private:
    void sendEffectParameter(int id, int value);
    // Null when disconnected or when the channel has no engine.
    cAudioProcessorThread* getAudioProcessor() const;

    bool m_connected = false;
    bool m_effectStarted = false;
    cDspEffect* m_dspEffect = nullptr;
    cPluginContainer* m_container = nullptr;
    cXPreset* m_preset = nullptr;
    cXEffectPrmList m_effectParameters;
    cRtVector<cPluginComponent*> m_components;
};
