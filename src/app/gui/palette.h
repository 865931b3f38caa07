#pragma once

#include <array>
#include <string_view>

namespace yov {

struct PaletteColor {
    std::string_view key;
    std::string_view value;
};

// The window palette `colors`: color key to "#rrggbb". Keys that share a value stay distinct,
// since each serves its own role.
inline constexpr std::array<PaletteColor, 11> colors{{
    {"bg_main", "#ffb347"},
    {"bg_secondary", "#ff8c42"},
    {"bg_card", "#ffffff"},
    {"accent", "#ff8c42"},
    {"accent_light", "#ffb347"},
    {"success", "#00A651"},
    {"warning", "#ffa502"},
    {"text_primary", "#333333"},
    {"text_secondary", "#666666"},
    {"button_bg", "#ff8c42"},
    {"button_hover", "#ff7a2e"},
}};

// The color text of a palette key; the empty text for an unknown key.
constexpr std::string_view color_value(std::string_view key) {
    for (const auto& c : colors) {
        if (c.key == key)
            return c.value;
    }
    return {};
}

}  // namespace yov
