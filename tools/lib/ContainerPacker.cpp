/*
 * Wraps a plain file in the scrambled container, in memory or from file to file, with a command
 * line on top. The command line checks its arguments, resolves both paths and hands them to the
 * file step, which loads the input, builds the container and moves it over the output. No state is
 * kept between calls. Failures come back as false with a message, and the command line turns them
 * into text on err and an exit status.
 */
#include "ContainerPacker.h"

#include "cFileX.h"

#include <algorithm>

namespace
{
constexpr const char* kUsage = "usage: q8m-pack [--phase N] INPUT OUTPUT\n"
                               "  Writes INPUT (a SoundFont bank or the sound-list XML) into the\n"
                               "  scrambled container OUTPUT (.qvs for banks, .qvl for the sound list).\n"
                               "  --phase N  start point in the scramble table, 0 to 4095 (default 0)\n";

enum ExitStatus
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2
};

// Leaves phase as it was on failure. With at most four characters, all digits, stoul can neither
// throw nor overflow: "0012" gives 12, while "+5" and "00012" are refused.
bool parsePhase(const std::string& text, std::uint32_t& phase)
{
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long value = std::stoul(text);
    if (value > cFileX::kPhaseMask)
        return false;
    phase = static_cast<std::uint32_t>(value);
    return true;
}
} // namespace

std::vector<std::uint8_t> ContainerPacker::pack(const std::vector<std::uint8_t>& plain, std::uint32_t phase)
{
    cFileXHeader header;
    header.m_payloadSize = static_cast<std::uint32_t>(plain.size());
    // A phase beyond the mask wraps. The scramble below takes its start from the header field, so
    // the stored phase and the one used agree.
    header.m_phase = phase & cFileX::kPhaseMask;

    std::vector<std::uint8_t> bytes(cFileXHeader::kSize + plain.size());
    header.encode(bytes.data());
    std::copy(plain.begin(), plain.end(), bytes.begin() + cFileXHeader::kSize);
    cFileX::scramble(bytes.data() + cFileXHeader::kSize, plain.size(), header.m_phase);
    return bytes;
}

bool ContainerPacker::packFile(const juce::File& input, const juce::File& output, std::uint32_t phase,
                               std::string& error)
{
    const std::string inputPath = input.getFullPathName().toStdString();
    if (!input.existsAsFile())
    {
        error = "cannot read " + inputPath + ": no such file";
        return false;
    }
    // Tested before loading, so a huge file is not read, and the size fits the 32-bit header field
    // that pack casts it to.
    if (input.getSize() > kMaxPayloadSize)
    {
        error = "cannot pack " + inputPath + ": larger than " + std::to_string(kMaxPayloadSize) + " bytes";
        return false;
    }
    juce::MemoryBlock data;
    if (!input.loadFileAsData(data))
    {
        error = "cannot read " + inputPath;
        return false;
    }

    // An empty input gives a container of just the header.
    const auto* begin = static_cast<const std::uint8_t*>(data.getData());
    const std::vector<std::uint8_t> container = pack(std::vector<std::uint8_t>(begin, begin + data.getSize()), phase);

    // Written beside the target and moved over it, so a failed run leaves no half container.
    juce::TemporaryFile temporary(output);
    const std::string outputPath = output.getFullPathName().toStdString();
    if (!temporary.getFile().replaceWithData(container.data(), container.size()) ||
        !temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + outputPath;
        return false;
    }
    return true;
}

int ContainerPacker::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::uint32_t phase = 0;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help")
        {
            out << kUsage;
            return kExitOk;
        }
        if (argument == "--phase")
        {
            // The bounds test comes first, so a trailing --phase reports an error and does not
            // read past the arguments.
            if (i + 1 >= arguments.size() || !parsePhase(arguments[i + 1], phase))
            {
                err << "q8m-pack: --phase needs a number from 0 to 4095\n" << kUsage;
                return kExitUsage;
            }
            ++i;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            // A lone "-" is not an option here and counts as a path.
            err << "q8m-pack: unknown option " << argument << "\n" << kUsage;
            return kExitUsage;
        }
        else
        {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 2)
    {
        err << kUsage;
        return kExitUsage;
    }

    // getChildFile takes an absolute path as it is and resolves a relative one against the working
    // directory.
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File input = cwd.getChildFile(juce::String::fromUTF8(paths[0].c_str()));
    const juce::File output = cwd.getChildFile(juce::String::fromUTF8(paths[1].c_str()));
    std::string error;
    if (!packFile(input, output, phase, error))
    {
        err << "q8m-pack: " << error << "\n";
        return kExitFailed;
    }
    out << "q8m-pack: wrote " << output.getFullPathName().toStdString() << " (" << input.getSize()
        << " bytes payload, phase " << phase << ")\n";
    return kExitOk;
}
