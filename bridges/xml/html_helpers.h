// HTML fragments from engine text and text styles, names for the image files
// HTML output writes beside its page, and a chart exported as a GIF image
// with an image map. What these write is text, never a format: callers
// write it through "%s".
#pragma once

extern "C" {

// Style bits of the flag word the div routines read and set.
enum {
  HTML_UNDERLINE = 0x20,
  HTML_BLINK = 0x40,
  HTML_BOLD = 0x80,
  HTML_ITALIC = 0x2000,
  HTML_STYLED = 0x4000  // a style, a font family or a font size was given (html_div_open sets it)
};

// Room a charset meta element and a div end tag need.
enum { HTML_META_SIZE = 96, HTML_DIV_CLOSE_SIZE = 8 };

// A character as HTML: a blank as "&nbsp;" when asked, the markup characters
// as entities, any other as itself (a buffer the next call reuses).
const char *html_escape_char(int character, int blank);
// Up to n characters of a text through html_escape_char, into a buffer the
// next call reuses; *end (when given) points behind its last non-blank
// character there. Stops before a character whose form would not fit.
char *html_escape_text(char **end, const char *text, int n, int blank);
// A div start tag for a style text, a font family list and a size index
// (1-7, 3 the normal size) into out (size bytes); empty when the flag word
// is 0. Empty texts count as none.
void html_div_open(char *out, int size, const char *style, const char *families, int size_index, int *flags);
// "</div>" when the flag word is not 0, else "".
void html_div_close(char *out, int flags);
// The meta element naming the charset of the code set in use.
void html_charset_meta(char *out);
// "wztTMP<process id>-<n>.<extension>" into out (size bytes), n counting up
// from 1 in the process.
void html_temp_file_name(char *out, int size, const char *extension);
// Exports a stored chart file as a GIF file with its image map beside it
// (same name, ".map"); 0, -3 a chart operation failed, -4 no chart engine.
int html_export_chart_gif(const char *chart_file, const char *gif_file, int height, int width, int transparent);

}  // extern "C"

extern "C" {
// Fills the report writer's slots through which its HTML driver uses these.
void html_fill_report_helper_hooks(void);
}
