#include "tools/ToolMain.h"
#include "tools/content/Avatars.h"
#include "tools/content/Package.h"
#include "tools/content/StrandHair.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

void Build(const std::filesystem::path& art, const std::filesystem::path& assets, const std::filesystem::path& out) {
    using namespace Sample;
    const auto announce = [](const char* step) { std::cout << "sample: " << step << std::endl; };
    announce("shaping, rigging and dressing the figure");
    const Studio studio(art, assets);
    const Output output(out);
    output.CopyToPackage(assets / "package");
    for (const auto& [step, write] : {std::pair{"archives", &WriteArchives},
                                      {"basic resources", &WriteBasicBundle},
                                      {"make-up shapes", &WriteMakeUpShapes},
                                      {"face shapes", &WriteFaceResources},
                                      {"animations", &WriteAnimations},
                                      {"configuration", &WriteConfiguration},
                                      {"effect resources", &WriteEffectResources},
                                      {"strand hair resources", &WriteStrandResources},
                                      {"blend shapes", &WriteBlendShapes}}) {
        announce(step);
        write(studio, output);
    }
    announce("shop");
    const Shop shop = WriteShop(studio, output);
    announce("avatars");
    WriteBornSuit(studio, shop, output);
    WriteAvatars(studio, shop, output);
    output.Commit();
}

int Run(int argc, char** argv) {
    std::string art;
    std::string assets;
    std::string out;
    CLI::App app("Builds the sample package and the sample server's data.");
    app.add_option("--art", art, "The folder that scripts/fetch-sample-art prints")->required();
    app.add_option("--assets", assets, "The repository's assets folder")->required();
    app.add_option("--out", out, "Where package/ and server/ are made")->required();
    CLI11_PARSE(app, argc, argv);
    Build(art, assets, out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::RunTool("avatar-content", 1, [&] { return Run(argc, argv); });
}
