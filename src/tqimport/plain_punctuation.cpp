#include "tqimport/plain_punctuation.h"

#include <utility>

namespace tqimport {
namespace {

// Each character (its UTF-8 bytes) and its plain form.
constexpr std::pair<std::string_view, std::string_view> PlainForms[] = {
    {"\u00A0", " "},     // no-break space
    {"\u00AD", ""},      // soft hyphen
    {"\u00B4", "'"},     // acute accent
    {"\u02BC", "'"},     // modifier letter apostrophe
    {"\u2002", " "},     // en space
    {"\u2003", " "},     // em space
    {"\u2009", " "},     // thin space
    {"\u200A", " "},     // hair space
    {"\u200B", ""},      // zero width space
    {"\u2010", "-"},     // hyphen
    {"\u2011", "-"},     // non-breaking hyphen
    {"\u2012", "-"},     // figure dash
    {"\u2013", "-"},     // en dash
    {"\u2014", "--"},    // em dash
    {"\u2015", "--"},    // horizontal bar
    {"\u2018", "'"},     // left single quotation mark
    {"\u2019", "'"},     // right single quotation mark, the apostrophe
    {"\u201A", ","},     // single low-9 quotation mark
    {"\u201B", "'"},     // single high-reversed-9 quotation mark
    {"\u201C", "\""},    // left double quotation mark
    {"\u201D", "\""},    // right double quotation mark
    {"\u201E", "\""},    // double low-9 quotation mark
    {"\u201F", "\""},    // double high-reversed-9 quotation mark
    {"\u2022", "*"},     // bullet
    {"\u2026", "..."},   // horizontal ellipsis
    {"\u202F", " "},     // narrow no-break space
    {"\u2032", "'"},     // prime
    {"\u2033", "\""},    // double prime
    {"\u2039", "<"},     // single left-pointing angle quotation mark
    {"\u203A", ">"},     // single right-pointing angle quotation mark
    {"\u2212", "-"},     // minus sign
    {"\u2122", "(TM)"},  // trade mark sign
    {"\u00A9", "(C)"},   // copyright sign
};

constexpr unsigned char FirstNonAscii = 0x80;

}  // namespace

std::string PlainPunctuation(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    while (!text.empty()) {
        bool replaced = false;
        if (static_cast<unsigned char>(text.front()) >= FirstNonAscii) {
            for (const auto& [character, form] : PlainForms) {
                if (text.starts_with(character)) {
                    plain.append(form);
                    text.remove_prefix(character.size());
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            plain.push_back(text.front());
            text.remove_prefix(1);
        }
    }
    return plain;
}

}  // namespace tqimport
