// Renders the app's logo (an SVG) as a square PNG of one size, for the icon theme's folders of
// fixed sizes: render_icon <svg> <size> <png>.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: render_icon <svg> <size> <png>\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_scale(argv[1], size, size, TRUE, &error);
    if (icon == nullptr || !gdk_pixbuf_save(icon, argv[3], "png", &error, nullptr)) {
        // Reading SVG needs GdkPixbuf's SVG loader (Debian: librsvg2-common).
        std::fprintf(stderr, "Cannot render %s at %d pixels: %s\n", argv[1], size,
                     error != nullptr ? error->message : "unknown error");
        return 1;
    }
    g_object_unref(icon);
    return 0;
}
