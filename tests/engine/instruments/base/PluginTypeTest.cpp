/*
 * Checks what a sound type number turns into: its name, the class of the model created for it, and
 * the components and effect host that model builds. A model comes out of the factory unconnected
 * and builds its parts when it is connected to a channel, so the tests create, connect, inspect
 * and then disconnect. Tables cover the known numbers and some outside the range, which give the
 * mute model. The last two tests go further and render sound, to check a host shared between
 * models and a held note that outlives a sound change in a pipe.
 */
#include "cPluginType.h"

#include "InstrumentTestSupport.h"
#include "cDspEffectClassic.h"
#include "cDspEffectEfx.h"
#include "cDspEffectFarfisa.h"
#include "cDspEffectPipe.h"
#include "cDspEffectToneWheel.h"
#include "cDspEffectVox.h"
#include "cPluginComponentClassic.h"
#include "cPluginComponentDamperNoise.h"
#include "cPluginComponentEPiano.h"
#include "cPluginComponentEpOffNoise.h"
#include "cPluginComponentHammerNoise.h"
#include "cPluginComponentKeyOffNoise.h"
#include "cPluginComponentMarivel.h"
#include "cPluginComponentMetronome.h"
#include "cPluginComponentOffNoise.h"
#include "cPluginComponentOrganClick.h"
#include "cPluginComponentOrganPercussion.h"
#include "cPluginComponentPiano.h"
#include "cPluginComponentReed.h"
#include "cPluginComponentResonanceRealPro.h"
#include "cPluginComponentSolo.h"
#include "cPluginComponentSoundOffNoise.h"
#include "cPluginComponentStaccato.h"
#include "cPluginComponentSynthBass.h"
#include "cPluginComponentTest.h"
#include "cPluginComponentUndersound.h"
#include "cPluginComponentStandard.h"
#include "cPluginAccordion.h"
#include "cPluginClassic.h"
#include "cPluginCommonFarfisa.h"
#include "cPluginCommonPipe.h"
#include "cPluginCommonVox.h"
#include "cPluginElettricPiano.h"
#include "cPluginHammond.h"
#include "cPluginHarpsichord.h"
#include "cPluginManualToneWheel.h"
#include "cPluginMetronome.h"
#include "cPluginMute.h"
#include "cPluginOrgan.h"
#include "cPluginPiano.h"
#include "cPluginPipe.h"
#include "cPluginSolo.h"
#include "cPluginStandard.h"
#include "cPluginSynthBass.h"
#include "cPluginTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace
{
// The effect-host id of the unit, by its class; -1 for none.
int hostIdOf(const cDspEffect* effect)
{
    // Has to come first, because typeid on a dereferenced null pointer throws std::bad_typeid.
    if (effect == nullptr)
        return -1;
    // The position in this list is the id that is returned, so the order has to match the
    // kDspEffect constants used in the tables below. The classic unit, for example, is at index 5,
    // and the tests compare that with kDspEffectClassic. A class inserted in the middle would
    // shift the ids after it.
    const std::type_index hosts[] = {
        typeid(cDspEffectThru),       typeid(cDspEffectEfx),       typeid(cDspEffectEfxArray),
        typeid(cDspEffectMetronomeV), typeid(cDspEffectToneWheel), typeid(cDspEffectClassic),
        typeid(cDspEffectVox),        typeid(cDspEffectFarfisa),   typeid(cDspEffectPipe),
    };
    for (int id = 0; id < static_cast<int>(std::size(hosts)); ++id)
    {
        // Compares the exact dynamic class, so a class derived from a listed one does not match.
        if (hosts[id] == std::type_index(typeid(*effect)))
            return id;
    }
    // A unit of an unlisted class gets a value of its own. With -1 it would look like a model
    // without a unit, which several table rows expect.
    return -2;
}

// The unit a manual's organ object plays through.
const cDspEffect* organEffectOf(const cPluginManualBase& manual)
{
    const cPluginCommonBase* common = manual.getCommon();
    // A null organ object passes through the cast as null, so one check covers both a missing
    // object and one of a class without an effect.
    const auto* organ = dynamic_cast<const cPluginCommonWithEffect*>(common);
    return organ != nullptr ? organ->getEffect() : nullptr;
}
} // namespace

