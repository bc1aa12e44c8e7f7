#include "resources/DialogLayout.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "resources/DriveImages.h"

namespace tamrisk {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The icon an icon control names by its resource number; null when it names none.
QPixmap NamedIcon(std::string_view name) {
    if (name == "128") {
        return ApplicationIconPixmap(32);
    }
    if (name == "139") {
        return HardDiskIcon();
    }
    return {};
}

// An up-down control: a ranged value (QAbstractSlider's range, value and single step) shown as
// two arrow buttons. With a buddy field its arrows, and the field's Up and Down keys, step the
// number in the field within the range and write the result back; the value is written into the
// field whenever it changes, and typing into the field moves the value along without rewriting
// the field, so a number outside the range stays as typed until an arrow is used.
QAbstractSlider* CreateUpDown(QWidget* parent, const QRect& place, QLineEdit* buddy) {
    auto* upDown = new QAbstractSlider(parent);
    upDown->setOrientation(Qt::Vertical);
    upDown->setRange(0, 100);
    upDown->setSingleStep(1);
    upDown->setFocusPolicy(Qt::NoFocus);
    upDown->setGeometry(place);

    const int upHeight = place.height() / 2;
    auto* up = new QToolButton(upDown);
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(0, 0, place.width(), upHeight);
    auto* down = new QToolButton(upDown);
    down->setArrowType(Qt::DownArrow);
    down->setGeometry(0, upHeight, place.width(), place.height() - upHeight);
    for (QToolButton* arrow : {up, down}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }

    auto step = [upDown, buddy](QAbstractSlider::SliderAction action) {
        if (buddy) {
            bool ok = false;
            const int typed = buddy->text().trimmed().toInt(&ok);
            if (ok) {
                const QSignalBlocker quiet(upDown);
                upDown->setValue(typed);
            }
        }
        upDown->triggerAction(action);
        if (buddy) {
            // Also when the step was stopped by the range: the field then shows the limit.
            buddy->setText(QString::number(upDown->value()));
        }
    };
    QObject::connect(up, &QToolButton::clicked, upDown,
                     [step] { step(QAbstractSlider::SliderSingleStepAdd); });
    QObject::connect(down, &QToolButton::clicked, upDown,
                     [step] { step(QAbstractSlider::SliderSingleStepSub); });
    if (!buddy) {
        return upDown;
    }

    QObject::connect(upDown, &QAbstractSlider::valueChanged, buddy,
                     [buddy](int value) { buddy->setText(QString::number(value)); });
    QObject::connect(buddy, &QLineEdit::textEdited, upDown, [upDown](const QString& text) {
        bool ok = false;
        const int typed = text.trimmed().toInt(&ok);
        if (ok) {
            const QSignalBlocker quiet(upDown);
            upDown->setValue(typed);
        }
    });
    for (auto [key, action] : {std::pair{Qt::Key_Up, QAbstractSlider::SliderSingleStepAdd},
                               std::pair{Qt::Key_Down, QAbstractSlider::SliderSingleStepSub}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), buddy);
        shortcut->setContext(Qt::WidgetShortcut);
        shortcut->setAutoRepeat(true);
        QObject::connect(shortcut, &QShortcut::activated, upDown,
                         [step, action = action] { step(action); });
    }
    return upDown;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    // Rounded to the nearest pixel, as the platform rounds its dialog base unit.
    m_averageWidth = std::max(1, (metrics.horizontalAdvance(letters) + 26) / 52);
    m_height = std::max(1, metrics.height());
}

