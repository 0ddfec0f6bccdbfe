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

void cXfont::clear()
{
    m_presetList.clear();
    m_instrumentList.clear();
    m_sampleList.clear();
    m_sampleData.free();
    m_size = 0;
    m_fileName.clear();
    m_name.clear();
}

cXPreset* cXfont::findPreset(const cXProgram& program) const
{
    return m_presetList.find(program);
}
