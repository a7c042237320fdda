/*
 * Turns the command line into one build of the sample's content. Run parses the options and hands
 * them to Build, which makes the figure once and passes the same Studio and Output to each chosen
 * writer. The package copy comes first, then the chosen steps in the order of kSteps, then the
 * shop and the avatars, and Commit ends the build. A name in kSteps is at once the text announced,
 * the filter and an accepted value of --step, so renaming one changes the command line.
 */
#include "tools/ToolMain.h"
#include "tools/content/Avatars.h"
#include "tools/content/Package.h"
#include "tools/content/StrandHair.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

using Write = void (*)(const Sample::Studio&, const Sample::Output&);

/// The steps after the figure, in order, and then the shop and the avatars.
constexpr std::pair<const char*, Write> kSteps[] = {{"archives", &Sample::WriteArchives},
                                                    {"basic resources", &Sample::WriteBasicBundle},
                                                    {"make-up shapes", &Sample::WriteMakeUpShapes},
                                                    {"face shapes", &Sample::WriteFaceResources},
                                                    {"animations", &Sample::WriteAnimations},
                                                    {"configuration", &Sample::WriteConfiguration},
                                                    {"effect resources", &Sample::WriteEffectResources},
                                                    {"strand hair resources", &Sample::WriteStrandResources},
                                                    {"blend shapes", &Sample::WriteBlendShapes}};

/// Builds every step, or only those named in `steps`; the figure is made in any case.
void Build(const std::filesystem::path& art, const std::filesystem::path& assets, const std::filesystem::path& out,
           const std::vector<std::string>& steps) {
    using namespace Sample;
    const auto announce = [](const char* step) { std::cout << "sample: " << step << std::endl; };
    // An empty list chooses everything. With {"shop"}, all nine entries of kSteps are skipped and
    // only the shop is written.
    const auto chosen = [&](const std::string& step) { return steps.empty() || std::ranges::count(steps, step) > 0; };
    announce("shaping, rigging and dressing the figure");
    const Studio studio(art, assets);
    const Output output(out);
    output.CopyToPackage(assets / "package");
    for (const auto& [step, write] : kSteps) {
        if (!chosen(step))
            continue;
        announce(step);
        write(studio, output);
    }
    // The avatars wear what the shop makes.
    if (chosen("shop") || chosen("avatars")) {
        // Asking for the avatars alone still writes the shop, because both avatar writers take the
        // Shop that it returns. Asking for the shop alone stops after it.
        announce("shop");
        const Shop shop = WriteShop(studio, output);
        if (chosen("avatars")) {
            announce("avatars");
            WriteBornSuit(studio, shop, output);
            WriteAvatars(studio, shop, output);
        }
    }
    // Reached only when every chosen writer has returned: an exception from one leaves Build
    // before the commit.
    output.Commit();
}

int Run(int argc, char** argv) {
    std::string art;
    std::string assets;
    std::string out;
    std::vector<std::string> steps;
    // These two are not in kSteps, so they are listed by hand; entries added to kSteps are
    // accepted without a change here.
    std::vector<std::string> names{"shop", "avatars"};
    for (const auto& [name, write] : kSteps)
        names.emplace_back(name);
    CLI::App app("Builds the sample package and the sample server's data.");
    app.add_option("--art", art, "The folder that scripts/fetch-sample-art prints")->required();
    app.add_option("--assets", assets, "The repository's assets folder")->required();
    app.add_option("--out", out, "Where package/ and server/ are made")->required();
    app.add_option("--step", steps,
                   "Builds only this step, by the name that the builder announces (\"blend shapes\", \"shop\"); "
                   "may be repeated. The package then holds only those steps' files and the hand-written ones")
        ->check(CLI::IsMember(names));
    // The macro returns from Run on a parse error and also for --help, so Build only sees options
    // that passed the checks above.
    CLI11_PARSE(app, argc, argv);
    Build(art, assets, out, steps);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::RunTool("avatar-content", 1, [&] { return Run(argc, argv); });
}
