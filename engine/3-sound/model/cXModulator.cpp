/*
 * Computes how sources such as velocity, pitch wheel and controllers change a generator's value. A
 * list keeps its modulators sorted by key, destination first, so a binary search finds both a
 * single key and the run of modulators for one generator. For each modulator in that run, modulate
 * adds the amount times the shaped values of its two sources, which are read through the caller's
 * getter. The curve tables are shared by all sources and built once, and the two constant lists
 * are filled during static initialisation.
 */
#include "cXModulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr int kCurveSize = 128;
constexpr float kSevenBitRange = 127.0f;
// Dividing by 16384 rather than 16383 puts a wheel centre of 8192 at exactly 0.5, so the bipolar
// line gives 0 there.
constexpr float kPitchWheelRange = 16384.0f;

// Concave and convex curves over 0..127, from SoundFont's 96 dB attenuation scale.
struct cXCurveTables
{
    float concave[kCurveSize];
    float convex[kCurveSize];
};

cXCurveTables buildCurveTables()
{
    cXCurveTables tables {};
    const double full = 127.0 * 127.0;
    const double ln10 = std::log(10.0);
    // The ends are left out because each table would need the logarithm of 0 at one of them; they
    // are set by hand after the loop.
    for (int k = 1; k < kCurveSize - 1; ++k)
    {
        const double falling = (127.0 - k) * (127.0 - k) / full;
        const double rising = static_cast<double>(k) * k / full;
        // The squared ratio in decibels, divided by 96. k = 64 gives about 0.127 here and 0.876 in
        // the convex table, which is the mirror image: convex[k] = 1 - concave[127 - k].
        tables.concave[k] = static_cast<float>(-(20.0 / 96.0) * (std::log(falling) / ln10));
        tables.convex[k] = static_cast<float>(1.0 + (20.0 / 96.0) * (std::log(rising) / ln10));
    }
    tables.concave[0] = 0.0f;
    tables.convex[0] = 0.0f;
    tables.concave[kCurveSize - 1] = 1.0f;
    tables.convex[kCurveSize - 1] = 1.0f;
    return tables;
}

// Built by the first source constructed (the default lists, during static initialisation).
const cXCurveTables& curveTables()
{
    // Being local to the function, the tables are built on first use, so they are ready even when
    // a static object in another source file constructs a source early.
    static const cXCurveTables tables = buildCurveTables();
    return tables;
}

float lookUp(const float (&table)[kCurveSize], float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v > 127.0f)
        return 1.0f;
    // The tests above keep the index within 0..127, and the cast drops any fraction. A wheel value
    // of 8192 never gets here; it has already returned 1.
    return table[static_cast<int>(v)];
}

// The bipolar form of a unipolar curve: centre 64, each half spread over the whole curve.
float bipolar(const float (&table)[kCurveSize], float x, float sign)
{
    // With sign 1, x = 96 reads entry 64 as a positive value and x = 32 reads the same entry as a
    // negative one. x = 0 doubles to 128 and gives -1, while x = 127 reads entry 126.
    if (x > 64.0f)
        return sign * lookUp(table, 2.0f * (x - 64.0f));
    return -sign * lookUp(table, 2.0f * (64.0f - x));
}

// The range of a source's raw value, or 0 for an index that names no source.
float rangeOf(std::uint32_t index)
{
    switch (index)
    {
    case kXModSourceVelocity:
    case kXModSourceKey:
    case kXModSourcePolyPressure:
    case kXModSourceChannelPressure:
    case kXModSourcePitchWheelSensitivity:
    case kXModSourceZoneVelocity:
    case kXModSourceComponent19:
    case kXModSourceComponent20:
    case kXModSourceLink:
        return kSevenBitRange;
    case kXModSourcePitchWheel:
        return kPitchWheelRange;
    default:
        return index >= kXModSourceController && index <= 255 ? kSevenBitRange : 0.0f;
    }
}

std::int32_t truncateToInt(float value)
{
    // Converting a float outside the 32-bit range is undefined, so the value is clamped first. The
    // cast then cuts towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    constexpr float kLimit = 2147483520.0f; // largest float below 2^31
    return static_cast<std::int32_t>(std::clamp(value, -kLimit, kLimit));
}

