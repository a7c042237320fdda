#pragma once

#include "core/HostBoxes.h"

#include <optional>
#include <string>
#include <vector>

namespace test {

/// Takes the place of the user interface, which the tests of the foundation do not link: records the boxes that the
/// foundation raises, each message key being its own text, from construction to destruction. Main thread only.
class RaisedBoxes {
public:
    struct Box {
        std::string content;
        /// None for the message box.
        std::optional<TipCriticalErrorWindow::ActionType> actionType;
        TipCriticalErrorWindow::Callback okCallback;
    };

    RaisedBoxes() {
        recording() = &m_boxes;
        HostBoxes::Install({.text = nullptr, .critical = Critical, .message = Message});
    }
    RaisedBoxes(const RaisedBoxes&) = delete;
    ~RaisedBoxes() {
        HostBoxes::Install({});
        recording() = nullptr;
    }

    const std::vector<Box>& boxes() const { return m_boxes; }
    std::vector<std::string> Contents() const {
        std::vector<std::string> contents;
        for (const Box& box : m_boxes)
            contents.push_back(box.content);
        return contents;
    }

private:
    static std::vector<Box>*& recording() {
        static std::vector<Box>* boxes = nullptr;
        return boxes;
    }
    static void Critical(const std::exception_ptr&, std::string content, TipCriticalErrorWindow::ActionType actionType,
                         TipCriticalErrorWindow::Callback okCallback) {
        recording()->push_back({std::move(content), actionType, std::move(okCallback)});
    }
    static void Message(std::string content) { recording()->push_back({std::move(content), std::nullopt, {}}); }

    std::vector<Box> m_boxes;
};

} // namespace test
