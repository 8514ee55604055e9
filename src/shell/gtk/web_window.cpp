#include "shell/gtk/web_window.hpp"

#include <cmath>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/side_buttons.hpp"

namespace qm::shell::gtk {
namespace {

WebWindow& self(gpointer data) { return *static_cast<WebWindow*>(data); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The close request goes through the shell, which reports it and then destroys the window.
  self(data).shell->close_window(self(data));
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) { self(data).shell->window_destroyed(self(data)); }

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  self(data).shell->window_event(self(data), {WindowEventKind::Focused, true});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  self(data).shell->window_event(self(data), {WindowEventKind::Focused, false});
  return FALSE;
}

void on_map(GtkWidget*, gpointer data) {
  // An input shape set before the window is mapped does not survive mapping.
  if (self(data).ignore_cursor) apply_click_through(self(data));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && app_asset_path(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

void on_web_view_close(WebKitWebView*, gpointer data) {
  // A page may not close its own window; only a WebDriver session (closing its window or ending)
  // asks for it, and then it is an ordinary close request.
  if (self(data).shell->options().automation) self(data).shell->close_window(self(data));
}

gboolean on_side_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto button = dom_side_button(event->button);
  if (!button) return FALSE;  // WebKit's own handling
  // Double and triple presses are WebKit's way of counting clicks; the page has its own.
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
    const std::string script = side_button_script({event->type == GDK_BUTTON_PRESS, *button, event->x, event->y,
                                                   (event->state & GDK_CONTROL_MASK) != 0,
                                                   (event->state & GDK_SHIFT_MASK) != 0,
                                                   (event->state & GDK_MOD1_MASK) != 0,
                                                   (event->state & GDK_SUPER_MASK) != 0});
    webkit_web_view_evaluate_javascript(self(data).view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  return TRUE;
}

// A page's alert, confirm and prompt, in a dialog of the program's own titled with the product's
// name (WebKit's own names the page's address). Answered when the user closes it; the page waits.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool asks = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = gtk_message_dialog_new(self(data).window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          asks ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), self(data).shell->config().product_name.c_str());
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry);
    g_object_set_data(G_OBJECT(box), "entry", entry);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, int response, gpointer pending) {
    auto* dialog = static_cast<WebKitScriptDialog*>(pending);
    const bool ok = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, ok);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // A prompt that is cancelled answers null.
        if (ok)
          webkit_script_dialog_prompt_set_text(
              dialog, gtk_entry_get_text(GTK_ENTRY(g_object_get_data(G_OBJECT(box), "entry"))));
        break;
      default:
        break;
    }
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    gtk_widget_destroy(GTK_WIDGET(box));
  }), dialog);
  gtk_widget_show_all(box);
  return TRUE;
}

