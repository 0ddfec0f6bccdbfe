#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The processor's parameters as constant rows, one table per family (ParameterRows.h). The
// layout, the synchronisation to the engine, the display texts, the controller feedback, the
// listened meta rows, the typed handles and the data tool's ids are derived from the rows, so a
// new parameter is one new row. The effect parameters of the slots come from cEfxTable.
// Plain C++: the processor, the tools and the tests share it.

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

// What the processor does with a controller the engine received, for the row it mirrors.
enum class ParameterFeedback : std::uint8_t
{
    none,
    asSent,      // the row's own controller sets it, its conversion undone (value, or value - 64)
    effectManual // the controller drives the manual entry of the slot's current effect type
};

// What a change of the row makes the processor do besides sending it.
enum class ParameterReaction : std::uint8_t
{
    none,
    selectSound,     // while a state is restored: the tone that soundId names becomes the selected one
    reverbMacro,     // the reverb type's macro rewrites the five reverb values
    efxTypeDefaults, // the slot's new effect type starts from its defaults
    temperament,     // the 128 key tunings follow the temperament and its root
    velocityCurve    // the nine velocity points follow the chosen curve
};

// The names of a parameter whose values are a list (item id = value + 1 in a combo box).
enum class ParameterChoices : std::uint8_t
{
    none,
    effectTypes,
    reverbTypes,
    velocityCurves,
    temperaments,
    rootNotes,
    expressionAssign
};

// Where the editor shows a control of the row: the main panel's parts, then the overlay pages in
// the order of their page ids 0..9. The host sees the flat layout whatever the place.
enum class EditorPlace : std::uint8_t
{
    none,
    leftPanel,
    rightPanel,
    topBar,
    carousel,
    efx1Page, // a per-slot row names slot 1's page; slot n's parameter sits on page n - 1
    efx2Page,
    efx3Page,
    velocityCurvePage,
    temperamentPage,
    ambiencePage,
    aboutPage,
    settingsPage,
    savePage,
    loadPage,
    count
};

// A set of places, one bit per EditorPlace.
using EditorPlaces = std::uint32_t;

constexpr EditorPlaces placeBit(EditorPlace place)
{
    return place == EditorPlace::none ? 0u : 1u << static_cast<unsigned>(place);
}

constexpr bool isOn(EditorPlaces places, EditorPlace place)
{
    return (places & placeBit(place)) != 0;
}

// The overlay page id of a page (0..9); -1 for the main panel's parts and none.
constexpr int pageIdOf(EditorPlace place)
{
    return place >= EditorPlace::efx1Page && place < EditorPlace::count
               ? static_cast<int>(place) - static_cast<int>(EditorPlace::efx1Page)
               : -1;
}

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
    ParameterFeedback feedback = ParameterFeedback::none;
    int feedbackController = -1; // the controller whose played value the feedback takes
    int resetController = -1;    // a controller that sets the row to 0
    ParameterReaction reaction = ParameterReaction::none;
    ParameterChoices choices = ParameterChoices::none;
    EditorPlaces places = 0;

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

    // The played controller the row sends to sets it back (call after sends).
    constexpr ParameterRow fedBack() const
    {
        ParameterRow row = *this;
        row.feedback = ParameterFeedback::asSent;
        row.feedbackController = address;
        return row;
    }

    // The played controller drives the manual entry of the slot's effect type.
    constexpr ParameterRow drivesEffectManual(int controller) const
    {
        ParameterRow row = *this;
        row.feedback = ParameterFeedback::effectManual;
        row.feedbackController = controller;
        return row;
    }

    constexpr ParameterRow resetBy(int controller) const
    {
        ParameterRow row = *this;
        row.resetController = controller;
        return row;
    }

    constexpr ParameterRow onChange(ParameterReaction what) const
    {
        ParameterRow row = *this;
        row.reaction = what;
        return row;
    }

    constexpr ParameterRow choosesFrom(ParameterChoices list) const
    {
        ParameterRow row = *this;
        row.choices = list;
        return row;
    }

    constexpr ParameterRow sitsOn(EditorPlace first, EditorPlace second = EditorPlace::none) const
    {
        ParameterRow row = *this;
        row.places = placeBit(first) | placeBit(second);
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

    constexpr const ParameterRow* begin() const { return rows; }
    constexpr const ParameterRow* end() const { return rows + count; }
};

template <std::size_t N>
constexpr ParameterFamily familyOf(const ParameterRow (&rows)[N])
{
    return { rows, N };
}

// The families in the order hosts see their parameters. The slots' effect parameters come
// between the fixed families and the temperament.
struct ParameterFamilies
{
    const ParameterFamily* fixed;
    std::size_t fixedCount;
    ParameterFamily temperament;
};

const ParameterFamilies& getParameterFamilies();

// Effect slots; a per-slot row is repeated this many times.
constexpr int kEfxSlotCount = 3;
// MIDI keys; a per-key row is repeated this many times.
constexpr int kTemperamentKeyCount = 128;
// Channel parameter ids of one effect slot span this many ids.
constexpr int kEfxSlotIdStride = 200;
// The effect parameters of a slot start at this channel parameter id.
constexpr int kEfxFirstParamId = 100;

// Parameters one row becomes.
constexpr int countParameters(const ParameterRow& row)
{
    switch (row.repeat)
    {
    case ParameterRepeat::perSlot:
        return kEfxSlotCount;
    case ParameterRepeat::perKey:
        return kTemperamentKeyCount;
    case ParameterRepeat::once:
        break;
    }
    return 1;
}

constexpr int countParameters(const ParameterFamily& family)
{
    int count = 0;
    for (const ParameterRow& row : family)
        count += countParameters(row);
    return count;
}

template <std::size_t N>
constexpr int countParameters(const ParameterFamily (&families)[N])
{
    int count = 0;
    for (const ParameterFamily& family : families)
        count += countParameters(family);
    return count;
}

// What a fed-back row is set to for a played controller value: the row's conversion undone.
constexpr int feedbackValue(const ParameterRow& row, int controllerValue)
{
    constexpr int kMidiCentre = 64;
    return row.conversion == ParameterConversion::centred ? controllerValue - kMidiCentre : controllerValue;
}

// A row's own checks, for static_assert over the tables: a fed-back row sends to its controller
// with a conversion that can be undone, a meta row says what its change does.
constexpr bool isConsistent(const ParameterRow& row)
{
    const bool feedbackSound =
        row.feedback != ParameterFeedback::asSent ||
        (row.route == ParameterRoute::controller && row.feedbackController == row.address &&
         (row.conversion == ParameterConversion::asIs || row.conversion == ParameterConversion::centred));
    const bool manualSound = row.feedback != ParameterFeedback::effectManual || row.repeat == ParameterRepeat::perSlot;
    const bool metaSound = !row.meta || row.reaction != ParameterReaction::none;
    return feedbackSound && manualSound && metaSound;
}

template <std::size_t N>
constexpr bool isConsistent(const ParameterFamily (&families)[N])
{
    for (const ParameterFamily& family : families)
        for (const ParameterRow& row : family)
            if (!isConsistent(row))
                return false;
    return true;
}
