#pragma once

#include "support/TempName.h"
#include "cXfont.h"
#include "support/CapturedLog.h"
#include "support/ContainerWriter.h"
#include "support/Sf2Writer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A temporary folder for the bank files of one test, removed with it.
class BankFolder
{
public:
    BankFolder()
        : m_folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile(uniqueTempName("q8m-sfont"), "", false))
    {
        m_folder.createDirectory();
    }
    ~BankFolder() { m_folder.deleteRecursively(); }

    BankFolder(const BankFolder&) = delete;
    BankFolder& operator=(const BankFolder&) = delete;

    juce::File file(const std::string& name) const { return m_folder.getChildFile(name); }
    std::string path(const std::string& name) const { return file(name).getFullPathName().toStdString(); }

private:
    juce::File m_folder;
};

// One bank load with the log lines of the chosen levels ("ERROR text", "INFO text").
struct LoadedBank
{
    int m_result = 0;
    std::unique_ptr<cXfont> m_font;
    std::vector<std::string> m_lines;

    // The lines that begin with the level's name, without it.
    std::vector<std::string> linesOf(const std::string& level) const
    {
        std::vector<std::string> found;
        const std::string prefix = level + " ";
        for (const std::string& line : m_lines)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line.substr(prefix.size()));
        return found;
    }
    std::vector<std::string> errors() const { return linesOf("ERROR"); }
};

inline LoadedBank loadBank(const std::string& path, std::initializer_list<int> levels = { cLog::kError }, int block = 0)
{
    LoadedBank loaded;
    loaded.m_font = std::make_unique<cXfont>();
    loaded.m_font->m_block = block;
    CapturedLog log(levels);
    loaded.m_result = loaded.m_font->load(path);
    loaded.m_lines = log.lines();
    return loaded;
}

// Writes the bytes (plain, or as a container for a .qvs name) and loads them.
inline LoadedBank loadBytes(const BankFolder& folder, const Sf2Writer::Bytes& bytes,
                            const std::string& name = "bank.sf2", std::initializer_list<int> levels = { cLog::kError })
{
    const juce::File file = folder.file(name);
    const bool written = file.getFileExtension().equalsIgnoreCase(".qvs") ? ContainerWriter::write(file, bytes)
                                                                          : ContainerWriter::writeBytes(file, bytes);
    EXPECT_TRUE(written) << name;
    return loadBank(folder.path(name), levels);
}
