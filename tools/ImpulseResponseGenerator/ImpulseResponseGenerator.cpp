// ImpulseResponseGenerator <folder>: writes MicIR.wav and SpeakerIR.wav into folder
// (resources/impulses). The output is the same on every run.
#include "ImpulseResponseDesign.h"

#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ImpulseResponseGenerator <output folder>\n";
        return 2;
    }

    for (const auto& file : ImpulseResponseDesign::makeResponseFiles())
    {
        const auto path = std::string (argv[1]) + "/" + file.fileName;
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (file.bytes.data()), (std::streamsize) file.bytes.size());

        if (!out)
        {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }

        std::cout << path << ": " << file.bytes.size() << " bytes\n";
    }

    return 0;
}
