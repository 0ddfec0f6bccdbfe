#include "Artwork.h"

#include <iostream>

// q8m-artwork OUTPUT_FOLDER NAME...: draws the editor's bitmaps into OUTPUT_FOLDER, and review
// sheets into OUTPUT_FOLDER/review. The names the build expects are given on the command line;
// a name the program does not draw, or a picture the build does not expect, is an error.
namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
    {
        std::cerr << "q8m-artwork: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

bool sameNames(const juce::Array<artwork::GeneratedImage>& images, const juce::StringArray& expected)
{
    juce::StringArray drawn;
    for (const auto& item : images)
        drawn.add(item.fileName);
    bool same = true;
    for (const auto& name : expected)
        if (!drawn.contains(name))
        {
            std::cerr << "q8m-artwork: no picture named " << name << "\n";
            same = false;
        }
    for (const auto& name : drawn)
        if (!expected.contains(name))
        {
            std::cerr << "q8m-artwork: " << name << " is drawn but not expected by the build\n";
            same = false;
        }
    return same;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: q8m-artwork OUTPUT_FOLDER NAME...\n";
        return 2;
    }
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    juce::StringArray expected;
    for (int arg = 2; arg < argc; ++arg)
        expected.add(argv[arg]);

    // Fonts and other process-wide caches are made on first use and deleted on shutdown.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto images = artwork::makeAllImages();
    if (!sameNames(images, expected))
        return 1;
    const auto review = folder.getChildFile("review");
    if (!folder.createDirectory() || !review.createDirectory())
    {
        std::cerr << "q8m-artwork: cannot make " << review.getFullPathName() << "\n";
        return 1;
    }
    bool written = true;
    for (const auto& item : images)
        written = writePng(item.image, folder.getChildFile(item.fileName)) && written;
    written = writePng(artwork::makePianoSheet(images), review.getChildFile("pianos.png")) && written;
    written = writePng(artwork::makeControlSheet(images), review.getChildFile("controls.png")) && written;
    return written ? 0 : 1;
}
