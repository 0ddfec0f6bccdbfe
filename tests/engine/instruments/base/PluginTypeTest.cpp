#include "cPluginType.h"

#include "InstrumentTestSupport.h"
#include "cDspEffectEfx.h"
#include "cPluginComponentStandard.h"
#include "cPluginAccordion.h"
#include "cPluginClassic.h"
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

TEST(PluginType, Names)
{
    struct Case
    {
        int type;
        const char* name;
    };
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
    for (const Case& c : cases)
        EXPECT_STREQ(getPluginTypeName(c.type), c.name) << c.type;
}

TEST(PluginType, StandardIsTheStandardToneIntoTheThreeBlockHost)
{
    FakeChannel channel;
    std::unique_ptr<cPluginInterface> model(cPluginType().create(0));
    auto* standard = dynamic_cast<cPluginStandard*>(model.get());
    ASSERT_NE(standard, nullptr);
    EXPECT_FALSE(standard->isConnected()) << "created unconnected";
    EXPECT_EQ(standard->getComponentCount(), 0);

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
        FakeChannel channel(1);
        std::unique_ptr<cPluginInterface> model(cPluginType().create(type));
        auto* mute = dynamic_cast<cPluginMute*>(model.get());
        ASSERT_NE(mute, nullptr) << type;
        mute->connect(&channel);
        mute->keyOn(60, 100);
        EXPECT_EQ(mute->getComponentCount(), 0) << type;
        EXPECT_EQ(mute->getDspEffect(), nullptr) << type;
        EXPECT_EQ(channel.m_allocations, 0) << type;
        mute->disconnect(&channel);
    }
}

TEST(PluginType, EveryNumberGivesItsModel)
{
    // The model each number plays as; the organ manuals not built yet, the reserved numbers and
    // any other number play as the mute model.
    struct Case
    {
        int type;
        std::type_index model;
    };
    const Case cases[] = {
        { -1, typeid(cPluginMute) },           { 0, typeid(cPluginStandard) },    { 1, typeid(cPluginPiano) },
        { 2, typeid(cPluginElettricPiano) },   { 3, typeid(cPluginOrgan) },       { 4, typeid(cPluginHarpsichord) },
        { 5, typeid(cPluginHammond) },         { 6, typeid(cPluginMetronome) },   { 7, typeid(cPluginClassic) },
        { 8, typeid(cPluginManualToneWheel) }, { 9, typeid(cPluginSolo) },        { 10, typeid(cPluginManualVox) },
        { 11, typeid(cPluginMute) },           { 12, typeid(cPluginManualPipe) }, { 13, typeid(cPluginMute) },
        { 14, typeid(cPluginMute) },           { 15, typeid(cPluginAccordion) },  { 16, typeid(cPluginSynthBass) },
        { 17, typeid(cPluginMute) },           { 18, typeid(cPluginTest) },       { 19, typeid(cPluginMute) },
        { 20, typeid(cPluginMute) },           { 255, typeid(cPluginMute) },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<cPluginInterface> model(cPluginType().create(c.type));
        ASSERT_NE(model, nullptr) << c.type;
        EXPECT_EQ(std::type_index(typeid(*model)), c.model) << c.type << " gives " << typeid(*model).name();
    }
}

// A sound change on a channel: the old model's held note sounds on and ends at its key-off.
TEST(PluginType, HeldNotePlaysThroughASoundChange)
{
    InstrumentTestBank bank;
    FakeChannel channel;
    bank.addZone("Tone");
    bank.setPluginType(0);
    channel.m_preset = bank.finish();
    cPluginPipe pipe;
    pipe.setContainer(&channel);

    pipe.push(cPluginType().create(channel.m_preset->getPluginType()));
    pipe.keyOn(60, 100);
    EXPECT_GT(channel.render(8), 0.05f);

    channel.m_preset = nullptr;
    pipe.push(cPluginType().create(kPluginTypeMute));
    ASSERT_EQ(pipe.getCount(), 2);
    EXPECT_GT(channel.render(8), 0.05f) << "the old model keeps its held note";

    pipe.keyOn(62, 100);
    EXPECT_EQ(channel.m_allocations, 1) << "new keys go to the mute model";

    pipe.keyOff(60, 64);
    EXPECT_EQ(pipe.getCount(), 1);
    channel.render(400);
    EXPECT_LT(channel.render(4), 1e-4f);
    pipe.detach(&channel);
}
