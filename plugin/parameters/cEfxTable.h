#pragma once

// One parameter of an effect type, as the engine numbers it within the type, as the plug-in shows
// it (from the engine's effect catalogue, cEfxCatalogue).
struct cEfxParamInfo
{
    int min;
    int max;
    int def;
    const char* name;
    int displayType; // PrmDisplayType
};

// One effect type that the plug-in offers in its effect slots.
struct cEfxTypeInfo
{
    const char* name;
    const cEfxParamInfo* params;
    int count;
    // Entries the right panel shows for a slot of this type; -1 for none.
    int mainParam1;
    int mainParam2;
    // Entry that the effect "manual" controller (95) drives; -1 for none.
    int manualParam;
};

// The plug-in's table of effect types 0..17, made from the engine's effect catalogue, which
// writes each parameter once; the row number is the engine's effect type.
class cEfxTable
{
public:
    // The types the engine's catalogue shows (checked against it where the table is built).
    static constexpr int kTypeCount = 18;
    // Most parameters of one type (Wah-Wah has 13).
    static constexpr int kMaxParams = 16;

    virtual ~cEfxTable() = default;

    // The row of a type; the type is clamped to 0..17.
    const cEfxTypeInfo& getEfxType(int type) const;

    // The entry and value that controller 95 (0..127) sets for a type: value = min +
    // ((max - min) * controllerValue + 64) / 127, within min..max. False when the type has none.
    bool getManualValue(int type, int controllerValue, int& paramIndex, int& value) const;
};
