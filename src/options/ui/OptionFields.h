#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

namespace tamrisk {

struct OptionServices;

// A field's text as a decimal number in [min, max]: blanks around it, a sign (a minus only when
// min is negative), at least one ASCII digit and nothing else. A number that does not fit the
// member is refused rather than wrapped.
std::optional<std::int64_t> ParseDecimal(const QString& text, std::int64_t min, std::int64_t max);

// Tells the user that `field` of `page` holds no number (`message`, with the exclamation icon,
// through `services` when it has a fieldError), then selects the field.
void RefuseField(QWidget* page, const OptionServices* services, QLineEdit* field,
                 const char* message);

}  // namespace tamrisk