TEST(PluginType, Names)
{
    struct Case
    {
        int type;
        const char* name;
    };
    // Types 13 and 14 have names of their own although they play as the mute model. Numbers
    // outside 0 to 18, here 19, 255 and -1, share one name.
    const Case cases[] = {
        { 0, "Standard" },
        { 1, "Piano" },
        { 2, "Elettric Piano" },
        { 3, "Organ" },
        { 4, "Harpsichord" },
        { 5, "Hammond" },
        { 6, "Metronome" },
        { 7, "Classic Organ" },
        { 8, "Tone Wheel Organ" },
        { 9, "Solo" },
        { 10, "Vox Continental Organ" },
        { 11, "Farfisa Compact Deluxe (I-1968)" },
        { 12, "Pipe Organ" },
        { 13, "Reserved Organ 1" },
        { 14, "Reserved Organ 2" },
        { 15, "Accordion" },
        { 16, "Synth Bass" },
        { 17, "Mute" },
        { 18, "Test" },
        { 19, "Undefined" },
        { 255, "Undefined" },
        { -1, "Undefined" },
    };
    // Compares the characters and not the pointers, so it does not matter where the name is
    // stored.
    for (const Case& c : cases)
        EXPECT_STREQ(getPluginTypeName(c.type), c.name) << c.type;
}

TEST(PluginType, StandardIsTheStandardToneIntoTheThreeBlockHost)
{
    FakeChannel channel;
    // The factory returns a raw pointer that the caller owns. The casts in these tests give a
    // second view of the same object and take over nothing.
    std::unique_ptr<cPluginInterface> model(cPluginType().create(0));
    auto* standard = dynamic_cast<cPluginStandard*>(model.get());
    ASSERT_NE(standard, nullptr);
    EXPECT_FALSE(standard->isConnected()) << "created unconnected";
    EXPECT_EQ(standard->getComponentCount(), 0);

    // Connecting is what builds the parts: the component count goes from 0 to 1 here.
    standard->connect(&channel);
    ASSERT_EQ(standard->getComponentCount(), 1);
    EXPECT_NE(dynamic_cast<cPluginComponentStandard*>(standard->getComponent(0)), nullptr);
    EXPECT_NE(dynamic_cast<cDspEffectEfxArray*>(standard->getDspEffect()), nullptr);
    standard->disconnect(&channel);
}

TEST(PluginType, TypesWithoutAModelAreMute)
{
    for (int type : { 13, 14, 17, 19, 255, -1 })
    {
        // A new channel for each type, so the allocation count starts at 0 and cannot carry over
        // from the type before.
        FakeChannel channel(1);
        std::unique_ptr<cPluginInterface> model(cPluginType().create(type));
        auto* mute = dynamic_cast<cPluginMute*>(model.get());
        ASSERT_NE(mute, nullptr) << type;
        mute->connect(&channel);
        // The mute model accepts the key but takes no voice for it, which the unchanged allocation
        // count shows.
        mute->keyOn(60, 100);
        EXPECT_EQ(mute->getComponentCount(), 0) << type;
        EXPECT_EQ(mute->getDspEffect(), nullptr) << type;
        EXPECT_EQ(channel.m_allocations, 0) << type;
        mute->disconnect(&channel);
    }
}

TEST(PluginType, EveryNumberGivesItsModel)
{
    // The model each number plays as; the reserved numbers and any other number play as the
    // mute model.
    struct Case
    {
        int type;
        std::type_index model;
    };
    // Includes both sides of the range: -1 below the first type, and 19, 20 and 255 above the last
    // one.
    const Case cases[] = {
        { -1, typeid(cPluginMute) },           { 0, typeid(cPluginStandard) },    { 1, typeid(cPluginPiano) },
        { 2, typeid(cPluginElettricPiano) },   { 3, typeid(cPluginOrgan) },       { 4, typeid(cPluginHarpsichord) },
        { 5, typeid(cPluginHammond) },         { 6, typeid(cPluginMetronome) },   { 7, typeid(cPluginClassic) },
        { 8, typeid(cPluginManualToneWheel) }, { 9, typeid(cPluginSolo) },        { 10, typeid(cPluginManualVox) },
        { 11, typeid(cPluginManualFarfisa) },  { 12, typeid(cPluginManualPipe) }, { 13, typeid(cPluginMute) },
        { 14, typeid(cPluginMute) },           { 15, typeid(cPluginAccordion) },  { 16, typeid(cPluginSynthBass) },
        { 17, typeid(cPluginMute) },           { 18, typeid(cPluginTest) },       { 19, typeid(cPluginMute) },
        { 20, typeid(cPluginMute) },           { 255, typeid(cPluginMute) },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<cPluginInterface> model(cPluginType().create(c.type));
        // Ends the test on null, since the typeid of the dereferenced pointer on the next line
        // would throw.
        ASSERT_NE(model, nullptr) << c.type;
        // Looks at the exact class of the object. A dynamic_cast would also accept a derived
        // class, and so could miss a number that gives the wrong relative of the expected model.
        EXPECT_EQ(std::type_index(typeid(*model)), c.model) << c.type << " gives " << typeid(*model).name();
    }
}

