/*
 * Translates a text through an optional lookup and fills numbered places in a pattern in one
 * left-to-right pass, so a "%1" inside an argument is not replaced in turn.
 */
#include "resources/TextMarks.h"

#include <vector>

namespace tamrisk {

std::string LookUp(const TextLookup& lookup, std::string_view source) {
    return lookup ? lookup(source) : std::string(source);
}

std::string ArgText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            // With one argument, "%2" gives n = 1 and fails this test: the '%' is copied below and
            // the '2' on the next round.
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace tamrisk
