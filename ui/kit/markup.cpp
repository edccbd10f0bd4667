/*
 * Converts the skin's bracket markup into Pango markup. Converter escapes ordinary characters and
 * turns recognised tags into <b>, <i>, <u>, coloured spans or newlines. It keeps open tags on a
 * stack so that closes nest properly, and it closes anything left open at the end. stripMarkup
 * uses the same tag reader to drop tags, keeping only the newline of an opening n or p.
 */
#include "ui/kit/markup.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "ui/kit/attribute_values.h"

namespace ui::kit {
namespace {

// Escapes only & < > and the double quote, and every other character passes through.
void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
    }
}

struct Tag {
    bool closing = false;
    char letter = 0;
    std::string_view argument;
    size_t length = 0;  // including the brackets
};

// A tag of the skin's markup at text[0] ('<'), or nullopt when this "<" is plain text.
std::optional<Tag> readTag(std::string_view text) {
    // The first '>' ends the tag, so an argument cannot contain '>'. "<>" is rejected because
    // close is 1, and "</>" is rejected because it is empty after the slash.
    auto close = text.find('>');
    if (close == std::string_view::npos || close < 2)
        return std::nullopt;
    std::string_view inner = text.substr(1, close - 1);
    Tag tag;
    tag.length = close + 1;
    if (inner.front() == '/') {
        tag.closing = true;
        inner.remove_prefix(1);
    }
    if (inner.empty())
        return std::nullopt;
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(inner.front())));
    if (std::string_view("bicunpafxsr").find(letter) == std::string_view::npos)
        return std::nullopt;
    // The letter must stand alone or be followed by a space, so "<br>" stays plain text while "<c
    // xyz>" has the argument "xyz".
    if (inner.size() > 1 && inner[1] != ' ')
        return std::nullopt;
    tag.letter = letter;
    tag.argument = inner.size() > 2 ? inner.substr(2) : std::string_view();
    return tag;
}

class Converter {
  public:
    std::string run(std::string_view text) {
        for (size_t i = 0; i < text.size();) {
            if (text[i] != '<') {
                appendEscaped(out_, text[i++]);
                continue;
            }
            auto tag = readTag(text.substr(i));
            // A '<' that is not a tag is emitted as "&lt;".
            if (!tag) {
                appendEscaped(out_, text[i++]);
                continue;
            }
            apply(*tag);
            i += tag->length;
        }
        // Spans still open at the end are closed so the Pango markup stays balanced.
        while (!open_.empty())
            closeSpan(open_.back());
        return out_;
    }

  private:
    void apply(const Tag& tag) {
        // Accepted letters without a case here are dropped with no output. A closing n or p also
        // emits nothing.
        switch (tag.letter) {
            case 'n':
            case 'p':
                if (!tag.closing)
                    out_ += '\n';
                return;
            case 'b':
                return toggle(tag, 'b', "<b>");
            case 'i':
                return toggle(tag, 'i', "<i>");
            case 'u':
            case 'a':
                // u and a both underline but keep their own letters on the stack, so "</a>" closes
                // the span opened by "<a>".
                return toggle(tag, tag.letter, "<u>");
            case 'c':
                return colour(tag);
            default:
                return;
        }
    }

    void toggle(const Tag& tag, char letter, const char* opening) {
        if (tag.closing) {
            // A closing tag with nothing of its letter open is ignored.
            closeUpTo(letter);
            return;
        }
        out_ += opening;
        open_.push_back(letter);
    }

    void colour(const Tag& tag) {
        // A closing c and an opening c whose argument does not parse both close the innermost
        // colour span instead of opening one.
        auto value = tag.closing ? std::nullopt : parseColor(tag.argument);
        if (!value) {
            closeUpTo('c');
            return;
        }
        char buffer[48];
        // Only the low 24 bits are printed, so alpha is dropped: 0xFF336699 becomes "#336699".
        std::snprintf(buffer, sizeof buffer, "<span foreground=\"#%06X\">", *value & 0xFFFFFFu);
        out_ += buffer;
        open_.push_back('c');
    }

    // Closes spans from the innermost out to the last one of `letter`, so nesting stays valid.
    void closeUpTo(char letter) {
        // With b, c, i open, "</b>" emits "</i></span></b>" and empties the stack. The inner spans
        // that were closed are not reopened.
        bool present = false;
        for (char c : open_)
            present |= c == letter;
        if (!present)
            return;
        while (!open_.empty()) {
            char last = open_.back();
            closeSpan(last);
            if (last == letter)
                break;
        }
    }

    void closeSpan(char letter) {
        // Pops the top whatever letter is passed, so callers must pass open_.back().
        open_.pop_back();
        switch (letter) {
            case 'b':
                out_ += "</b>";
                break;
            case 'i':
                out_ += "</i>";
                break;
            case 'u':
            case 'a':
                out_ += "</u>";
                break;
            default:
                out_ += "</span>";
        }
    }

    std::string out_;
    // Letters of the open tags, innermost last.
    std::vector<char> open_;
};

}  // namespace

std::string toPangoMarkup(std::string_view text) {
    // A fresh Converter for each call, so no open tags carry over between texts.
    return Converter().run(text);
}

// "a<n>b<b>c</b>" gives "a\nbc". Unrecognised '<' characters are kept, and nothing is escaped.
std::string stripMarkup(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto tag = text[i] == '<' ? readTag(text.substr(i)) : std::nullopt;
        if (!tag) {
            out += text[i++];
            continue;
        }
        if (!tag->closing && (tag->letter == 'n' || tag->letter == 'p'))
            out += '\n';
        i += tag->length;
    }
    return out;
}

}  // namespace ui::kit
