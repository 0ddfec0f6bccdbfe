/*
 * Checks how a preset record and the whole processor state survive being written and read back.
 * The record tests turn a PresetData into XML and back, pinning attribute order, defaults and what
 * a missing element leaves alone. The processor tests take a state from one processor, restore it
 * into a second one and compare plain parameter values, the current preset record, the program
 * number and the messages sent. Presets are written to disk in the fixture's constructor, before a
 * test creates its first processor, because a processor loads the first preset while it is being
 * constructed.
 */
#include "PresetFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace q8m_test
{
namespace
{
// Each field set here gets a value that differs from what reading an empty element gives, so a
// field lost on the way shows up in a comparison. The ampersand in the description also makes the
// text pass through XML escaping. The id is not set here, it stays as the record was constructed.
PresetData fullRecord()
{
    PresetData record;
    record.name = "Velvet";
    record.description = "Soft & round";
    record.author = "Corvane";
    record.filename = "velvet.qvb";
    record.type = PresetData::kUser;
    record.tags = { "warm", "vintage" };
    record.creation = "21 Dec 2026 10:11:12";
    record.lastModified = "22 Dec 2026 13:14:15";
    record.favorite = true;
    record.img = 7;
    record.color = 3;
    record.instrument = "Electric Piano";
    return record;
}

// Compares field by field with EXPECT, so one run reports each field that differs instead of
// stopping at the first. A field added to PresetData has to be added here too, or the round-trip
// tests will not notice its loss.
void expectSameRecord(const PresetData& actual, const PresetData& expected)
{
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.description, expected.description);
    EXPECT_EQ(actual.author, expected.author);
    EXPECT_EQ(actual.filename, expected.filename);
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.tags, expected.tags);
    EXPECT_EQ(actual.creation, expected.creation);
    EXPECT_EQ(actual.lastModified, expected.lastModified);
    EXPECT_EQ(actual.favorite, expected.favorite);
    EXPECT_EQ(actual.img, expected.img);
    EXPECT_EQ(actual.color, expected.color);
    EXPECT_EQ(actual.instrument, expected.instrument);
    EXPECT_EQ(actual.id, expected.id);
}

juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// Wraps hand-made XML in JUCE's binary state format, which lets a test feed the processor states
// that its own getStateInformation would not produce.
juce::MemoryBlock binaryOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(xml, state);
    return state;
}

void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// Every parameter's plain value, in the host's order.
std::vector<float> valuesOf(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (juce::AudioProcessorParameter* parameter : processor.getParameters())
    {
        // The cast is to a reference, so a parameter that is not a RangedAudioParameter throws
        // std::bad_cast and fails the test rather than being skipped and shifting the later
        // indexes.
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&>(*parameter);
        values.push_back(ranged.convertFrom0to1(ranged.getValue()));
    }
    return values;
}

TEST(PresetDataXmlTest, RecordIsOneElementWithAttributesInOrderAndTagsAsChildren)
{
    const PresetData record = fullRecord();
    const std::unique_ptr<juce::XmlElement> xml = record.toXml();
    ASSERT_TRUE(xml->hasTagName("preset_data"));

    // The order matters: the loop below compares by position, not by name. The favorite flag is
    // written as "yes" and the type as its number.
    const std::pair<const char*, juce::String> attributes[] = {
        { "name", "Velvet" },
        { "description", "Soft & round" },
        { "author", "Corvane" },
        { "filename", "velvet.qvb" },
        { "type", "1" },
        { "creation", "21 Dec 2026 10:11:12" },
        { "lastModified", "22 Dec 2026 13:14:15" },
        { "favorite", "yes" },
        { "img", "7" },
        { "color", "3" },
        { "instrument", "Electric Piano" },
        { "id", record.id.toString() },
    };
    // Has to be an ASSERT: with more than these twelve attributes the loop would read past the end
    // of the array.
    ASSERT_EQ(xml->getNumAttributes(), static_cast<int>(std::size(attributes)));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        EXPECT_EQ(xml->getAttributeName(i), attributes[i].first) << i;
        EXPECT_EQ(xml->getAttributeValue(i), attributes[i].second) << attributes[i].first;
    }
    // The id is written as 32 lower-case hexadecimal digits without dashes.
    EXPECT_EQ(record.id.toString().length(), 32);
    EXPECT_EQ(record.id.toString(), record.id.toString().toLowerCase());
    EXPECT_FALSE(record.id.toString().containsChar('-'));

    // Keeps the text from the first "<tags_data" to the end, so the closing preset_data tag right
    // after it also proves that nothing follows the tags.
    EXPECT_EQ(xml->toString(juce::XmlElement::TextFormat().withoutHeader().singleLine())
                  .fromFirstOccurrenceOf("<tags_data", true, false),
              "<tags_data><tag name=\"warm\"/><tag name=\"vintage\"/></tags_data></preset_data>");

    // Without tags no "tags_data" child is written at all. On reading, that is not the same as an
    // empty one: a missing element keeps the tags the record has, an empty one clears them.
    PresetData untagged;
    untagged.favorite = false;
    const std::unique_ptr<juce::XmlElement> plain = untagged.toXml();
    EXPECT_EQ(plain->getNumChildElements(), 0);
    EXPECT_EQ(plain->getStringAttribute("favorite"), "no");
}

