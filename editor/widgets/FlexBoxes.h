#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flex boxes the editor's layouts are made of: a direction, how the items spread along it
// and how they (and the lines, when it wraps) line up across it.
namespace FlexBoxes
{
using Direction = juce::FlexBox::Direction;
using Justify = juce::FlexBox::JustifyContent;
using Align = juce::FlexBox::AlignItems;
using Wrap = juce::FlexBox::Wrap;

inline juce::FlexBox make(Direction direction, Justify justify, Align align = Align::stretch, Wrap wrap = Wrap::noWrap)
{
    using Content = juce::FlexBox::AlignContent;
    juce::FlexBox box;
    box.flexDirection = direction;
    box.flexWrap = wrap;
    box.alignItems = align;
    box.alignContent = align == Align::flexStart ? Content::flexStart
                       : align == Align::flexEnd ? Content::flexEnd
                       : align == Align::center  ? Content::center
                                                 : Content::stretch;
    box.justifyContent = justify;
    return box;
}
} // namespace FlexBoxes
