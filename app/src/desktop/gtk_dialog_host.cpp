#include "gtk_dialog_host.h"

#include "file_filters.h"
#include "glib_ptr.h"

namespace app::desktop {

namespace {

using DialogPtr = GObjectPtr<GtkFileChooserNative>;

DialogPtr make_chooser(GtkWindow* parent, const char* title, GtkFileChooserAction action) {
  DialogPtr dialog(gtk_file_chooser_native_new(title, parent, action, "_Seç", "_İptal"));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
  return dialog;
}

void add_filter(GtkFileChooser* chooser, const std::string& text) {
  const auto spec = parse_file_filter(text);
  GtkFileFilter* filter = gtk_file_filter_new(); // floating; the chooser sinks it
  gtk_file_filter_set_name(filter, spec.name.c_str());
  for (const auto& pattern : spec.patterns) {
    gtk_file_filter_add_pattern(filter, pattern.c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);
}

// The chosen paths in the dialog's order; empty unless the user accepted
// (Escape and closing give other responses, all taken as cancel).
std::vector<std::string> run_chooser(GtkFileChooserNative* dialog) {
  std::vector<std::string> paths;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) != GTK_RESPONSE_ACCEPT) {
    return paths;
  }
  GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  for (GSList* item = names; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  g_slist_free_full(names, g_free);
  return paths;
}

} // namespace

std::vector<std::string> GtkDialogHost::choose_fonts(const std::vector<std::string>& filters) {
  auto dialog = make_chooser(m_parent, "Fontları seçin", GTK_FILE_CHOOSER_ACTION_OPEN);
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, TRUE);
  for (const auto& text : filters) {
    add_filter(chooser, text);
  }
  return run_chooser(dialog.get());
}

std::vector<std::string> GtkDialogHost::choose_folder() {
  auto dialog =
      make_chooser(m_parent, "Çıktı klasörünü seçin", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  return run_chooser(dialog.get());
}

} // namespace app::desktop
