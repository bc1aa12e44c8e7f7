#include "options/OptionPage2.h"

#include "resources/DialogLayout.h"
#include "resources/Resources.h"

namespace tamrisk {

COptionPage2::COptionPage2(QWidget* parent) : QDialog(parent) {
    // A page has no frame of its own.
    setWindowFlags(Qt::Widget);
    m_layout = std::make_unique<DialogLayout>(this, FindDialogTemplate(137));
}

COptionPage2::~COptionPage2() = default;

}  // namespace tamrisk
