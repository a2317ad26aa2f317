#pragma once
// Announcement messages for the tests of the cards and the background checks.
#include <string>
#include <utility>

#include "updates/announcements.h"

namespace vf::test {

inline Message make_message(std::string id, std::string text, std::string start = "",
                            std::string button_text = "", std::string button_url = "") {
    Message m;
    m.id = std::move(id);
    m.text = std::move(text);
    m.start = std::move(start);
    m.button_text = std::move(button_text);
    m.button_url = std::move(button_url);
    return m;
}

}  // namespace vf::test
