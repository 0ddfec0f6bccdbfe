/*
 * Replaces a data file as a whole, making its folder first when needed. Names with a container
 * extension are packed in memory beforehand, and both ways end in the same temporary-file step.
 */
#include "DataFile.h"

#include "ContainerPacker.h"

bool DataFile::replace(const juce::File& file, const void* data, std::size_t size, std::string& error)
{
    const std::string path = file.getFullPathName().toStdString();
    if (!file.getParentDirectory().createDirectory().wasOk())
    {
        error = "cannot create the folder of " + path;
        return false;
    }
    // The temporary file is a sibling of the target, and its destructor deletes it if the move did
    // not happen.
    juce::TemporaryFile temporary(file);
    // replaceWithData writes nothing for no bytes; an empty file is still a file.
    const bool written =
        size > 0 ? temporary.getFile().replaceWithData(data, size) : temporary.getFile().create().wasOk();
    if (!written || !temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool DataFile::replaceOrPack(const juce::File& file, const std::vector<std::uint8_t>& plain, std::string& error)
{
    if (!isContainerName(file))
        return replace(file, plain.data(), plain.size(), error);
    // Checked before packing, because pack narrows the size to 32 bits.
    if (static_cast<std::int64_t>(plain.size()) > ContainerPacker::kMaxPayloadSize)
    {
        error = "cannot pack " + file.getFullPathName().toStdString() + ": larger than " +
                std::to_string(ContainerPacker::kMaxPayloadSize) + " bytes";
        return false;
    }
    // The fixed phase 0 makes equal content give equal bytes.
    const std::vector<std::uint8_t> container = ContainerPacker::pack(plain, 0);
    return replace(file, container.data(), container.size(), error);
}

bool DataFile::isContainerName(const juce::File& file)
{
    const juce::String extension = file.getFileExtension();
    return extension.equalsIgnoreCase(".qvs") || extension.equalsIgnoreCase(".qvl");
}
