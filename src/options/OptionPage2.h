#pragma once

#include <QWidget>

namespace tamrisk {

// The second options page (template 137, "ﾀﾞｲｱﾛｸﾞ"): no controls; the sheet makes it but does
// not show it.
class COptionPage2 : public QWidget {
    Q_OBJECT
public:
    explicit COptionPage2(QWidget* parent = nullptr);
};

}  // namespace tamrisk