std::int16_t saturatedSum(std::int32_t a, std::int32_t b)
{
    // Two 16-bit amounts cannot overflow the 32-bit sum: 30000 + 10000 gives 40000, which is held
    // at 32767.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(a + b, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Both key comparisons rest on this array, so a field missing here would make different modulators
// count as the same one. The destination must stay in front, because modulateIf searches by it
// alone.
std::array<std::int32_t, 10> orderOf(const cXModulatorKey& key)
{
    // Fields compare as signed numbers, so 0xFFFFFFFF sorts as -1, ahead of 0. modulateIf casts in
    // the same way; if the two differed, its binary search would run on a list that is unsorted
    // for it.
    auto s = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    const cXModulatorSource& a = key.m_amountSource;
    const cXModulatorSource& p = key.m_primary;
    return { s(key.m_destination), s(key.m_transform), s(a.m_index),    s(a.m_negative), s(a.m_bipolar),
             s(a.m_type),          s(p.m_index),       s(p.m_negative), s(p.m_bipolar),  s(p.m_type) };
}

// Curve source: (type, polarity, direction); transform 0; as in the SoundFont defaults.
constexpr std::uint32_t kLinear = 0;
constexpr std::uint32_t kConcave = 1;
constexpr std::uint32_t kUnipolar = 0;
constexpr std::uint32_t kBipolar = 1;
constexpr std::uint32_t kPositive = 0;
constexpr std::uint32_t kNegative = 1;

// Must stay above the two lists: objects in one source file are initialised from top to bottom,
// and both builders copy this one.
const cXModulator kComponentSourceModulator(cXModulatorSource(kConcave, kUnipolar, kNegative, 20), cXModulatorSource(),
                                            960, 0, 10);

cXModulatorList buildDefaultList()
{
    const cXModulatorSource none;
    const cXModulator modulators[] = {
        { cXModulatorSource(kConcave, kUnipolar, kNegative, 2), none, 960, 0, 10 },
        { cXModulatorSource(kConcave, kUnipolar, kNegative, 128 + 7), none, 960, 0, 10 },
        { cXModulatorSource(kConcave, kUnipolar, kNegative, 128 + 11), none, 960, 0, 10 },
        { cXModulatorSource(kLinear, kBipolar, kPositive, 128 + 10), none, 1000, 0, 23 },
        { cXModulatorSource(kLinear, kBipolar, kPositive, 14), cXModulatorSource(kLinear, kUnipolar, kPositive, 16),
          12700, 0, 12 },
        { cXModulatorSource(kLinear, kUnipolar, kPositive, 13), none, 50, 0, 49 },
        { cXModulatorSource(kLinear, kUnipolar, kPositive, 128 + 1), none, 50, 0, 49 },
        kComponentSourceModulator,
    };
    cXModulatorList list;
    // set sorts the rows, so their order above is free, but a row with the same key as an earlier
    // one would replace it.
    for (const cXModulator& modulator : modulators)
        list.set(modulator);
    return list;
}

cXModulatorList buildDisableList()
{
    cXModulatorList list;
    list.set(kComponentSourceModulator);
    return list;
}
} // namespace

// A static object in another source file must not read these lists during its own initialisation,
// as the order between files is not fixed.
const cXModulatorList cXModulatorListDefault = buildDefaultList();
const cXModulatorList cXModulatorListDisable = buildDisableList();

cXModulatorSource::cXModulatorSource()
{
    // Makes sure the tables exist before getValue can run, so their logarithms are not computed in
    // the middle of a modulation.
    curveTables();
}

cXModulatorSource::cXModulatorSource(std::uint32_t type, std::uint32_t bipolar, std::uint32_t negative,
                                     std::uint32_t index)
    : m_type(type), m_bipolar(bipolar), m_negative(negative), m_index(index)
{
    curveTables();
}

