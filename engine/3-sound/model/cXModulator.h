#pragma once

#include "cXGenerator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Supplies the raw value of a modulator source: 0..127 for controllers and 7-bit sources,
// 0..16383 for the pitch wheel. Implemented by the voice.
class cXModulatorSourceGet
{
public:
    virtual ~cXModulatorSourceGet() = default;
    virtual std::int16_t getSourceValue(int index) = 0;
};

// Modulator source indices (cXModulatorSource::m_index).
constexpr int kXModSourceNone = 0;
constexpr int kXModSourceVelocity = 2;
constexpr int kXModSourceKey = 3;
constexpr int kXModSourcePolyPressure = 10;
constexpr int kXModSourceChannelPressure = 13;
constexpr int kXModSourcePitchWheel = 14;
constexpr int kXModSourcePitchWheelSensitivity = 16;
// The voice's own sources.
constexpr int kXModSourceZoneVelocity = 18;
constexpr int kXModSourceComponent19 = 19;
constexpr int kXModSourceComponent20 = 20;
constexpr int kXModSourceLink = 127;
constexpr int kXModSourceController = 128; // + controller number

// One modulator source as split from a SoundFont source operator.
class cXModulatorSource
{
public:
    cXModulatorSource();
    cXModulatorSource(std::uint32_t type, std::uint32_t bipolar, std::uint32_t negative, std::uint32_t index);

    // The normalised source value through the source's curve.
    float getValue(cXModulatorSourceGet& getter) const;
    // True for sources whose value is fixed once the note has started.
    bool isNoteOn() const;

    std::uint32_t m_type = 0; // 0 linear, 1 concave, 2 convex, 3 switch
    std::uint32_t m_bipolar = 0;
    std::uint32_t m_negative = 0; // 1 runs from maximum to minimum
    std::uint32_t m_index = 0;
};

// What identifies a modulator: equal keys are the same modulator.
class cXModulatorKey
{
public:
    cXModulatorKey() = default;
    cXModulatorKey(const cXModulatorSource& primary, const cXModulatorSource& amountSource, std::uint32_t transform,
                   std::uint32_t destination);

    bool isNoteOn() const;
    // The contribution amount-source value x (amount x primary value) to the destination id,
    // in single precision, truncated toward zero.
    cXGenerator getValue(cXModulatorSourceGet& getter, std::int32_t amount) const;

    bool operator==(const cXModulatorKey& other) const;
    bool operator!=(const cXModulatorKey& other) const { return !(*this == other); }
    // Destination, transform, amount source, primary source; each source by index, negative,
    // bipolar, type; all compared as signed 32-bit numbers.
    bool operator<(const cXModulatorKey& other) const;

    cXModulatorSource m_primary;
    cXModulatorSource m_amountSource;
    std::uint32_t m_transform = 0;   // kept for identity, not applied
    std::uint32_t m_destination = 0; // generator id; 0 none
};

class cXModulator
{
public:
    cXModulator() = default;
    cXModulator(const cXModulatorSource& primary, const cXModulatorSource& amountSource, std::int16_t amount,
                std::uint32_t transform, std::uint32_t destination);
    cXModulator(const cXModulatorKey& key, std::int16_t amount);

    cXModulatorKey m_key;
    std::int16_t m_amount = 0;
};

// A map from modulator key to modulator in key order, one entry per identity.
// Kept as a sorted array: a list that reserved its room up front (a voice zone) changes
// without touching the heap.
class cXModulatorList
{
public:
    cXModulatorList() = default;
    cXModulatorList(const cXModulatorList&) = default;
    cXModulatorList(cXModulatorList&&) = default;
    cXModulatorList& operator=(const cXModulatorList&) = default;
    cXModulatorList& operator=(cXModulatorList&&) = default;
    virtual ~cXModulatorList() = default;

    // Stores under the modulator's key, replacing one of the same identity.
    void set(const cXModulator& modulator);
    // Instrument level: set for every modulator of other.
    void merge(const cXModulatorList& other);
    // Preset level: one of the same identity grows by the amount, a new identity is inserted.
    void add(const cXModulator& modulator);
    void add(const cXModulatorList& other);
    void clear();

    // Adds the contributions of every modulator aimed at the generator's id.
    void modulate(cXGenerator& generator, cXModulatorSourceGet& getter) const;
    // The same, for modulators whose sources are fixed once the note has started.
    void modulateNoteOn(cXGenerator& generator, cXModulatorSourceGet& getter) const;
    // OR of flags[destination] of the modulators (destination below count, flag not 0) that
    // read the source through their primary or amount source.
    std::uint8_t getSourceFlags(const std::uint8_t* flags, int count, std::uint32_t sourceIndex) const;

    const cXModulator* find(const cXModulatorKey& key) const;
    int getCount() const { return static_cast<int>(m_modulators.size()); }
    void reserve(std::size_t count) { m_modulators.reserve(count); }

    std::vector<cXModulator>::const_iterator begin() const { return m_modulators.begin(); }
    std::vector<cXModulator>::const_iterator end() const { return m_modulators.end(); }

private:
    template <typename Modulators>
    static auto lowerBound(Modulators& modulators, const cXModulatorKey& key);
    template <typename Filter>
    void modulateIf(cXGenerator& generator, cXModulatorSourceGet& getter, Filter filter) const;

    std::vector<cXModulator> m_modulators;
};

// The eight default modulators of every voice.
extern const cXModulatorList cXModulatorListDefault;
// What a voice gets instead of the defaults when its caller switches them off.
extern const cXModulatorList cXModulatorListDisable;
