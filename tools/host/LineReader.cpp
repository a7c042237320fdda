/*
 * Cuts the bytes of a descriptor into lines, keeping an unfinished line in the buffer between
 * calls.
 */
#include "tools/host/LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

std::optional<std::string> LineReader::Next(std::chrono::milliseconds patience) {
    auto end = m_buffer.find('\n');
    // The patience holds for each wait, so a line that arrives in pieces can take longer in total.
    while (end == std::string::npos && !m_closed && Fill(patience))
        end = m_buffer.find('\n');
    if (end == std::string::npos && (!m_closed || m_buffer.empty()))
        return std::nullopt;

    std::string line = m_buffer.substr(0, end);
    // A last line without a newline is given once the input has closed, and empties the buffer.
    m_buffer.erase(0, end == std::string::npos ? end : end + 1);
    return line;
}

bool LineReader::Fill(std::chrono::milliseconds patience) {
    pollfd request{.fd = m_descriptor, .events = POLLIN, .revents = 0};
    if (poll(&request, 1, static_cast<int>(patience.count())) <= 0)
        return false;

    std::array<char, 65536> block{};
    const ssize_t count = read(m_descriptor, block.data(), block.size());
    // An interrupted read also returns false but leaves the input open, so a later call tries
    // again.
    if (count > 0)
        m_buffer.append(block.data(), static_cast<std::size_t>(count));
    else if (count == 0 || (errno != EINTR && errno != EAGAIN))
        m_closed = true;
    return count > 0;
}
