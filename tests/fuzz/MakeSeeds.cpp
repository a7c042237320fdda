// Makes the seeds that the sample does not hold as files of their own: an archive for each file of a resource
// archive, the data entities that archives hold, and a JPEG file for each PNG file.
#include "tessil/texture/ImageFile.h"
#include "tests/fuzz/Seal.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

namespace {

namespace fs = std::filesystem;

fuzz::Bytes Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void Write(const fs::path& path, const fuzz::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fuzz::Bytes> Made(std::string_view kind, const fuzz::Bytes& file) {
    if (kind == "archives")
        return fuzz::SplitArchive(file);
    if (kind == "entities")
        return fuzz::FramesIn(file);
    const auto pixels = tessil::DecodeImageFile(file);
    const auto jpeg = pixels ? tessil::EncodeJpeg(*pixels, 90) : std::nullopt;
    return jpeg ? std::vector<fuzz::Bytes>{*jpeg} : std::vector<fuzz::Bytes>{};
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc > 2 ? argv[1] : "";
    if (kind != "archives" && kind != "entities" && kind != "jpeg") {
        std::cerr << "usage: make-fuzz-seeds archives|entities|jpeg OUTPUT FILE...\n";
        return 2;
    }
    const fs::path output = argv[2];
    fs::create_directories(output);
    for (int i = 3; i < argc; ++i) {
        int count = 0;
        for (const fuzz::Bytes& seed : Made(kind, Read(argv[i]))) {
            // As with the other seeds, a large file slows every run and adds nothing.
            if (seed.size() <= std::size_t{1} << 20)
                Write(output / fmt::format("{}-{}-{}", kind, fs::path(argv[i]).stem().string(), ++count), seed);
        }
    }
    return 0;
}