float cXModulatorSource::getValue(cXModulatorSourceGet& getter) const
{
    if (m_index == kXModSourceNone)
        return 1.0f; // a neutral factor
    const float r = rangeOf(m_index);
    // An index that names no source gives 0 and cancels the whole product, unlike kXModSourceNone
    // above, whose factor 1 leaves the product unchanged.
    if (r == 0.0f)
        return 0.0f;

    // The getter is asked only for indices that rangeOf accepts.
    const float x = static_cast<float>(getter.getSourceValue(static_cast<int>(m_index)));
    const cXCurveTables& curves = curveTables();
    // Concave, convex and switch curves read x on the 0..127 scale whatever the range.
    switch (m_type * 4 + m_bipolar * 2 + m_negative)
    {
    // The case number packs the three fields, with the two flags being 0 or 1: type 1, bipolar and
    // negative make 4 + 2 + 1 = 7.
    case 0:
        return x / r;
    case 1:
        return 1.0f - x / r;
    case 2:
        // On the 0..127 scale the middle is 63.5, so x = 64 gives about 0.008 and an amount of
        // 1000 still adds 7. The curve forms below are centred on 64 instead.
        return 2.0f * x / r - 1.0f;
    case 3:
        return 1.0f - 2.0f * x / r;
    case 4:
        return lookUp(curves.concave, x);
    case 5:
        // The shape of the default modulators for generator 10, with amount 960: x = 127 adds 0, x
        // = 64 reads entry 63 (about 0.124) and adds 119, and x = 0 adds the full 960.
        return lookUp(curves.concave, 127.0f - x);
    case 6:
        return bipolar(curves.concave, x, 1.0f);
    case 7:
        return bipolar(curves.concave, x, -1.0f);
    case 8:
        return lookUp(curves.convex, x);
    case 9:
        return lookUp(curves.convex, 127.0f - x);
    case 10:
        return bipolar(curves.convex, x, 1.0f);
    case 11:
        return bipolar(curves.convex, x, -1.0f);
    case 12:
        return x >= 64.0f ? 1.0f : 0.0f;
    case 13:
        return x >= 64.0f ? 0.0f : 1.0f;
    case 14:
        return x >= 64.0f ? 1.0f : -1.0f;
    case 15:
        return x >= 64.0f ? -1.0f : 1.0f;
    default:
        return 0.0f; // unknown curve type: the modulator contributes nothing
    }
}

bool cXModulatorSource::isNoteOn() const
{
    switch (m_index)
    {
    // No source counts as well, since otherwise a modulator with an unused amount source could not
    // pass cXModulatorKey::isNoteOn.
    case kXModSourceNone:
    case kXModSourceVelocity:
    case kXModSourceKey:
    case kXModSourceZoneVelocity:
    case kXModSourceComponent19:
        return true;
    default:
        return false;
    }
}

cXModulatorKey::cXModulatorKey(const cXModulatorSource& primary, const cXModulatorSource& amountSource,
                               std::uint32_t transform, std::uint32_t destination)
    : m_primary(primary), m_amountSource(amountSource), m_transform(transform), m_destination(destination)
{}

bool cXModulatorKey::isNoteOn() const
{
    // One source outside the note-on set is enough to keep the modulator out of modulateNoteOn.
    return m_primary.isNoteOn() && m_amountSource.isNoteOn();
}

cXGenerator cXModulatorKey::getValue(cXModulatorSourceGet& getter, std::int32_t amount) const
{
    // Returns before either source is read.
    if (amount == 0)
        return cXGenerator(m_destination, 0);
    const float primary = m_primary.getValue(getter);
    const float value = m_amountSource.getValue(getter) * (static_cast<float>(amount) * primary);
    return cXGenerator(m_destination, truncateToInt(value));
}

bool cXModulatorKey::operator==(const cXModulatorKey& other) const
{
    return orderOf(*this) == orderOf(other);
}

bool cXModulatorKey::operator<(const cXModulatorKey& other) const
{
    return orderOf(*this) < orderOf(other);
}

cXModulator::cXModulator(const cXModulatorSource& primary, const cXModulatorSource& amountSource, std::int16_t amount,
                         std::uint32_t transform, std::uint32_t destination)
    : m_key(primary, amountSource, transform, destination), m_amount(amount)
{}

cXModulator::cXModulator(const cXModulatorKey& key, std::int16_t amount) : m_key(key), m_amount(amount)
{}

