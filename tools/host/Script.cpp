/*
 * Runs the input's JSON lines in order, between frames. Advance reads a line only when no action
 * is pending; RunLine fills in kept values, then either queues envelopes for the bridge or hands
 * an action to Begin, which leaves a predicate in m_isDone. Complete asks that predicate once per
 * Advance while it is false, and prints a "done" event before the next line is read. A HostError
 * passes through with its own exit code, while other exceptions from a line become bad input with
 * the line's number.
 */
#include "tools/host/Script.h"

#include <fmt/format.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

corvanta::TouchPhase ParsePhase(const std::string& name) {
    if (name == "began")
        return corvanta::TouchPhase::Began;
    if (name == "moved")
        return corvanta::TouchPhase::Moved;
    if (name == "ended")
        return corvanta::TouchPhase::Ended;
    throw std::invalid_argument(fmt::format("unknown phase \"{}\"", name));
}

void SavePng(corvanta::Picture picture, const std::string& path) {
    if (picture.pixels.empty())
        throw HostError(HostError::kFailed, "the frame cannot be read");
    // A screen shows no transparency, whatever the frame's alpha holds.
    for (std::size_t alpha = 3; alpha < picture.pixels.size(); alpha += 4)
        picture.pixels[alpha] = 255;

    // A folder that the path names is made when it is missing.
    std::error_code failed;
    // A bare file name has no parent and needs no folder. An error in making one is not thrown
    // here; the write below then fails and names the path.
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, failed);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 asks for no conversion to 8 bits, the second for rows packed without padding.
    if (png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) == 0)
        throw HostError(HostError::kFailed, fmt::format("cannot write {}: {}", path, image.message));
}

std::vector<std::uint8_t> ReadPicture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    // A missing path or a folder is refused, but an empty regular file gives an empty result.
    if (!std::filesystem::is_regular_file(path) || file.bad())
        throw HostError(HostError::kFailed, fmt::format("cannot read {}", path));
    return bytes;
}

} // namespace

// Scales by height alone and measures x from the centre. From 400x800 to 600x400 the scale is 0.5,
// so (300, 200) becomes 300 + (300 - 200) * 0.5 = 350 and 200 * 0.5 = 100. A height of zero or
// less on either side leaves the point as it is.
std::pair<float, float> TouchOnFrame(float x, float y, FrameSize written, FrameSize shown) {
    if (written.height <= 0 || shown.height <= 0)
        return {x, y};
    const float scale = static_cast<float>(shown.height) / static_cast<float>(written.height);
    return {static_cast<float>(shown.width) / 2 + (x - static_cast<float>(written.width) / 2) * scale, y * scale};
}

void Script::Advance(std::chrono::milliseconds patience) {
    while (Complete()) {
        // Only the first read may wait: the exchange leaves zero patience for the later ones, so a
        // call does not wait anew for each line.
        const auto line = m_input.Next(std::exchange(patience, {}));
        if (!line)
            return;
        ++m_lineNumber;
        try {
            RunLine(*line);
        } catch (const HostError&) {
            throw;
        } catch (const std::exception& error) {
            throw HostError(HostError::kBadInput, fmt::format("line {}: {}", m_lineNumber, error.what()));
        }
    }
}

bool Script::Complete() {
    if (!m_isDone)
        return true;
    if (!m_isDone())
        return false;
    // An empty function means that no action is pending, which lets Advance read on and finished()
    // turn true.
    m_isDone = nullptr;
    m_bridge.Print({{"event", "done"}, {"do", m_action}});
    return true;
}

void Script::RunLine(std::string line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos)
        return;
    for (const auto& [name, value] : m_kept) {
        const std::string mark = "${" + name + "}";
        // Marks are replaced in the raw text before parsing, so they may stand inside a string or
        // for a bare number. The search goes on behind the inserted value; otherwise a value that
        // holds its own mark would loop forever.
        for (auto at = line.find(mark); at != std::string::npos; at = line.find(mark, at + value.size()))
            line.replace(at, mark.size(), value);
    }
    const Json parsed = Json::parse(line);
    if (parsed.is_object() && parsed.contains("do")) {
        Begin(parsed);
        return;
    }
    for (const Json& envelope : parsed.is_array() ? parsed : Json::array({parsed})) {
        if (!envelope.is_object())
            throw std::invalid_argument("an envelope is a JSON object");
        m_bridge.Queue(envelope.dump());
    }
}