TEST(PresetDataXmlTest, RecordReadsBackWhatItWrote)
{
    const PresetData record = fullRecord();
    PresetData read;
    read.fromXml(*record.toXml());
    expectSameRecord(read, record);
}

TEST(PresetDataXmlTest, MissingAttributesGiveDefaultsButInstrumentAndTagsStay)
{
    // Starts from a filled record, since only old values can show which fields are reset and which
    // are left as they were.
    PresetData record = fullRecord();
    const juce::Uuid oldId = record.id;
    record.fromXml(juce::XmlElement("preset_data"));

    for (const juce::String* text : { &record.name, &record.description, &record.author, &record.filename,
                                      &record.creation, &record.lastModified })
        EXPECT_TRUE(text->isEmpty()) << *text;
    EXPECT_EQ(record.type, 0);
    EXPECT_EQ(record.img, 0);
    EXPECT_EQ(record.color, 0);
    EXPECT_FALSE(record.favorite);
    EXPECT_EQ(record.instrument, "Electric Piano");
    EXPECT_EQ(record.tags, juce::StringArray({ "warm", "vintage" }));
    EXPECT_FALSE(record.id.isNull()) << "a record without id gets a new one";
    EXPECT_NE(record.id, oldId);

    // An empty "tags_data" empties the tags.
    juce::XmlElement withEmptyTags("preset_data");
    withEmptyTags.createNewChildElement("tags_data");
    record.fromXml(withEmptyTags);
    EXPECT_TRUE(record.tags.isEmpty());
}

TEST(PresetDataXmlTest, FavoriteIsTrueForTextsStartingWithOneTOrY)
{
    // Only the start of the text counts: "T" is enough for true, while "on" is false because it
    // begins with an o.
    const std::pair<const char*, bool> cases[] = {
        { "yes", true }, { "Yes", true }, { "true", true },   { "T", true }, { "1", true },
        { "no", false }, { "0", false },  { "false", false }, { "", false }, { "on", false },
    };
    for (const auto& [text, expected] : cases)
    {
        juce::XmlElement xml("preset_data");
        xml.setAttribute("favorite", text);
        PresetData record;
        record.fromXml(xml);
        EXPECT_EQ(record.favorite, expected) << text;
    }
}

TEST(PresetDataXmlTest, IdIsReadFromItsHexadecimalText)
{
    juce::XmlElement xml("preset_data");
    // Mixed case on purpose: both cases are read as the same digits, and the text comes back in
    // lower case.
    xml.setAttribute("id", "0123456789abcdef0123456789ABCDEF");
    PresetData record;
    record.fromXml(xml);
    EXPECT_EQ(record.id.toString(), "0123456789abcdef0123456789abcdef");
}

// Two factory presets; each one's reverb send tells which preset the parameters came from.
class ProcessorStateTest : public ProcessorTest
{
protected:
    ProcessorStateTest()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(writeFactoryPresets(install, { { "First", "first.qvb", { { "revSend", 11.0f } } },
                                                   { "Second", "second.qvb", { { "revSend", 22.0f } } } }));
    }
};

TEST_F(ProcessorStateTest, StateCarriesEveryParameterAndThePresetRecord)
{
    AudioPluginAudioProcessor source;
    // Twice: the meta parameters rewrite others the first time round, and stay put the second.
    const juce::Array<juce::AudioProcessorParameter*>& parameters = source.getParameters();
    // Spreads normalised values from 1/11 to 10/11 over the parameters and so avoids both ends of
    // the range. Index 0 gets 1/11, index 1 gets 8/11 and index 2 gets 5/11.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost(static_cast<float>((i * 7) % 10 + 1) / 11.0f);
    // Read back after both passes, so these are the values the parameters really hold, after any
    // snapping to steps and any rewriting by other parameters.
    const std::vector<float> saved = valuesOf(source);
    // Assigned directly, without loading a preset, so the parameter values set above stay.
    source.getPresetDatabase().currentPreset = fullRecord();

    const juce::MemoryBlock state = stateOf(source);
    const std::unique_ptr<juce::XmlElement> xml =
        juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("data"));
    ASSERT_EQ(xml->getNumChildElements(), 2);
    EXPECT_TRUE(xml->getChildElement(0)->hasTagName("Q8M_Parameters"));
    EXPECT_TRUE(xml->getChildElement(1)->hasTagName("preset_data"));

    AudioPluginAudioProcessor restored;
    // Taken before the restore, as the values a restore without any effect would leave behind.
    const std::vector<float> defaults = valuesOf(restored);
    restore(restored, state);
    const std::vector<float> values = valuesOf(restored);
    ASSERT_EQ(values.size(), saved.size());
    int differFromDefault = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(values[i], saved[i]) << parameters[static_cast<int>(i)]->getName(100);
        differFromDefault += saved[i] != defaults[i] ? 1 : 0;
    }
    // Guards the comparison above: if most saved values equalled those of a new processor, it
    // would pass even when nothing was restored. With 100 parameters at least 76 have to differ.
    EXPECT_GT(differFromDefault, static_cast<int>(values.size()) * 3 / 4);
    // Compared with the source's record and not with a second fullRecord(), as the id has to be
    // the one that was saved.
    expectSameRecord(restored.getPresetDatabase().currentPreset, source.getPresetDatabase().currentPreset);
}

