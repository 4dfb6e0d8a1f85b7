#pragma once

// Owning handles for GLib memory and GObjects, so every early return and
// exception releases what was taken.

#include <memory>
#include <string>

#include <glib-object.h>
#include <glib.h>

namespace app::desktop {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
struct GObjectDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// The text of a newly allocated C string (empty for null), freeing it.
inline std::string take_string(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

// Lets go of `object` from the main loop once the event being handled is
// done with: a dialog finalized inside its own response leaves GTK handing
// the rest of that key press to widgets that are gone.
inline void unref_later(gpointer object) {
  g_idle_add(
      [](gpointer doomed) -> gboolean {
        g_object_unref(doomed);
        return G_SOURCE_REMOVE;
      },
      object);
}

} // namespace app::desktop
