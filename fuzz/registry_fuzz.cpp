// registry_fuzz.cpp -- the registration database's file: the input is a
// whole "registry.reg". Whatever it holds, loading it writes a compacted
// image that loads again without a byte changed (a file whose last line has
// no line end and is not the journal's is left as it stands instead, and
// with its line end it loads as any other); changes journaled after
// that image survive a cut of the file at any byte (each change whose
// section is whole, at most one more); and a cut of the image itself loads
// into a file that is again its own image.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "platform/emulated/registry/registry.h"
#include "platform/win16.h"

namespace {

using fuzz::Check;
using fuzz::Show;

std::uint32_t Hash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// Loads `text` as the database at `file`: what the file holds afterwards.
std::string LoadAs(const std::filesystem::path &file, std::string_view text) {
    fuzz::WriteFile(file, text);
    emu::Registry reg;
    reg.load(file);
    Check(reg.open_handles() == 0, "a load leaves a handle open");
    return fuzz::ReadFile(file);
}

// A file that loads unchanged and writes nothing doing so.
void CheckFixedPoint(const std::filesystem::path &file, const std::string &image,
                     std::string_view what) {
    fuzz::WriteFile(file, image);
    emu::Registry reg;
    reg.load(file);
    Check(reg.bytes_written() == 0 && fuzz::ReadFile(file) == image,
          std::string(what) + " is not its own image: " + Show(image) + " became " +
              Show(fuzz::ReadFile(file)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::filesystem::path dir = fuzz::Prefix() / "reg";
    fuzz::Wipe(fuzz::Prefix());
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "registry.reg";

    std::string image = LoadAs(file, text);
    if (std::filesystem::exists(dir / "registry.reg.bad")) {
        Check(image.empty() && fuzz::ReadFile(dir / "registry.reg.bad") == text,
              "a file that is not ours is not set aside whole");
        return 0;
    }
    // An image always ends in a line end: this is a file left as it stood.
    if (!text.empty() && text.back() != '\n' && image == text)
        image = LoadAs(file, text + "\n");
    Check(image.empty() || image.starts_with("REGEDIT4\r\n"), "the image has no header");
    if (!image.empty())
        CheckFixedPoint(file, image, "the image");

    // Changes after the image, each a journal section; the state after each
    // is the compacted file that a load of the journal so far gives.
    fuzz::WriteFile(file, image);
    std::vector<std::string> states = {image.empty() ? LoadAs(dir / "state.reg", "") : image};
    std::vector<std::size_t> sizes = {image.size()};
    const std::uint32_t h = Hash(text);
    {
        emu::Registry reg;
        reg.load(file);
        const std::string first_key = text.substr(0, text.find_first_of("\r\n\\"));
        const char *names[] = {"Viewlark\\installed\\A.EXE", ".jpg", "Viewlark"};
        for (int k = 0; k < 3; ++k) {
            std::string key = k == 2 && !first_key.empty() ? first_key.substr(0, 40) : names[k];
            std::string value = text.substr(h % (size + 1), 12 + k);
            value = value.substr(0, value.find('\0'));
            if (reg.set_value(1, key.c_str(), REG_SZ, value.c_str(), 0) != ERROR_SUCCESS)
                continue; // a name the database refuses
            sizes.push_back(std::filesystem::file_size(file));
            states.push_back(LoadAs(dir / "state.reg", fuzz::ReadFile(file)));
        }
    }
    const std::string journal = fuzz::ReadFile(file);
    const std::size_t at = sizes.front() + h % (journal.size() - sizes.front() + 1);
    std::size_t whole = 0;
    while (whole + 1 < sizes.size() && sizes[whole + 1] <= at)
        ++whole;
    const std::string cut = LoadAs(file, journal.substr(0, at));
    Check(cut == states[whole] || (whole + 1 < states.size() && cut == states[whole + 1]),
          "the journal cut at byte " + std::to_string(at) + " loads as " + Show(cut) +
              ", not with the " + std::to_string(whole) + " changes before the cut");

    // The image itself cut anywhere still loads into its own image.
    if (!image.empty()) {
        const std::string part = LoadAs(file, image.substr(0, (h >> 8) % (image.size() + 1)));
        if (!part.empty())
            CheckFixedPoint(file, part, "a cut image");
    }
    return 0;
}
