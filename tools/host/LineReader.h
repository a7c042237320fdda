#pragma once

#include <chrono>
#include <optional>
#include <string>

/// Reads whole lines from a file descriptor without holding up its caller.
class LineReader {
public:
    explicit LineReader(int descriptor) : m_descriptor(descriptor) {}

    /// The next line, if one is complete within `patience`. The last line needs no line end.
    std::optional<std::string> Next(std::chrono::milliseconds patience = {});

    /// True once the input has ended and every line has been handed out.
    bool atEnd() const { return m_closed && m_buffer.empty(); }

private:
    bool Fill(std::chrono::milliseconds patience);

    int m_descriptor;
    std::string m_buffer;
    bool m_closed = false;
};
