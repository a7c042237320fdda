// Draws each scene of the gallery twice, with its effect and without it, as NAME-with.png and NAME-without.png.

#include "tools/ToolMain.h"
#include "tools/gallery/Gallery.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace fs = std::filesystem;

// Reads the options, checks them and the sample package, then goes through kScenes and writes two
// pictures for each scene.
int main(int argc, char** argv) {
    return tools::RunTool("effect-gallery", 1, [&] {
        CLI::App app("Draws small scenes with and without each effect");
        std::string out;
        std::string size = "480x360";
        app.add_option("--out", out, "The folder for the pictures")->required();
        app.add_option("--size", size, "The pictures' width and height, as WxH");
        CLI11_PARSE(app, argc, argv);
        glm::ivec2 extent;
        char by = 0;
        // "480x360" reads as 480, 'x' and 360. "480" alone leaves `by` at 0, so the check below
        // refuses it.
        std::istringstream(size) >> extent.x >> by >> extent.y;
        if (by != 'x' || extent.x <= 0 || extent.y <= 0)
            throw std::invalid_argument(fmt::format("a size is WxH, not \"{}\"", size));

        // Found from the program's own place on disk, so the working directory does not matter.
        const fs::path package = fs::canonical("/proc/self/exe").parent_path() / "../../sample/package";
        if (!fs::exists(package / "resources"))
            throw std::runtime_error("Build the target \"sample\" first.");
        fs::create_directories(out);
        for (const Gallery::Scene& scene : Gallery::kScenes) {
            for (const bool with : {true, false}) {
                // A new stage for each picture, destroyed before the next is made, so no scene's
                // nodes or settings reach another picture.
                Gallery::Stage stage(package, extent);
                scene.build(stage, with);
                stage.Photograph(fs::path(out) / fmt::format("{}-{}.png", scene.name, with ? "with" : "without"));
            }
        }
        return 0;
    });
}
