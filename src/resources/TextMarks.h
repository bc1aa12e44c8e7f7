#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// The translation tools (lupdate) find a text by this macro's name: every text of the window is
// written QT_TRANSLATE_NOOP("Tamrisk", "...") where it is defined. The core has no Qt, so it
// defines the macro itself, exactly as Qt does (an identical definition may be repeated).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace tamrisk {

// The context of every marked text.
inline constexpr const char* kTextContext = "Tamrisk";

// Turns a marked text (the Japanese source, NUL-terminated) into the shown language. The core
// builds the window's texts through one of these; an empty lookup keeps the source, so callers
// without a window (and the Japanese window) get the Japanese text byte for byte.
using TextLookup = std::function<std::string(std::string_view source)>;
std::string LookUp(const TextLookup& lookup, std::string_view source);

// `pattern` with %1 to %9 replaced by the arguments in order (as QString::arg numbers them);
// a number without an argument, and a '%' before anything else, stay as written.
std::string ArgText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace tamrisk
