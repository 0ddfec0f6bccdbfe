#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The processor's parameters as constant rows, one table per family. The layout, the
// synchronisation to the engine and the display texts are derived from the rows, so a new
// parameter is one new row. The effect parameters of the slots come from cEfxTable.

enum class ParameterKind : std::uint8_t
{
    integer, // juce::AudioParameterInt, step 1
    decimal, // juce::AudioParameterFloat, interval 0.1
    toggle   // juce::AudioParameterBool; the default is on when above 0
};

// How a row becomes parameters: once, once per effect slot ("%d" in id and name is the slot
// counted from 1, the address moves by the slot's id stride), once per key (the key number
// follows the id, the name is the key's note and octave, the address moves by the key).
enum class ParameterRepeat : std::uint8_t
{
    once,
    perSlot,
    perKey
};

// The value text and its parsing.
enum class ParameterText : std::uint8_t
{
    number,          // the framework's integer text
    masterTune,      // "440.0 Hz"
    volume,          // "+0.0 dB"
    semitones,       // "+0 semi"
    cents,           // "+0 cent"
    expressionAssign // "Expression" / "FX Manual"
};

// How a value reaches the engine.
enum class ParameterRoute : std::uint8_t
{
    none,             // read by the processor only (selectors, meta parameters, placeholders)
    tone,             // the selected tone: bank select MSB and LSB, then a program change
    expressionAssign, // kept for the audio path; switching to 1 sends controller `address` = 127
    controller,       // controller `address`
    rpn,              // registered parameter `address`, then the null RPN
    systemSysex,      // system parameter id `address`
    slotSysex,        // channel parameter id `address` of the slot
    masterVolume,     // the renderer's master gain
    velocityPoint     // point `address` of the processor's velocity map, not the engine
};

// What is sent for a value.
enum class ParameterConversion : std::uint8_t
{
    asIs,
    centred,         // value + 64 (the RPN takes its low seven bits)
    tuningUnits,     // Hz to hundredths of a cent from 440 Hz
    fourteenBitCents // cents to 14 bits around 8192 (MSB and LSB of the RPN)
};

// The steps of one synchronisation, in send order; the rows of a step go out in address order.
// A step's rows share their log line and whether a forced resend and a new engine apply.
enum class SyncStep : std::uint8_t
{
    none,
    tone,
    expressionAssign,
    assignableControls,
    masterVolume,
    masterPan,
    modulation,
    masterTune,
    masterCoarse,
    masterFine,
    reverbValues,
    reverbSwitch,
    reverbSend,
    efxSwitches,
    efxTypes,
    efxParameters, // the effect table's parameters of each slot's current type
    keyTunings,
    velocityPoints,
    count
};

struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterKind kind = ParameterKind::integer;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    ParameterRepeat repeat = ParameterRepeat::once;
    bool meta = false;      // a change rewrites other parameters
    const char* label = ""; // the value label
    ParameterText text = ParameterText::number;
    ParameterRoute route = ParameterRoute::none;
    int address = 0;
    ParameterConversion conversion = ParameterConversion::asIs;
    SyncStep step = SyncStep::none;

    constexpr ParameterRow shows(const char* valueLabel, ParameterText valueText) const
    {
        ParameterRow row = *this;
        row.label = valueLabel;
        row.text = valueText;
        return row;
    }

    constexpr ParameterRow sends(SyncStep syncStep, ParameterRoute how, int where,
                                 ParameterConversion conversionOfValue = ParameterConversion::asIs) const
    {
        ParameterRow row = *this;
        row.step = syncStep;
        row.route = how;
        row.address = where;
        row.conversion = conversionOfValue;
        return row;
    }

    constexpr ParameterRow asMeta() const
    {
        ParameterRow row = *this;
        row.meta = true;
        return row;
    }

    constexpr ParameterRow repeated(ParameterRepeat how) const
    {
        ParameterRow row = *this;
        row.repeat = how;
        return row;
    }
};

constexpr ParameterRow integerParameter(const char* id, const char* name, int minimum, int maximum, int def)
{
    return { id,
             name,
             ParameterKind::integer,
             static_cast<float>(minimum),
             static_cast<float>(maximum),
             static_cast<float>(def) };
}

constexpr ParameterRow decimalParameter(const char* id, const char* name, float minimum, float maximum, float def)
{
    return { id, name, ParameterKind::decimal, minimum, maximum, def };
}

constexpr ParameterRow toggleParameter(const char* id, const char* name, bool def)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, def ? 1.0f : 0.0f };
}

// One family's rows.
struct ParameterFamily
{
    const ParameterRow* rows;
    std::size_t count;

    const ParameterRow* begin() const { return rows; }
    const ParameterRow* end() const { return rows + count; }
};

// The families in the order hosts see their parameters. The slots' effect parameters come
// between the fixed families and the temperament.
struct ParameterFamilies
{
    const ParameterFamily* fixed;
    std::size_t fixedCount;
    ParameterFamily temperament;
};

const ParameterFamilies& getParameterFamilies();

// Channel parameter ids of one effect slot span this many ids.
constexpr int kEfxSlotIdStride = 200;
// The effect parameters of a slot start at this channel parameter id.
constexpr int kEfxFirstParamId = 100;