// A template so that const and non-const lists share one search. It yields the first entry not
// below key: either the equal one or the place where an insertion keeps the order.
template <typename Modulators>
auto cXModulatorList::lowerBound(Modulators& modulators, const cXModulatorKey& key)
{
    return std::lower_bound(modulators.begin(), modulators.end(), key,
                            [](const cXModulator& m, const cXModulatorKey& k) { return m.m_key < k; });
}

const cXModulator* cXModulatorList::find(const cXModulatorKey& key) const
{
    auto it = lowerBound(m_modulators, key);
    // The search only promises an entry that is not smaller, so equality has to be tested
    // separately.
    return it != m_modulators.end() && it->m_key == key ? &*it : nullptr;
}

void cXModulatorList::set(const cXModulator& modulator)
{
    auto it = lowerBound(m_modulators, modulator.m_key);
    // Replacing on an equal key and otherwise inserting at the found place keeps the list sorted
    // and free of duplicate keys, which the searches depend on.
    if (it != m_modulators.end() && it->m_key == modulator.m_key)
        *it = modulator;
    else
        m_modulators.insert(it, modulator);
}

void cXModulatorList::merge(const cXModulatorList& other)
{
    for (const cXModulator& modulator : other)
        set(modulator);
}

void cXModulatorList::add(const cXModulator& modulator)
{
    auto it = lowerBound(m_modulators, modulator.m_key);
    // Equal keys sum their amounts where set would replace: a stored 960 and an added -200 leave
    // 760.
    if (it != m_modulators.end() && it->m_key == modulator.m_key)
        it->m_amount = saturatedSum(it->m_amount, modulator.m_amount);
    else
        m_modulators.insert(it, modulator); // from amount 0 plus the other's amount
}

void cXModulatorList::add(const cXModulatorList& other)
{
    for (const cXModulator& modulator : other)
        add(modulator);
}

void cXModulatorList::clear()
{
    m_modulators.clear();
}

template <typename Filter>
void cXModulatorList::modulateIf(cXGenerator& generator, cXModulatorSourceGet& getter, Filter filter) const
{
    // Keys order by destination first (as signed numbers), so the generator's modulators sit together.
    const std::int32_t id = static_cast<std::int32_t>(generator.m_id);
    // Compares bare destinations, so it lands on the generator's first modulator whatever its
    // sources are.
    auto it = std::lower_bound(m_modulators.begin(), m_modulators.end(), id, [](const cXModulator& m, std::int32_t d) {
        return static_cast<std::int32_t>(m.m_key.m_destination) < d;
    });
    for (; it != m_modulators.end() && it->m_key.m_destination == generator.m_id; ++it)
    {
        if (!filter(*it))
            continue;
        // Each contribution is cut to a whole number before it is added, so fractions of several
        // modulators do not build up.
        generator.m_value = sumGeneratorValues(generator.m_value, it->m_key.getValue(getter, it->m_amount).m_value);
    }
}

void cXModulatorList::modulate(cXGenerator& generator, cXModulatorSourceGet& getter) const
{
    // Adds to the value already in generator, so a second call on the same object would apply the
    // modulators twice.
    modulateIf(generator, getter, [](const cXModulator&) { return true; });
}

void cXModulatorList::modulateNoteOn(cXGenerator& generator, cXModulatorSourceGet& getter) const
{
    modulateIf(generator, getter, [](const cXModulator& m) { return m.m_key.isNoteOn(); });
}

// Gathers the flags of the destinations that depend on a source, in either role. flags is indexed
// by generator id. With flags[10] = 1, flags[12] = 2 and the rest 0, the default list returns 1
// for source 128 + 7 and 2 for source 16, which is an amount source there.
std::uint8_t cXModulatorList::getSourceFlags(const std::uint8_t* flags, int count, std::uint32_t sourceIndex) const
{
    std::uint8_t result = 0;
    for (const cXModulator& modulator : m_modulators)
    {
        const cXModulatorKey& key = modulator.m_key;
        // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
        // limit. The range test stands first so that flags is not read beyond count.
        if (key.m_destination >= static_cast<std::uint32_t>(std::max(count, 0)) || flags[key.m_destination] == 0)
            continue;
        if (key.m_primary.m_index == sourceIndex || key.m_amountSource.m_index == sourceIndex)
            result |= flags[key.m_destination];
    }
    return result;
}
