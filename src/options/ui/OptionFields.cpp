/*
 * Reads and refuses the number fields of an options page. ParseDecimal goes through the text once:
 * blanks, sign, digits, blanks. RefuseField reports a bad field and puts the user back into it;
 * the page calls it when ParseDecimal gives nothing.
 */
#include "options/ui/OptionFields.h"

#include <QLineEdit>
#include <QMessageBox>

#include "options/ui/OptionSheet1.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

std::optional<std::int64_t> ParseDecimal(const QString& text, std::int64_t min, std::int64_t max) {
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        // Refused at the sign, so with min 0 even "-0" is no number.
        if (negative && min >= 0) {
            return std::nullopt;
        }
        ++i;
    }
    const qsizetype digits = i;
    // The bounds are 32-bit, so ten times a value within them still fits.
    const std::int64_t bound = negative ? -min : max;
    // Holds the size without the sign, so "-2147483648" is checked against 2147483648. The check
    // after each digit ends a long input before it can overflow.
    std::int64_t value = 0;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > bound) {
            return std::nullopt;
        }
    }
    // No digit was read: the text is empty, blank or a lone sign.
    if (i == digits) {
        return std::nullopt;
    }
    while (i < end && IsBlank(text[i])) {
        ++i;
    }
    // In "12 3" the walk stops at the 3, so the text is refused.
    if (i != end) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

void RefuseField(QWidget* page, const OptionServices* services, QLineEdit* field,
                 const char* message) {
    const QString text = UiText(message);
    const QString caption = UiText(kStrAppName);
    QWidget* owner = page->window();
    if (services && services->fieldError) {
        services->fieldError(text, caption, QMessageBox::Warning, owner);
    } else {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
        box.exec();
    }
    // Comes after the message has closed; with the old text selected, typing replaces it.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

}  // namespace tamrisk
