// q8m-pack: writes a SoundFont bank or the sound-list XML into the scrambled container.
#include "ContainerPacker.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ContainerPacker::run(arguments, std::cout, std::cerr);
}