DialogLayout::DialogLayout(QDialog* dialog, const DialogTemplate& dialogTemplate)
    : m_units(dialog->font()) {
    dialog->setWindowTitle(ToQString(dialogTemplate.caption));
    dialog->setFixedSize(m_units.X(dialogTemplate.width), m_units.Y(dialogTemplate.height));

    QButtonGroup* radioRun = nullptr;
    QWidget* previous = nullptr;
    for (const DialogControl& control : dialogTemplate.controls) {
        QRect place(m_units.X(control.x), m_units.Y(control.y), m_units.X(control.width),
                    m_units.Y(control.height));
        const QString text = ToQString(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::kPushButton:
            case ControlKind::kDefPushButton: {
                auto* button = new QPushButton(text, dialog);
                button->setDefault(control.kind == ControlKind::kDefPushButton);
                if (control.id == 1) {
                    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
                } else if (control.id == 2) {
                    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
                }
                widget = button;
                break;
            }
            case ControlKind::kStaticLeft:
            case ControlKind::kStaticCenter: {
                auto* label = new QLabel(dialog);
                // Plain text: these labels also show folder names, which are not markup.
                label->setTextFormat(Qt::PlainText);
                label->setText(text);
                label->setAlignment((control.kind == ControlKind::kStaticCenter ? Qt::AlignHCenter
                                                                                : Qt::AlignLeft) |
                                    Qt::AlignTop);
                label->setWordWrap(text.contains(u'\n') || place.height() > m_units.CharHeight());
                widget = label;
                break;
            }
            case ControlKind::kIcon: {
                auto* label = new QLabel(dialog);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                const QPixmap icon = NamedIcon(control.text);
                if (!icon.isNull()) {
                    // An icon control takes the size of its icon, whatever the template says.
                    label->setPixmap(icon);
                    place.setSize(icon.deviceIndependentSize().toSize());
                }
                widget = label;
                break;
            }
            case ControlKind::kProgressBar: {
                auto* bar = new QProgressBar(dialog);
                bar->setRange(0, 100);
                bar->setValue(0);
                bar->setTextVisible(false);
                widget = bar;
                break;
            }
            case ControlKind::kCheckBox:
                widget = new QCheckBox(text, dialog);
                break;
            case ControlKind::kRadioButton: {
                auto* radio = new QRadioButton(text, dialog);
                if (!radioRun) {
                    radioRun = new QButtonGroup(dialog);
                    radioRun->setExclusive(true);
                }
                radioRun->addButton(radio);
                widget = radio;
                break;
            }
            case ControlKind::kGroupBox: {
                auto* box = new QGroupBox(text, dialog);
                box->setFocusPolicy(Qt::NoFocus);
                widget = box;
                break;
            }
            case ControlKind::kEdit:
                widget = new QLineEdit(text, dialog);
                break;
            case ControlKind::kMultiLineEdit: {
                auto* edit = new QPlainTextEdit(text, dialog);
                edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                edit->setTabChangesFocus(true);
                widget = edit;
                break;
            }
            case ControlKind::kSpin: {
                auto* buddy = qobject_cast<QLineEdit*>(previous);
                if (buddy) {
                    // Aligned to the right of its buddy, inside it: the field gives up the
                    // width of the arrows, and the arrows take the field's height.
                    const QRect field = buddy->geometry();
                    const int width = std::min(place.width(), field.width());
                    buddy->setGeometry(field.adjusted(0, 0, -width, 0));
                    place = QRect(field.right() + 1 - width, field.top(), width, field.height());
                }
                widget = CreateUpDown(dialog, place, buddy);
                break;
            }
        }
        if (control.kind != ControlKind::kRadioButton) {
            radioRun = nullptr;
        }
        widget->setGeometry(place);
        if (control.kind == ControlKind::kGroupBox) {
            // A group box is a sibling of the controls it frames and must never cover them.
            widget->lower();
        }
        // A run of radio buttons keeps its own keyboard reach (Tab to the checked one, arrows
        // within the run): without it the keyboard could never reach them.
        if (!control.tabStop && widget->focusPolicy() != Qt::NoFocus &&
            control.kind != ControlKind::kRadioButton) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.id != -1 && !m_controls.contains(control.id)) {
            m_controls.insert(control.id, widget);
        }
        previous = widget;
    }
}

}  // namespace tamrisk
