#pragma once

#include <QWidget>

#include "app/Settings.h"

namespace tamrisk {

// The options page (template 136, tab "オプション"): the two bar colours with their swatches, the
// 100 % base, start-up scan, threshold and wrap count with their spins, and the no-show-folder
// option. The members hold the edited values; the controls show them.
class COptionPage1 : public QWidget {
    Q_OBJECT
public:
    explicit COptionPage1(QWidget* parent = nullptr);

    ColorRef m_crLargeColor = 0;
    ColorRef m_crSmallColor = 0;
    int m_nBaseUnit = 0;
    int m_bDoOnStart = 0;
    unsigned m_nThreshold = 0;
    int m_nOrikaesi = 0;
    int m_bNoShowFolder = 0;
    // ... the helper adds DoDataExchange, OnInitDialog, OnOK and the controls
};

}  // namespace tamrisk
