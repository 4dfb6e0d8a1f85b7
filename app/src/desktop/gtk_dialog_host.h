#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/api.h"
#include "glib_ptr.h"

namespace app::desktop {

// The two native dialogs (GtkFileChooserNative), modal on the main window.
// They never run a nested main loop: the window shows a dialog, returns to
// the main loop and answers the page's call once the dialog has closed. The
// bridge method then reads what was chosen through choose_fonts or
// choose_folder.
class GtkDialogHost : public DialogHost {
public:
  // The window the dialogs are modal on; null until the window exists.
  void set_parent(GtkWindow* parent) { m_parent = parent; }

  // Whether a dialog is showing.
  bool is_open() const { return m_dialog != nullptr; }

  // Shows the dialog that the dialog method `method` needs and returns at
  // once; `closed` runs from the main loop after the user has chosen or
  // cancelled. One dialog at a time: returns false if one is showing.
  bool open_for(const std::string& method, std::function<void()> closed);

  // What the dialog that closed last gave, taken once (empty when cancelled
  // or when no dialog was shown).
  std::vector<std::string> choose_fonts(const std::vector<std::string>& filters) override;
  std::vector<std::string> choose_folder() override;

private:
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);

  GtkWindow* m_parent = nullptr;
  GObjectPtr<GtkFileChooserNative> m_dialog;
  std::function<void()> m_closed;
  std::vector<std::string> m_chosen;
};

} // namespace app::desktop
