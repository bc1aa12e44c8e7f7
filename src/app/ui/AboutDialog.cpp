#include "app/ui/AboutDialog.h"

#include "resources/Resources.h"
#include "resources/ui/DialogLayout.h"

namespace tamrisk {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    // Everything it shows is the template's; the layout's widgets belong to the dialog.
    const DialogLayout layout(this, FindDialogTemplate(100));
}

}  // namespace tamrisk