TEST_F(ProcessorStateTest, RestoredRecordOfAListedPresetBecomesTheProgramWithoutTellingTheHost)
{
    AudioPluginAudioProcessor source;
    source.setCurrentProgram(1);
    // Loading "Second" set 22, so 99 can only come from the state. If the restore loaded the
    // preset file after the parameters, the check below would see 22.
    setParameter(source, "revSend", 99.0f);
    const juce::MemoryBlock state = stateOf(source);

    AudioPluginAudioProcessor restored;
    // Attached after construction and before the restore, so the counts below cover the restore
    // alone.
    ProcessorWatcher watcher(restored);
    restore(restored, state);
    EXPECT_EQ(restored.getCurrentProgram(), 1);
    EXPECT_EQ(restored.getPresetDatabase().currentPreset.name, "Second");
    EXPECT_EQ(getParameter(restored, "revSend"), 99.0f) << "the state's values, not the preset file's";
    EXPECT_EQ(watcher.programMessages, 1);
    EXPECT_EQ(watcher.hostProgramChanges, 0);

    // A record that names no listed preset is taken, the program stays.
    source.getPresetDatabase().currentPreset.name = "Elsewhere";
    restore(restored, stateOf(source));
    EXPECT_EQ(restored.getPresetDatabase().currentPreset.name, "Elsewhere");
    EXPECT_EQ(restored.getCurrentProgram(), 1);
    EXPECT_EQ(watcher.programMessages, 1);
}

TEST_F(ProcessorStateTest, OlderStateRestoresTheParametersAndKeepsTheCurrentPreset)
{
    AudioPluginAudioProcessor source;
    setParameter(source, "revSend", 77.0f);
    setParameter(source, "masterCoarse", -5.0f);
    // An older state is the bare parameter tree as the root element, without the "data" element
    // around it and without a preset record.
    const juce::MemoryBlock older = binaryOf(*source.getParameterTree().copyState().createXml());

    AudioPluginAudioProcessor restored;
    // Moves away from program 0, otherwise a restore that reset the program would look the same as
    // one that kept it.
    restored.setCurrentProgram(1);
    ProcessorWatcher watcher(restored);
    restore(restored, older);
    EXPECT_EQ(getParameter(restored, "revSend"), 77.0f);
    EXPECT_EQ(getParameter(restored, "masterCoarse"), -5.0f);
    EXPECT_EQ(restored.getCurrentProgram(), 1);
    EXPECT_EQ(restored.getPresetDatabase().currentPreset.name, "Second");
    EXPECT_EQ(watcher.programMessages, 0);
}

TEST_F(ProcessorStateTest, StateWithoutTagsKeepsThePreviousTags)
{
    AudioPluginAudioProcessor processor;
    processor.getPresetDatabase().currentPreset.tags = { "warm" };

    juce::XmlElement data("data");
    // The child belongs to its parent element, so the pointer must not be deleted and is valid as
    // long as data lives.
    juce::XmlElement* record = data.createNewChildElement("preset_data");
    record->setAttribute("name", "Second");
    restore(processor, binaryOf(data));
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.tags, juce::StringArray({ "warm" }));
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.name, "Second");
    EXPECT_EQ(processor.getCurrentProgram(), 1) << "type 0 and the name make it the factory preset";
    EXPECT_EQ(getParameter(processor, "revSend"), 11.0f) << "no parameter tree, no parameter change";
}

TEST_F(ProcessorStateTest, WhatIsNoStateIsIgnored)
{
    AudioPluginAudioProcessor processor;
    const std::vector<float> before = valuesOf(processor);
    // The size passed below includes the terminating zero, 12 bytes in all. The three calls cover
    // foreign bytes, no data at all, and a well-formed "data" element with neither parameters nor
    // a record.
    const char junk[] = "not a state";
    processor.setStateInformation(junk, sizeof(junk));
    processor.setStateInformation(nullptr, 0);
    restore(processor, binaryOf(juce::XmlElement("data")));
    EXPECT_EQ(valuesOf(processor), before);
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.name, "First");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}
} // namespace
} // namespace q8m_test
