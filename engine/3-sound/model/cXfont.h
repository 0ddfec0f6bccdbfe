#pragma once

#include "cXInstrument.h"
#include "cXPreset.h"
#include "cXSample.h"

#include <cstdint>
#include <string>

// One loaded sound bank. Filled once by load, then only read (concurrently by the audio
// thread while it is in the synth's font list). Members are declared so that they are
// destroyed presets first and sample data last: nothing goes while something points to it.
class cXfont
{
public:
    cXfont() = default;
    virtual ~cXfont() = default;

    cXfont(const cXfont&) = delete;
    cXfont& operator=(const cXfont&) = delete;

    // Reads the bank file (plain SoundFont 2 or the scrambled container) into this font;
    // 0 on success, -1 on failure (memory running out included), after which the caller
    // deletes the font.
    int load(const std::string& path);
    // Empties every list and the sample data.
    void clear();

    // Stores the block number and writes it as bank LSB into every preset's program address.
    void setBlock(int block);
    void setFileName(const std::string& name);
    cXPreset* findPreset(const cXProgram& program) const;

    int m_block = 0;
    std::int32_t m_size = 0; // bytes the bank accounts for: file size or container payload
    std::string m_fileName;
    std::string m_name; // the "INAM" text
    cXSampleData m_sampleData;
    cXSampleList m_sampleList;
    cXInstrumentList m_instrumentList;
    cXPresetList m_presetList;

private:
    int loadBank(const std::string& path);
};
