#include "shell/gtk/asset_scheme.hpp"

#include <string>

#include "shell/page_assets.hpp"
#include "shell/gtk/page_bridge.hpp"

namespace qm::shell::gtk {
namespace {

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = app_asset_path(uri ? uri : "");
  const AssetTable::Entry* entry = path ? assets.find(*path) : nullptr;
  if (!entry) return fail(request, G_IO_ERROR_NOT_FOUND, "no such page file: " + std::string(uri ? uri : ""));
  auto bytes = decompress_asset(*entry);
  if (!bytes) return fail(request, G_IO_ERROR_INVALID_DATA, "damaged page file: " + *path);

  // The stream owns its copy of the file, so nothing decompressed stays in memory once it is read.
  auto* owned = new std::string(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer s) { delete static_cast<std::string*>(s); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(media_type_for(*path)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetTable& assets) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetTable*>(&assets), nullptr);
}

}  // namespace qm::shell::gtk
