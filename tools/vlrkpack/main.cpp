// main.cpp -- vlrkpack: the distributor's tool for Viewlark Setup payloads.
#include <iostream>
#include <string>
#include <vector>

#include "tools/vlrkpack/pack.h"

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vlrkpack::Run(args, std::cout, std::cerr, vlrkpack::ProgramDir());
}
