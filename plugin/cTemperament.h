#pragma once

#include <array>
#include <cstdint>
#include <string>

// Temperaments as per-key offsets from equal temperament in hundredths of a cent: equal
// temperament, two stretch tunings over the whole keyboard, twenty twelve-note temperaments
// turned to a root note, and three user temperaments kept as XML files.
class cTemperament
{
public:
    static constexpr int kKeyCount = 128;
    static constexpr int kNoteCount = 12;
    static constexpr int kFirstScaleType = 3;
    static constexpr int kScaleCount = 20;
    static constexpr int kFirstUserType = 23;
    static constexpr int kUserCount = 3;
    static constexpr int kTypeCount = kFirstUserType + kUserCount;
    // Offsets a user file may give, in hundredths of a cent.
    static constexpr int kMaxUserOffset = 10000;

    using Tuning = std::array<std::int16_t, kKeyCount>;

    virtual ~cTemperament() = default;

    // The type's name for 0..25, an empty text otherwise.
    const char* getName(int type) const;

    // True for the twelve-note temperaments 3..22, the only ones a root note turns.
    bool hasRootNote(int type) const;

    // The 128 offsets of a type for a root note 0..11; zeros for an unknown type and for a
    // user temperament whose file is missing or unreadable.
    void getTuning(int type, Tuning& out, int root) const;

    // out[k] = entry (k + root) mod 12 of twelve-note temperament scaleIndex (type - 3); zeros
    // for a scale index outside 0..19.
    void fillScaleTuning(int scaleIndex, int root, Tuning& out) const;

    // Full path (UTF-8) of the user temperament's file; "unknow.xml" in that folder for a type
    // that is no user temperament. Creates the folder when missing.
    std::string getUserFile(int type) const;

    // 0, -1 no readable XML document, -2 root is not "temperament". The offsets start at 0,
    // so whatever the file does not give stays equal temperament.
    int loadUserFile(const std::string& path, Tuning& out) const;
    // 0 written, -1 not.
    int saveUserFile(const std::string& path, const Tuning& values) const;
    // User temperaments 23..25 only; -1 for any other type, which writes nothing.
    int saveUser(int type, const Tuning& values) const;
};
