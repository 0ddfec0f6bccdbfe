// q8m-make-data: builds the default data folder from Debian's General MIDI banks.
#include "DataFolderMaker.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return DataFolderMaker::run(arguments, std::cout, std::cerr);
}
