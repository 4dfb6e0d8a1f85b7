/*
 * Shows a font or folder chooser without blocking the caller. open_for builds the dialog, connects
 * its response and returns; on_response later stores the chosen names and runs the callback, after
 * which choose_fonts or choose_folder empties that list. m_dialog both owns the dialog and marks
 * it as showing, so a second open_for is refused until the response arrives.
 */
#include "gtk_dialog_host.h"

#include <utility>

#include "file_filters.h"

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

DialogPtr fonts_dialog(GtkWindow* parent) {
  auto dialog = make_chooser(parent, "Fontları seçin", GTK_FILE_CHOOSER_ACTION_OPEN);
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, TRUE);
  for (const auto& text : FONT_TYPES) {
    add_filter(chooser, text);
  }
  return dialog;
}

DialogPtr folder_dialog(GtkWindow* parent) {
  return make_chooser(parent, "Çıktı klasörünü seçin", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
}

} // namespace

bool GtkDialogHost::open_for(const std::string& method, std::function<void()> closed) {
  if (m_dialog) {
    return false;
  }
  m_dialog = method == "select_fonts" ? fonts_dialog(m_parent) : folder_dialog(m_parent);
  m_closed = std::move(closed);
  // Drops names nobody took, so that cancelling this dialog cannot hand out an earlier choice.
  m_chosen.clear();
  // The handler gets a bare pointer, so this object must stay in place while the dialog is open.
  g_signal_connect(m_dialog.get(), "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_dialog.get()));
  return true;
}

// Escape and closing the dialog give other responses than Accept; all are
// taken as cancel.
void GtkDialogHost::on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
  auto* host = static_cast<GtkDialogHost*>(self);
  // Released once the key press or click that answered it is handled.
  DialogPtr closing = std::move(host->m_dialog);
  if (response == GTK_RESPONSE_ACCEPT) {
    // The list and its names belong to the caller: they are copied first, then freed together.
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = names; item != nullptr; item = item->next) {
      host->m_chosen.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(names, g_free);
  }
  gtk_native_dialog_hide(dialog);
  // Emptied before it runs, and m_dialog is empty by now too, so the callback may itself call
  // open_for.
  auto closed = std::exchange(host->m_closed, nullptr);
  if (closed) {
    closed();
  }
  // release hands over the reference without dropping it, leaving exactly one unref for the idle
  // callback.
  unref_later(closing.release());
}

std::vector<std::string> GtkDialogHost::choose_fonts(const std::vector<std::string>&) {
  return std::exchange(m_chosen, {});
}

std::vector<std::string> GtkDialogHost::choose_folder() {
  return std::exchange(m_chosen, {});
}

} // namespace app::desktop