gboolean on_page_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  char* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  // Called once, on the main thread.
  auto answer = [reply, context](bool ok, std::string answer_text) {
    if (ok) {
      JSCValue* result = jsc_value_new_string(context, answer_text.c_str());
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
    } else {
      webkit_script_message_reply_return_error_message(reply, answer_text.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  self(data).shell->page_call(self(data), std::move(message), std::move(answer));
  return TRUE;
}

void on_drag_request(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  // The request comes after the press has travelled through the web process: move only while the
  // left button is still down, or a quick click would leave the window following the pointer.
  GtkWidget* widget = GTK_WIDGET(self(data).window);
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (!surface) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  GdkModifierType state{};
  gdk_device_get_state(pointer, surface, nullptr, &state);
  if (!(state & GDK_BUTTON1_MASK)) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(self(data).window, 1, x, y, GDK_CURRENT_TIME);
}

WebKitSettings* make_settings(const WindowOptions& options) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  // Pages that paint their own background are drawn straight into the view's backing store, with
  // no compositor and no GL context for it in the web process. That store takes each update by
  // blending it over the last frame, so where a page paints nothing the old pixels stay ("LMB: 16"
  // over the remains of "10" and "0"). A page seen through is therefore drawn by WebKit's
  // compositor, which clears each frame before drawing it. Without GL WebKit falls back to the
  // backing store.
  webkit_settings_set_hardware_acceleration_policy(settings, options.transparent && !options.page_paints_background
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

void apply_click_through(WebWindow& window) {
  window.ignore_cursor = true;
  cairo_region_t* empty = cairo_region_create();
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window.window), empty);
  cairo_region_destroy(empty);
}

std::unique_ptr<WebWindow> create_web_window(GtkShell& shell, const WindowOptions& options, WebKitWebView* related) {
  auto w = std::make_unique<WebWindow>();
  w->shell = &shell;
  w->label = options.label;
  gpointer data = w.get();

  WebKitUserContentManager* contents = webkit_user_content_manager_new();
  const std::string prelude = webkit_page_prelude(options.label);
  WebKitUserScript* script =
      webkit_user_script_new(prelude.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contents, script);
  webkit_user_script_unref(script);
  const std::string handler(kCallHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(contents, handler.c_str(), nullptr);
  g_signal_connect(contents, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_page_call), data);
  const std::string drag(kDragHandler);
  webkit_user_content_manager_register_script_message_handler(contents, drag.c_str());
  g_signal_connect(contents, ("script-message-received::" + drag).c_str(), G_CALLBACK(on_drag_request), data);

  WebKitSettings* settings = make_settings(options);
  // A related view takes its web process, context and automation state from the view it relates to.
  GObject* view_object = related
      ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", contents,
                              "settings", settings, nullptr))
      : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context(), "user-content-manager", contents,
                              "settings", settings, "is-controlled-by-automation", shell.options().automation, nullptr));
  g_object_unref(settings);
  g_object_unref(contents);
  w->view = WEBKIT_WEB_VIEW(view_object);
  if (options.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), data);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), data);
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), data);
  g_signal_connect(w->view, "close", G_CALLBACK(on_web_view_close), data);
  g_signal_connect(w->view, "script-dialog", G_CALLBACK(on_script_dialog), data);
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_side_button), data);
  g_signal_connect(w->view, "button-release-event", G_CALLBACK(on_side_button), data);
  // The page starts loading before the window is built: the web process starts and the page loads
  // while GTK builds and maps the window, instead of after it.
  webkit_web_view_load_uri(w->view, app_uri(options.page).c_str());

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->window = GTK_WINDOW(widget);
  gtk_window_set_title(w->window, options.title.c_str());
  gtk_window_set_default_size(w->window, static_cast<int>(std::lround(options.width)),
                              static_cast<int>(std::lround(options.height)));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (options.min_width || options.min_height) {
    hints.min_width = static_cast<int>(std::lround(options.min_width.value_or(0)));
    hints.min_height = static_cast<int>(std::lround(options.min_height.value_or(0)));
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (options.max_width || options.max_height) {
    hints.max_width = options.max_width ? static_cast<int>(std::lround(*options.max_width)) : G_MAXINT;
    hints.max_height = options.max_height ? static_cast<int>(std::lround(*options.max_height)) : G_MAXINT;
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask) gtk_window_set_geometry_hints(w->window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  gtk_window_set_resizable(w->window, options.resizable);
  gtk_window_set_decorated(w->window, options.decorations);
  gtk_window_set_deletable(w->window, options.closable);
  gtk_window_set_keep_above(w->window, options.always_on_top);
  gtk_window_set_keep_below(w->window, options.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(w->window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(w->window, options.skip_taskbar);
  gtk_window_set_accept_focus(w->window, options.focusable);
  gtk_window_set_focus_on_map(w->window, options.focused && options.focusable);
  if (options.visible_on_all_workspaces) gtk_window_stick(w->window);
  if (options.centered) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  if (options.maximized) gtk_window_maximize(w->window);
  if (options.fullscreen) gtk_window_fullscreen(w->window);
  if (options.theme == Theme::Dark)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  if (options.transparent) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
  }

  // A window without a minimum size (the HUD) keeps the size it was built with as its web view's
  // size; otherwise the window follows the size the window system hands it.
  if (!options.min_width && !options.min_height)
    gtk_widget_set_size_request(GTK_WIDGET(w->view), static_cast<int>(std::lround(options.width)),
                                static_cast<int>(std::lround(options.height)));
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(w->view));

  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), data);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), data);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), data);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), data);
  g_signal_connect(widget, "map", G_CALLBACK(on_map), data);

  gtk_widget_show_all(widget);
  if (!options.visible) gtk_widget_hide(widget);
  else if (options.focused) gtk_window_present(w->window);
  return w;
}

}  // namespace qm::shell::gtk
