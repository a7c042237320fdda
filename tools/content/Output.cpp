/*
 * Gathers files in a "partial" folder inside the destination and moves them into place at the end.
 * The writers of bytes add a folder prefix and end in Write; folder copies and symlinks go to the
 * file system directly. Until Commit, which must follow the last write, the earlier package and
 * server folders stay untouched, and the destructor drops whatever is still partial.
 */
#include "tools/content/Output.h"

#include <fstream>

namespace Sample {

namespace fs = std::filesystem;

Output::Output(fs::path destination) : m_destination(std::move(destination)), m_partial(m_destination / "partial") {
    // Leftovers of a run that ended without its destructor would otherwise be moved into the new
    // output.
    fs::remove_all(m_partial);
    fs::create_directories(m_partial);
}

Output::~Output() {
    std::error_code ignored;
    fs::remove_all(m_partial, ignored);
    fs::remove(m_destination, ignored); // Goes only when a failure has left it empty.
}

void Output::Write(const std::string& path, ByteView bytes) const {
    const fs::path target = m_partial / path;
    fs::create_directories(target.parent_path());
    std::ofstream file(target, std::ios::binary);
    // The flush belongs to the test: a full disk may show only when the buffer is written out. A
    // file that failed to open fails here too.
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())).flush())
        throw std::runtime_error("cannot write " + target.string());
}

void Output::CopyToPackage(const fs::path& folder) const {
    fs::copy(folder, m_partial / "package", fs::copy_options::recursive);
}

void Output::Resource(const std::string& name, ByteView bytes) const {
    Write("package/resources/" + name, bytes);
}

void Output::JsonResource(const std::string& name, const Json& json) const {
    const std::string text = json.dump(1) + "\n";
    Resource(name, Bytes(text.begin(), text.end()));
}

void Output::Asset(const std::string& path, ByteView bytes) const {
    Write("package/streaming/corvanta/kolmar/" + path, bytes);
}

void Output::Content(const std::string& path, ByteView bytes) const {
    Asset("content/" + path + "_t0_agl3.bytes", bytes);
}

void Output::StreamingLink(const std::string& path, const fs::path& target) const {
    if (!fs::is_regular_file(target))
        throw std::runtime_error(target.string() + " is missing; scripts/setup installs it");
    const fs::path link = m_partial / "package/streaming" / path;
    fs::create_directories(link.parent_path());
    // A relative target would be resolved from the link's own folder, so it has to be absolute.
    fs::create_symlink(target, link);
}

void Output::ServerFile(const std::string& path, ByteView bytes) const {
    Write("server/" + path, bytes);
}

void Output::ServerContent(const std::string& id, ByteView bytes) const {
    ServerFile("content/resfile/" + id + ".bytes", bytes);
}

void Output::Commit() const {
    for (const char* folder : {"package", "server"}) {
        // A build of some steps may have written nothing to one of them.
        fs::create_directories(m_partial / folder);
        // The old folder goes first, since a rename cannot replace a directory that still has
        // files.
        fs::remove_all(m_destination / folder);
        fs::rename(m_partial / folder, m_destination / folder);
    }
}

} // namespace Sample
