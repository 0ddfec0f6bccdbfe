/*
 * Checks that a panel's controls and the processor's parameters follow each other. A builder wraps
 * a knob, combo box or toggle in a ControlProbe, whose two functions move the control and read
 * what it shows in the parameter's plain units. expectBoundBothWays then drives that probe in both
 * directions. The probes keep bare pointers to the controls, so the panel must outlive them. The
 * id and item helpers return plain containers that a test can compare with its expected lists.
 */
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace q8m_test
{
float plainValue(const AnyParameterHandle& parameter)
{
    return parameter->convertFrom0to1(parameter->getValue());
}

void setPlain(const AnyParameterHandle& parameter, float value)
{
    // The host interface takes values from 0 to 1, so the plain value is converted first.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

ControlProbe knobProbe(const std::string& control, LabelledParameter& knob, const AnyParameterHandle& parameter,
                       float movedTo, float setTo)
{
    FilmStripSlider* slider = &knob.getSlider();
    return { control,
             parameter,
             [slider](float value) { slider->setValue(value, juce::sendNotificationSync); },
             [slider] { return static_cast<float>(slider->getValue()); },
             movedTo,
             setTo };
}

ControlProbe choiceProbe(const std::string& control, juce::ComboBox& box, const AnyParameterHandle& parameter,
                         float movedTo, float setTo)
{
    juce::ComboBox* combo = &box;
    // A combo box reports id 0 when nothing is selected, so real items start at 1: value 2 selects
    // id 3, and a box without a selection shows as -1.
    return { control,
             parameter,
             [combo](float value) { combo->setSelectedId(juce::roundToInt(value) + 1, juce::sendNotificationSync); },
             [combo] { return static_cast<float>(combo->getSelectedId() - 1); },
             movedTo,
             setTo };
}

ControlProbe switchProbe(const std::string& control, juce::ToggleButton& toggle, const AnyParameterHandle& parameter)
{
    juce::ToggleButton* button = &toggle;
    // The switches default to on.
    return { control,
             parameter,
             [button](float value) { button->setToggleState(value > 0.5f, juce::sendNotificationSync); },
             [button] { return button->getToggleState() ? 1.0f : 0.0f; },
             0.0f,
             1.0f };
}

void expectBoundBothWays(const ControlProbe& probe)
{
    ASSERT_TRUE(probe.parameter) << probe.control;
    const std::string context = probe.control + " / " + probe.parameter->paramID.toStdString();
    // If the parameter already had this value, the check after the move would pass even with an
    // unbound control.
    EXPECT_NE(plainValue(probe.parameter), probe.movedTo) << context << ": the move must be seen";
    probe.move(probe.movedTo);
    EXPECT_FLOAT_EQ(plainValue(probe.parameter), probe.movedTo) << context << ": moving the control";
    // The control already shows `movedTo` here, so `setTo` has to differ from it for the next
    // check to prove anything.
    setPlain(probe.parameter, probe.setTo);
    EXPECT_FLOAT_EQ(probe.shown(), probe.setTo) << context << ": setting the parameter";
}

std::set<std::string> idsPlacedOn(const ParameterHandles& handles, EditorPlace place)
{
    // A set, so a parameter placed more than once counts once and the order of the rows does not
    // matter.
    std::set<std::string> ids;
    for (const AnyParameterHandle& parameter : handles.placedOn(place))
        ids.insert(parameter->paramID.toStdString());
    return ids;
}

std::set<std::string> idsOf(const std::vector<ControlProbe>& probes)
{
    std::set<std::string> ids;
    for (const ControlProbe& probe : probes)
        ids.insert(probe.parameter->paramID.toStdString());
    return ids;
}

std::vector<std::string> itemTexts(const juce::ComboBox& box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back(box.getItemText(i).toStdString());
    return texts;
}

std::vector<int> itemIds(const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back(box.getItemId(i));
    return ids;
}
} // namespace q8m_test
