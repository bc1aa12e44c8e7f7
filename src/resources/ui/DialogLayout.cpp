#include "resources/ui/DialogLayout.h"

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

#include "resources/ui/DriveImages.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

namespace {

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
// Wires the up-down control `upDown` to its buddy field: `step` runs for the field's Up and Down
// keys too, a change of the value is written into the field, and typing moves the value along.
template <typename Step>
void ConnectBuddy(QAbstractSlider* upDown, QLineEdit* buddy, const Step& step) {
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
    if (buddy) {
        ConnectBuddy(upDown, buddy, step);
    }
    return upDown;
}

QPushButton* CreateButton(QDialog* dialog, const DialogControl& control, const QString& text) {
    auto* button = new QPushButton(text, dialog);
    button->setDefault(control.kind == ControlKind::kDefPushButton);
    if (control.id == 1) {
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    } else if (control.id == 2) {
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    }
    return button;
}

// `lineHeight`: a control taller than that wraps its text.
QLabel* CreateText(QDialog* dialog, const DialogControl& control, const QString& text,
                   const QRect& place, int lineHeight) {
    auto* label = new QLabel(dialog);
    // Plain text: these labels also show folder names, which are not markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(
        (control.kind == ControlKind::kStaticCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
        Qt::AlignTop);
    label->setWordWrap(text.contains(u'\n') || place.height() > lineHeight);
    return label;
}

QLabel* CreateIcon(QDialog* dialog, const DialogControl& control, QRect* place) {
    auto* label = new QLabel(dialog);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap icon = NamedIcon(control.text);
    if (!icon.isNull()) {
        // An icon control takes the size of its icon, whatever the template says.
        label->setPixmap(icon);
        place->setSize(icon.deviceIndependentSize().toSize());
    }
    return label;
}

QProgressBar* CreateProgressBar(QDialog* dialog) {
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// A radio button, in the run of them it continues (`run`, made for the run's first).
QRadioButton* CreateRadio(QDialog* dialog, const QString& text, QButtonGroup** run) {
    auto* radio = new QRadioButton(text, dialog);
    if (!*run) {
        *run = new QButtonGroup(dialog);
        (*run)->setExclusive(true);
    }
    (*run)->addButton(radio);
    return radio;
}

QGroupBox* CreateGroupBox(QDialog* dialog, const QString& text) {
    auto* box = new QGroupBox(text, dialog);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QPlainTextEdit* CreateMultiLineEdit(QDialog* dialog, const QString& text) {
    auto* edit = new QPlainTextEdit(text, dialog);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setTabChangesFocus(true);
    return edit;
}

// A spin after an edit field is that field's: aligned to the right of it, inside it, the field
// giving up the width of the arrows and the arrows taking the field's height.
QAbstractSlider* CreateSpin(QDialog* dialog, QWidget* previous, QRect* place) {
    auto* buddy = qobject_cast<QLineEdit*>(previous);
    if (buddy) {
        const QRect field = buddy->geometry();
        const int width = std::min(place->width(), field.width());
        buddy->setGeometry(field.adjusted(0, 0, -width, 0));
        *place = QRect(field.right() + 1 - width, field.top(), width, field.height());
    }
    return CreateUpDown(dialog, *place, buddy);
}

// The control's widget; `place` may change (an icon's size, a spin inside its field), `radioRun`
// is the run of radio buttons the control continues.
QWidget* CreateControl(QDialog* dialog, const DialogControl& control, QWidget* previous,
                       int lineHeight, QRect* place, QButtonGroup** radioRun) {
    const QString text = UiText(control.text);
    switch (control.kind) {
        case ControlKind::kPushButton:
        case ControlKind::kDefPushButton:
            return CreateButton(dialog, control, text);
        case ControlKind::kStaticLeft:
        case ControlKind::kStaticCenter:
            return CreateText(dialog, control, text, *place, lineHeight);
        case ControlKind::kIcon:
            return CreateIcon(dialog, control, place);
        case ControlKind::kProgressBar:
            return CreateProgressBar(dialog);
        case ControlKind::kCheckBox:
            return new QCheckBox(text, dialog);
        case ControlKind::kRadioButton:
            return CreateRadio(dialog, text, radioRun);
        case ControlKind::kGroupBox:
            return CreateGroupBox(dialog, text);
        case ControlKind::kEdit:
            return new QLineEdit(text, dialog);
        case ControlKind::kMultiLineEdit:
            return CreateMultiLineEdit(dialog, text);
        case ControlKind::kSpin:
            return CreateSpin(dialog, previous, place);
    }
    return nullptr;
}

// Puts a made control at its place, in its layer and in the keyboard's reach.
void PlaceControl(QWidget* widget, const DialogControl& control, const QRect& place) {
    widget->setGeometry(place);
    if (control.kind == ControlKind::kGroupBox) {
        // A group box is a sibling of the controls it frames and must never cover them.
        widget->lower();
    }
    // A run of radio buttons keeps its own keyboard reach (Tab to the checked one, arrows within
    // the run): without it the keyboard could never reach them.
    if (!control.tabStop && widget->focusPolicy() != Qt::NoFocus &&
        control.kind != ControlKind::kRadioButton) {
        widget->setFocusPolicy(Qt::ClickFocus);
    }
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
    dialog->setWindowTitle(UiText(dialogTemplate.caption));
    dialog->setFixedSize(m_units.X(dialogTemplate.width), m_units.Y(dialogTemplate.height));

    QButtonGroup* radioRun = nullptr;
    QWidget* previous = nullptr;
    for (const DialogControl& control : dialogTemplate.controls) {
        QRect place(m_units.X(control.x), m_units.Y(control.y), m_units.X(control.width),
                    m_units.Y(control.height));
        if (control.kind != ControlKind::kRadioButton) {
            radioRun = nullptr;  // a run of radio buttons ends at any other control
        }
        QWidget* widget =
            CreateControl(dialog, control, previous, m_units.CharHeight(), &place, &radioRun);
        PlaceControl(widget, control, place);
        if (control.id != -1 && !m_controls.contains(control.id)) {
            m_controls.insert(control.id, widget);
        }
        previous = widget;
    }
}

}  // namespace tamrisk
