#pragma once

// Descriptor of one effect parameter: its place in the type's table, its range in the
// integer units that setParameter takes, and the value a newly chosen type starts with.
class cEfxPrm
{
public:
    cEfxPrm(int index, int minimum, int maximum, int defaultValue, const char* name, int auxiliary = 0);
    virtual ~cEfxPrm() = default;

    int getIndex() const { return m_index; }
    int getMinimum() const { return m_minimum; }
    int getMaximum() const { return m_maximum; }
    int getDefault() const { return m_default; }
    const char* getName() const { return m_name; }
    // Carried as given by the table; nothing in the engine reads it.
    int getAuxiliary() const { return m_auxiliary; }
    // The default, as the constructor stores it; never updated by parameter changes.
    int getValue() const { return m_value; }

    // value limited to minimum..maximum (integer comparisons): the first step of every setParameter.
    int clamp(int value) const;

private:
    int m_index;
    int m_minimum;
    int m_maximum;
    int m_default;
    const char* m_name;
    int m_auxiliary;
    int m_value;
};