// Every type number connected to a channel: the classes of its components in creation order
// and the host its sound goes through (a manual organ's through its organ object).
TEST(PluginType, EveryTypeBuildsItsComponentsInOrderAndItsHost)
{
    using Classes = std::vector<std::type_index>;
    struct Case
    {
        int type;
        Classes components;
        int host;
    };
    // Components are compared one by one, so a right set in the wrong order fails. Types 8, 10, 11
    // and 12 list no components but do have a host, while the mute types have neither.
    const Case cases[] = {
        { 0, { typeid(cPluginComponentStandard) }, kDspEffectEfxArray },
        { 1,
          { typeid(cPluginComponentPiano), typeid(cPluginComponentMarivel), typeid(cPluginComponentKeyOffNoise),
            typeid(cPluginComponentDamperNoise), typeid(cPluginComponentHammerNoise), typeid(cPluginComponentStaccato),
            typeid(cPluginComponentResonanceRealPro), typeid(cPluginComponentUndersound) },
          kDspEffectEfxArray },
        { 2,
          { typeid(cPluginComponentEPiano), typeid(cPluginComponentEpOffNoise), typeid(cPluginComponentDamperNoise),
            typeid(cPluginComponentKeyOffNoise), typeid(cPluginComponentUndersound) },
          kDspEffectEfxArray },
        { 3, { typeid(cPluginComponentStandard), typeid(cPluginComponentSoundOffNoise) }, kDspEffectEfxArray },
        { 4, { typeid(cPluginComponentStandard), typeid(cPluginComponentOffNoise) }, kDspEffectEfxArray },
        { 5,
          { typeid(cPluginComponentStandard), typeid(cPluginComponentOrganClick),
            typeid(cPluginComponentOrganPercussion) },
          kDspEffectEfxArray },
        { 6, { typeid(cPluginComponentMetronome) }, kDspEffectMetronome },
        { 7, { typeid(cPluginComponentClassic) }, kDspEffectClassic },
        { 8, {}, kDspEffectToneWheel },
        { 9, { typeid(cPluginComponentSolo) }, kDspEffectEfxArray },
        { 10, {}, kDspEffectVox },
        { 11, {}, kDspEffectFarfisa },
        { 12, {}, kDspEffectPipe },
        { 13, {}, -1 },
        { 14, {}, -1 },
        { 15, { typeid(cPluginComponentReed), typeid(cPluginComponentSoundOffNoise) }, kDspEffectEfxArray },
        { 16, { typeid(cPluginComponentSynthBass) }, kDspEffectEfxArray },
        { 17, {}, -1 },
        { 18, { typeid(cPluginComponentTest) }, kDspEffectThru },
    };
    for (const Case& c : cases)
    {
        // A new bank and channel for each row, with the type also set in the bank, so the preset
        // and the created model agree. Bank, channel and model are destroyed in reverse order, so
        // the model goes while the channel still exists.
        InstrumentTestBank bank;
        bank.addZone("Tone");
        bank.setPluginType(c.type);
        FakeChannel channel;
        // Set before the connect, because that is when the model builds its parts.
        channel.m_preset = bank.finish();
        std::unique_ptr<cPluginInterface> model(cPluginType().create(c.type));
        model->connect(&channel);
        Classes components;
        // Stays at -1 for a model that fits neither cast below, which then counts as having no
        // host.
        int host = -1;
        if (auto* base = dynamic_cast<cPluginBase*>(model.get()))
        {
            for (int i = 0; i < base->getComponentCount(); ++i)
                components.emplace_back(typeid(*base->getComponent(i)));
            host = hostIdOf(base->getDspEffect());
        }
        else if (auto* manual = dynamic_cast<cPluginManualBase*>(model.get()))
        {
            // organEffectOf would turn a missing organ object into -1. Checking it here tells a
            // connect that built no organ from an organ without an effect.
            ASSERT_NE(manual->getCommon(), nullptr) << c.type;
            host = hostIdOf(organEffectOf(*manual));
        }
        EXPECT_EQ(components, c.components) << c.type;
        EXPECT_EQ(host, c.host) << c.type;
        model->disconnect(&channel);
    }
}