void Script::Begin(const Json& line) {
    m_action = line.at("do").get<std::string>();
    // The default is an action that is done at the next ask. Those that take longer replace this
    // predicate below; without it, a quick action would print no "done".
    WaitFrames(0);
    if (m_action == "raw") {
        m_bridge.Queue(line.at("text").get<std::string>());
    } else if (m_action == "frames") {
        WaitFrames(line.at("count").get<int>());
    } else if (m_action == "wait") {
        WaitForOutput(line.at("for"), line.value("seconds", 30.0), line.value("keep", Json::object()));
    } else if (m_action == "poll") {
        Poll(line.at("send"), line.at("until"), line.value("every", 10), line.value("seconds", 30.0));
    } else if (m_action == "screenshot") {
        SavePng(m_module.ReadFrame(), line.at("path").get<std::string>());
    } else if (m_action == "photos") {
        m_module.SetFacePhotos(ReadPicture(line.at("front").get<std::string>()),
                               ReadPicture(line.at("side").get<std::string>()));
    } else if (m_action == "touch") {
        const auto [x, y] = TouchOnFrame(line.at("x").get<float>(), line.at("y").get<float>(), m_written, m_shown());
        m_module.Touch(line.value("finger", 0), ParsePhase(line.at("phase").get<std::string>()), x, y);
        // Lets a frame pass before the next line runs, so that scripted touches do not all land in
        // one frame.
        WaitFrames(1);
    } else if (m_action == "pause") {
        m_module.Pause(line.at("value").get<bool>());
    } else if (m_action == "focus") {
        m_module.Focus(line.at("value").get<bool>());
    } else if (m_action == "back") {
        m_module.Back();
    } else if (!m_extraAction || !m_extraAction(line)) {
        throw std::invalid_argument(fmt::format("unknown action \"{}\"", m_action));
    }
}

void Script::WaitFrames(int count) {
    if (count < 0)
        throw std::invalid_argument("a count is not negative");
    // Counts asks, and the first comes before a frame has passed: a count of 2 answers false,
    // false, true, which lets two frames by. A count of 0 is done at once.
    m_isDone = [left = count]() mutable { return left-- == 0; };
}

void Script::Poll(const Json& envelope, const Json& pattern, int every, double seconds) {
    if (!envelope.is_object())
        throw std::invalid_argument("\"send\" is a JSON object");
    if (every < 1)
        throw std::invalid_argument("\"every\" is a positive count of frames");
    WaitForOutput(pattern, seconds, Json::object());
    m_bridge.Queue(envelope.dump());
    // Wraps the predicate that WaitForOutput has just set, so its timeout applies here too. The
    // match is tested before the countdown, so nothing more is queued once the answer is there.
    // With `every` at 10, the tenth ask without a match queues the envelope again.
    m_isDone = [this, matched = std::move(m_isDone), text = envelope.dump(), every, left = every]() mutable {
        if (matched())
            return true;
        if (--left == 0) {
            left = every;
            m_bridge.Queue(text);
        }
        return false;
    };
}

void Script::WaitForOutput(const Json& pattern, double seconds, const Json& keep) {
    if (!pattern.is_object())
        throw std::invalid_argument("\"for\" is a JSON object");
    std::vector<std::pair<std::string, Json::json_pointer>> kept;
    // Pointers are parsed now, so that a malformed one is reported as bad input on this line and
    // not when a match arrives.
    for (const auto& [name, pointer] : keep.items())
        kept.emplace_back(name, Json::json_pointer(pointer.get<std::string>()));
    m_isDone = [this, pattern, seconds, kept = std::move(kept), start = Clock::now()] {
        // Output is looked at before the clock, so a match found at the last ask counts even when
        // the time is up.
        if (const std::optional<Json> line = m_bridge.TakeMatch(pattern)) {
            for (const auto& [name, pointer] : kept) {
                if (!line->contains(pointer))
                    throw HostError(HostError::kFailed, fmt::format("{} has no {}", line->dump(), pointer.to_string()));
                const Json& value = line->at(pointer);
                // A string is kept without its quotes, anything else as JSON text: "ab" gives ab,
                // and 42 gives 42.
                m_kept[name] = value.is_string() ? value.get<std::string>() : value.dump();
            }
            return true;
        }
        if (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
            return false;
        throw HostError(HostError::kFailed, fmt::format("no output matched {} in {} s", pattern.dump(), seconds));
    };
}
