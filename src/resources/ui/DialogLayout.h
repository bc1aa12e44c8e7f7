#pragma once

#include <QFont>
#include <QMap>
#include <QPoint>
#include <QSize>

#include "resources/Resources.h"

class QDialog;
class QWidget;

namespace tamrisk {

// Dialog units of a font: x pixels = dlu * average character width / 4, y pixels = dlu *
// character height / 8, with the average width of "A".."Z" and "a".."z" as the platform measures
// its dialog fonts.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int X(int dlu) const { return dlu * m_averageWidth / 4; }
    int Y(int dlu) const { return dlu * m_height / 8; }
    int AverageCharWidth() const { return m_averageWidth; }
    int CharHeight() const { return m_height; }

  private:
    int m_averageWidth;
    int m_height;
};

// Creates the controls of a dialog template inside `dialog` (not null) at their places, laid out
// with the dialog's font as it is when the layout is made, gives the dialog the template's fixed
// size and caption, and finds the controls by their numbers. The widgets belong to the dialog;
// the layout may be destroyed before it. Buttons 1 and 2 accept and reject the dialog; Escape
// rejects it.
//
// The widget of each kind: push buttons QPushButton (the default one set as default); static
// texts QLabel showing plain text at the top, left or centred, word-wrapped when the text holds a
// line break or the control is taller than a line; an icon QLabel whose pixmap is the icon its
// text names ("128" the application's, "139" the hard disk; the control then takes the icon's
// size) or is left for its owner to set; QProgressBar with range 0..100 and no text; QCheckBox;
// QRadioButton, each consecutive run of them one exclusive group; QGroupBox, a sibling below the
// controls it frames; QLineEdit; a multi-line edit QPlainTextEdit without wrapping, where Tab
// moves on.
//
// A spin is an up-down control: a QAbstractSlider (range 0..100 until its owner sets one) shown
// as two arrow buttons. When it follows an edit field, that field is its buddy: the arrows sit
// inside the field's right edge, they and the field's Up and Down keys step the field's number
// within the range and write it back, and a change of the value is written into the field. A
// number typed outside the range stays as typed until an arrow is used. Setting the value it
// already has writes nothing.
class DialogLayout {
  public:
    DialogLayout(QDialog* dialog, const DialogTemplate& dialogTemplate);

    // The control with `id`, or null.
    QWidget* Control(int id) const { return m_controls.value(id, nullptr); }
    template <typename T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }
    const DialogUnits& Units() const { return m_units; }

  private:
    DialogUnits m_units;
    QMap<int, QWidget*> m_controls;
};

}  // namespace tamrisk
