#pragma once

#include "cEfxPrm.h"

#include <climits>

// How the plug-in shows an effect parameter's value and reads a typed one back.
enum cEfxDisplay : int
{
    kEfxDisplayPlain = 0,
    kEfxDisplaySwitch = 1,
    kEfxDisplayPercent = 2,
    kEfxDisplayRate = 3, // steps of 0.05 Hz
    kEfxDisplayLowFreq = 4,
    kEfxDisplayMidFreq = 5,
    kEfxDisplayHighFreq = 6,
    kEfxDisplayGain = 7, // dB
    kEfxDisplayEqQ = 8,
    kEfxDisplayHertz = 9,
    kEfxDisplayFeedback = 10, // steps of 2 %
    kEfxDisplayMilliseconds = 11,
    kEfxDisplayPhase = 12, // steps of 10 degrees
    kEfxDisplayRotarySpeed = 13,
    kEfxDisplayVibratoType = 14,
    kEfxDisplayToneFreq = 15,
    kEfxDisplayWahMode = 16,
    kEfxDisplayFilterFreq = 17,
    kEfxDisplayFilterType = 18,
    kEfxDisplayFilterQ = 19, // tenths
    kEfxDisplayLfoCurve = 20,
    kEfxDisplaySlope = 21,
    kEfxDisplayKneeWidth = 22, // tenths
    kEfxDisplayRatio = 23,
    kEfxDisplayCount = 24
};

// One parameter of an effect type, in the integer units its setParameter takes: the descriptor's
// name, range and default (the value a bank's effect settings start with), then how the plug-in
// shows it (the name, the display and, where it starts a newly chosen type with another value,
// that value). Parameters of types the plug-in does not offer have no shown name.
struct cEfxCatalogueRow
{
    static constexpr int kDescriptorDefault = INT_MIN;

    const char* name;
    int minimum;
    int maximum;
    int defaultValue;
    const char* shownName = nullptr;
    cEfxDisplay display = kEfxDisplayPlain;
    int shownDefault = kDescriptorDefault;
    // Carried into the descriptor; nothing reads it.
    int auxiliary = 0;

    constexpr int getShownDefault() const { return shownDefault == kDescriptorDefault ? defaultValue : shownDefault; }
};

// One effect type: its parameters in index order and the columns the plug-in shows it with.
struct cEfxCatalogueType
{
    // Null for a type the plug-in does not offer.
    const char* shownName;
    const cEfxCatalogueRow* rows;
    int count;
    // Parameters the plug-in's panel shows for a slot of the type; -1 for none.
    int mainParam1;
    int mainParam2;
    // Parameter the effect "manual" controller drives; -1 for none.
    int manualParam;
    // The type's descriptors, built on first use.
    const cEfxPrm* (*descriptors)();
};

// The effect types by number and their parameters, written once: plain data, read by the bank
// model, the effect types and the plug-in. The numbers are stored in sound banks and presets, so
// their meaning is fixed. Read-only; any thread may read it.
class cEfxCatalogue
{
public:
    enum Type
    {
        kThru = 0,
        kEpTremolo = 1,
        kEqualizer = 2,
        kVibrato = 3,
        kFlanger = 4,
        kChorus = 5,
        kPhaser = 6,
        kReverb = 7,
        kDelay = 8,
        kCrossDelay = 9,
        kTripleTapDelay = 10,
        kRotary = 11,
        kTremolo = 12,
        kTremoloPan = 13,
        kOverdrive = 14,
        kWah = 15,
        kCutFilter = 16,
        kCompressor = 17,
        kSerialChorus = 18,
        kMultiChorus = 19,
        kRingModulator = 20,
        kPedalReverb = 21,
        kTremulant = 22,
        kTypeCount = 23
    };

    // The plug-in offers the types below this number, each with a shown name.
    static constexpr int kShownTypeCount = 18;
    // Most parameters of one type (the wah has 13).
    static constexpr int kMaxPrmCount = 13;

    // The type's row; null for a number that names no type (negative ones included).
    static const cEfxCatalogueType* getType(int type);

    // Parameters of the type; 0 for thru and for numbers that name no type.
    static int getPrmCount(int type);

    // Descriptor index of the type's table, or null (thru, unknown type, index outside the table).
    // The tables are built on first use and shared read-only by every thread; a type class's
    // own getPrm (index) answers with getPrm (its number, index).
    static const cEfxPrm* getPrm(int type, int index);
};
