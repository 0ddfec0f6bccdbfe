#include "cXfont.h"

// load is the SoundFont 2 reader's entry point and lives with the reader.

void cXfont::setBlock(int block)
{
    m_block = block;
    m_presetList.setBankLsb(static_cast<std::uint16_t>(block));
}

void cXfont::setFileName(const std::string& name)
{
    m_fileName = name;
}

cXPreset* cXfont::findPreset(const cXProgram& program) const
{
    return m_presetList.find(program);
}
