/*
 * Parses a text by recursive descent: parse builds a reader, document takes the root, and element
 * calls itself for children, while one position, at_, moves forward over the text. characters
 * serves both attribute values and text content. A failing step records its reason through fail
 * and returns false or null, which the callers pass up, so parse can report the reason and the
 * byte. The result is a tree of owned strings that does not depend on the parsed text.
 */
#pragma once
// A strict reader of the XML the tools write: elements, attributes, text, the five named
// entities and character references, comments and a declaration. Anything else is an error.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::testing {

// Owns its children, so pointers from collect and all stay valid only while the tree's root lives.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
    std::string text;  // the element's own text, entities resolved

    // Every element below this one (not itself) with the name, in document order.
    void collect(const std::string& wanted, std::vector<const XmlElement*>& found) const {
        // A match goes in before its own descendants, and the search goes on inside it, so nested
        // elements of the same name are found too.
        for (const auto& child : children) {
            if (child->name == wanted) found.push_back(child.get());
            child->collect(wanted, found);
        }
    }
    std::vector<const XmlElement*> all(const std::string& wanted) const {
        std::vector<const XmlElement*> found;
        collect(wanted, found);
        return found;
    }
    // An absent attribute and an empty one both give an empty string; only the attributes map
    // tells them apart.
    std::string attribute(const std::string& key) const {
        const auto at = attributes.find(key);
        return at == attributes.end() ? std::string() : at->second;
    }
};

class XmlReader {
public:
    // The document's root element, or nothing with the reason in error.
    static std::unique_ptr<XmlElement> parse(std::string_view text, std::string& error) {
        XmlReader reader(text);
        auto root = reader.document();
        // at_ is where reading stopped, counted from 0. On success error keeps its old content.
        if (!root) error = reader.error_ + " at byte " + std::to_string(reader.at_);
        return root;
    }

private:
    explicit XmlReader(std::string_view text) : text_(text) {}

    // Keeps the first reason, so a caller that adds a broader one on the way out cannot hide the
    // cause. Functions that return a pointer follow the call with ", nullptr" to turn the failure
    // into null.
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    // at_ may equal the text's size but must not pass it, since substr would throw; at the end a
    // non-empty part simply does not match.
    bool startsWith(std::string_view part) const { return text_.substr(at_, part.size()) == part; }
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }
    bool skipPast(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos) return fail("unterminated markup");
        at_ = found + end.size();
        return true;
    }
    // Also true at the end of the text; false only for an unclosed comment or declaration.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else {
                return true;
            }
        }
    }
    static bool nameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == ':' || c == '.';
    }
    std::string name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && nameChar(text_[at_])) ++at_;
        return std::string(text_.substr(start, at_ - start));
    }
    // Text up to the stop character, with its references resolved; '<' is never allowed in it.
    bool characters(char stop, std::string& out) {
        // Running out of text is no failure here; the callers test at_ to see whether the stop
        // character came.
        while (at_ < text_.size() && text_[at_] != stop) {
            const char c = text_[at_];
            if (c == '<') return fail("'<' in text or value");
            if (c != '&') {
                out += c;
                ++at_;
                continue;
            }
            const std::size_t end = text_.find(';', at_);
            if (end == std::string_view::npos) return fail("unterminated reference");
            // For "&lt;" at byte 5, end is 8 and ref is the two characters from byte 6.
            const std::string_view ref = text_.substr(at_ + 1, end - at_ - 1);
            if (ref == "amp") out += '&';
            else if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.size() > 1 && ref[0] == '#' && ref.find_first_not_of("0123456789", 1) == std::string_view::npos)
                out += static_cast<char>(std::stoi(std::string(ref.substr(1))) & 0x7f);
            else return fail("unknown reference &" + std::string(ref) + ";");
            at_ = end + 1;
        }
        return true;
    }
    // at_ must stand on the '<'; on success it is left just past the element.
    std::unique_ptr<XmlElement> element() {
        auto node = std::make_unique<XmlElement>();
        ++at_;  // '<'
        node->name = name();
        if (node->name.empty()) return fail("element without a name"), nullptr;
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                at_ += 2;
                return node;
            }
            if (startsWith(">")) {
                ++at_;
                break;
            }
            const std::string key = name();
            if (key.empty()) return fail("bad attribute"), nullptr;
            skipSpace();
            if (!startsWith("=")) return fail("attribute without a value"), nullptr;
            ++at_;
            skipSpace();
            if (!startsWith("\"") && !startsWith("'")) return fail("unquoted attribute value"), nullptr;
            const char quote = text_[at_++];
            std::string value;
            // If characters has failed, its own reason stands and "unterminated value" is dropped.
            if (!characters(quote, value) || at_ >= text_.size()) return fail("unterminated value"), nullptr;
            ++at_;
            // emplace refuses a key that is already present, which is how a repeated attribute
            // shows.
            if (!node->attributes.emplace(key, value).second) return fail("attribute given twice: " + key), nullptr;
        }
        for (;;) {
            // Text on both sides of a child lands in one string: "<a>x<b/>y</a>" gives a the text
            // "xy".
            if (!characters('<', node->text)) return nullptr;
            if (at_ >= text_.size()) return fail("unclosed element " + node->name), nullptr;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return nullptr;
            } else if (startsWith("</")) {
                at_ += 2;
                if (name() != node->name) return fail("mismatched end of " + node->name), nullptr;
                skipSpace();
                if (!startsWith(">")) return fail("bad end tag"), nullptr;
                ++at_;
                return node;
            } else {
                // Markup that is neither a comment nor an end tag lands here; a CDATA section or a
                // "<?" then fails for want of a name.
                auto child = element();
                if (!child) return nullptr;
                node->children.push_back(std::move(child));
            }
        }
    }
    std::unique_ptr<XmlElement> document() {
        if (!skipMisc()) return nullptr;
        if (!startsWith("<")) return fail("no root element"), nullptr;
        auto root = element();
        if (!root || !skipMisc()) return nullptr;
        // For "<a/><b/>" the root ends at byte 4, where "<b/>" remains, so the whole text is
        // refused.
        if (at_ != text_.size()) return fail("content after the root element"), nullptr;
        return root;
    }

    // Only a view: the characters belong to parse's caller and must outlive the reader.
    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace qev::testing
