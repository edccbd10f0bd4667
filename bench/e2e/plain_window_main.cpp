// The reference of the first-frame benchmark: a plain GTK3 window of the main window's size that paints a
// background, a button-sized rectangle and one line of CJK text, and nothing else.

#include <gtk/gtk.h>

namespace {

gboolean paint(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.16);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.98, 0.87, 0.29);
    cairo_rectangle(cr, 180, 220, 280, 56);
    cairo_fill(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Microsoft YaHei UI 16");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "一键安装", -1);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.16);
    cairo_move_to(cr, 280, 234);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 656, 416);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(paint), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
