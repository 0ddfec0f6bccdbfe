#pragma once

#include <map>
#include <vector>

// One effect setting of the effect unit: ids 0..3 / 200..203 / 400..403 are a block's effect
// type, switch, level and send level; 100..115 / 300..315 / 500..515 its effect parameters.
class cXEffectPrm
{
public:
    cXEffectPrm() = default;
    cXEffectPrm(int id, int value)
        : m_id(id)
        , m_value(value)
    {
    }

    int m_id = 1000; // no effect id
    int m_value = 0;
};

// An ordered map from id to setting. Storing an effect type replaces its block's parameters
// with the new type's defaults, so explicit parameters must be stored after the type.
class cXEffectPrmList
{
public:
    cXEffectPrmList() = default;
    cXEffectPrmList(const cXEffectPrmList&) = default;
    cXEffectPrmList& operator=(const cXEffectPrmList&) = default;

    void set(const cXEffectPrm& prm);
    // For a block's type id (0, 200, 400): clears the block's parameters and loads the type's defaults.
    void resetGroup(const cXEffectPrm& prm);
    // Stores the defaults of an effect type's parameters at base + parameter index.
    void setTypeDefaults(int base, int type);
    // Every block Thru, switched on, level 127, send level 0.
    void setDefault();
    // set for every entry of other, in id order.
    void merge(const cXEffectPrmList& other);
    void eraseRange(int low, int high);
    void clear();

    std::vector<cXEffectPrm> getAll() const;
    // The entries with low <= id <= high, in id order.
    std::vector<cXEffectPrm> getRange(int low, int high) const;

private:
    std::map<int, cXEffectPrm> m_map;
};

// A preset's effect settings.
class cXEffect
{
public:
    cXEffect() = default;
    virtual ~cXEffect() = default;

    cXEffectPrmList m_list;
};