TEST(PluginType, ClassicModelsOfOneEngineShareOneHost)
{
    InstrumentTestBank bank;
    bank.addZone("Tone");
    bank.setPluginType(kPluginTypeClassicOrgan);
    FakeChannel channel;
    FakeChannel otherEngine;
    channel.m_preset = bank.finish();
    // Both channels use the same preset, so the different host of the third model has to come from
    // the channel it is connected to and not from the sound.
    otherEngine.m_preset = channel.m_preset;
    std::unique_ptr<cPluginInterface> first(cPluginType().create(kPluginTypeClassicOrgan));
    std::unique_ptr<cPluginInterface> second(cPluginType().create(kPluginTypeClassicOrgan));
    std::unique_ptr<cPluginInterface> other(cPluginType().create(kPluginTypeClassicOrgan));
    first->connect(&channel);
    second->connect(&channel);
    other->connect(&otherEngine);
    // The cast is to a reference, so a model of the wrong kind throws std::bad_cast instead of
    // giving a null pointer that would be used at once.
    const cDspEffect* host = dynamic_cast<cPluginBase&>(*first).getDspEffect();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(hostIdOf(host), kDspEffectClassic);
    EXPECT_TRUE(host->isShared());
    EXPECT_EQ(dynamic_cast<cPluginBase&>(*second).getDspEffect(), host);
    EXPECT_NE(dynamic_cast<cPluginBase&>(*other).getDspEffect(), host) << "one host per engine";

    // A model that goes leaves the host running for the other.
    first->disconnect(&channel);
    // Deletes the first model as well, since a host owned by it would end here and not at the
    // disconnect.
    first.reset();
    // Runs the engine after the first model has gone. A job count of 1 afterwards would mean that
    // the shared host went with it.
    channel.render(4);
    EXPECT_EQ(channel.getAudioProcessor()->getEffectsJobCount(), 2) << "the master reverb and the shared host";
    EXPECT_EQ(dynamic_cast<cPluginBase&>(*second).getDspEffect(), host);
    second->disconnect(&channel);
    other->disconnect(&otherEngine);
}

// A sound change on a channel: the old model's held note sounds on and ends at its key-off.
TEST(PluginType, HeldNotePlaysThroughASoundChange)
{
    InstrumentTestBank bank;
    FakeChannel channel;
    bank.addZone("Tone");
    bank.setPluginType(0);
    channel.m_preset = bank.finish();
    // Declared after the bank and the channel, so it is destroyed before them.
    cPluginPipe pipe;
    pipe.setContainer(&channel);

    pipe.push(cPluginType().create(channel.m_preset->getPluginType()));
    pipe.keyOn(60, 100);
    EXPECT_GT(channel.render(8), 0.05f);

    // The preset is taken from the channel before the mute model is pushed, so the level measured
    // below shows that the held note does not depend on the channel's current preset.
    channel.m_preset = nullptr;
    pipe.push(cPluginType().create(kPluginTypeMute));
    // The old model is closed but still holds key 60, so it stays behind the new one. With a count
    // of 1 the later steps would test nothing.
    ASSERT_EQ(pipe.getCount(), 2);
    EXPECT_GT(channel.render(8), 0.05f) << "the old model keeps its held note";

    pipe.keyOn(62, 100);
    // The one allocation is from key 60. Key 62 adds none, as it goes to the newest model, which
    // is mute.
    EXPECT_EQ(channel.m_allocations, 1) << "new keys go to the mute model";

    pipe.keyOff(60, 64);
    // The old model is retired within the key-off call, as no pedal holds it.
    EXPECT_EQ(pipe.getCount(), 1);
    // The sound may still fade after its model has gone, so a long stretch is rendered before the
    // level is measured against near silence.
    channel.render(400);
    EXPECT_LT(channel.render(4), 1e-4f);
    // Removes the mute model and cuts the link to the channel before either goes out of scope.
    pipe.detach(&channel);
}
