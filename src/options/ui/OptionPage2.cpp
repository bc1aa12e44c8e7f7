#include "options/ui/OptionPage2.h"

#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"

namespace tamrisk {

COptionPage2::COptionPage2(QWidget* parent) : QDialog(parent) {
    // A page has no frame of its own.
    setWindowFlags(Qt::Widget);
    m_layout = std::make_unique<DialogLayout>(this, FindDialogTemplate(137));
}

COptionPage2::~COptionPage2() = default;

}  // namespace tamrisk
