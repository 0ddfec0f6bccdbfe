#pragma once

// The six assignable controls of a preset: each names the sound part it acts on by its
// index in the table of part names (0 "None" to 29 "Mic").
class cXControlList
{
public:
    static constexpr int kControlCount = 6;
    static constexpr int kPartCount = 30;

    cXControlList() = default;

    // Indices outside 0..5 are ignored.
    void set(int index, int value);
    // 0 for indices outside 0..5.
    int get(int index) const;
    void clear();
    void copyFrom(const cXControlList& other);
    // One INFO line per control.
    void dump() const;

    // The sound part's name, or null for a value outside 0..29.
    static const char* getPartName(int value);

    int m_control[kControlCount] = {};
};
