#pragma once

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/api.h"

namespace app::desktop {

// The two native dialogs (GtkFileChooserNative), modal on the main window.
// gtk_native_dialog_run blocks in a nested main loop, so the bridge methods
// that open them stay plain synchronous calls.
class GtkDialogHost : public DialogHost {
public:
  // The window the dialogs are modal on; null until the window exists.
  void set_parent(GtkWindow* parent) { m_parent = parent; }

  std::vector<std::string> choose_fonts(const std::vector<std::string>& filters) override;
  std::vector<std::string> choose_folder() override;

private:
  GtkWindow* m_parent = nullptr;
};

} // namespace app::desktop
