// GIO's headers use names that Qt defines as macros ("signals"), so this file stays free of Qt.
#include "views/desktop/DesktopApplications.h"

#include <memory>
#include <string_view>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace vantrel::DesktopApplications {

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

/// The file's MIME type as the file manager sees it: by its name, and by its first bytes when the
/// name leaves it open.
std::string mimeType(const std::filesystem::path& file) {
  Owned<GFile> handle(g_file_new_for_path(file.c_str()));
  Owned<GFileInfo> info(g_file_query_info(handle.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  if (type) return type;
  gboolean uncertain = false;
  gchar* guessed = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain);
  std::string result = guessed ? guessed : "";
  g_free(guessed);
  return result;
}

/// The message of `error`, which is freed; `fallback` when GIO gave none.
std::string messageOf(GError* error, std::string_view fallback) {
  std::string message = error && error->message && *error->message ? error->message : std::string(fallback);
  if (error) g_error_free(error);
  return message;
}

}  // namespace

std::vector<Application> forFile(const std::filesystem::path& file) {
  const std::string type = mimeType(file);
  std::vector<Application> found;
  if (type.empty()) return found;
  GList* all = g_app_info_get_all_for_type(type.c_str());
  for (GList* item = all; item; item = item->next) {
    auto* app = static_cast<GAppInfo*>(item->data);
    const char* id = g_app_info_get_id(app);
    const char* name = g_app_info_get_display_name(app);
    if (id && name) found.push_back({id, name});
  }
  g_list_free_full(all, g_object_unref);
  return found;
}

std::optional<std::string> open(const std::string& id, const std::filesystem::path& file) {
  Owned<GDesktopAppInfo> app(g_desktop_app_info_new(id.c_str()));
  if (!app) return "the desktop no longer has the application " + id;
  Owned<GFile> handle(g_file_new_for_path(file.c_str()));
  GList files{handle.get(), nullptr, nullptr};
  GError* error = nullptr;
  if (g_app_info_launch(G_APP_INFO(app.get()), &files, nullptr, &error)) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  return messageOf(error, "the application did not start");
}

std::optional<std::string> openWithDefault(const std::filesystem::path& path) {
  Owned<GFile> handle(g_file_new_for_path(path.c_str()));
  gchar* uri = g_file_get_uri(handle.get());
  GError* error = nullptr;
  const bool started = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (started) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  return messageOf(error, "the desktop gave no application for it");
}

}  // namespace vantrel::DesktopApplications
