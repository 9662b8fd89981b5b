/*
 * Converts trees of Value to and from XML property-list text, and reads and writes such files. For
 * writing, toXml puts the XML declaration and the plist element around the output of writeValue,
 * which recurses through the tree and indents each level with one tab. For reading, PlistReader
 * walks the text with a single cursor: it skips declarations, comments and doctypes, reads tags,
 * and recurses through parseValue. Any malformed part makes it return false. fromXml changes its
 * output only on success, and readDictionary falls back to an empty object on any failure.
 */
#include "platform/foundation/Plist.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/MarkupEscape.h"
#include "platform/foundation/Utf8.h"

namespace sys {
namespace {

// Each key sits one tab deeper than its dict and is followed by its value at the same depth. For
// example, {"a":1} at depth 0 gives "<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n</dict>\n".
// An empty dict or array uses the self-closing form.
void writeValue(const Value& v, int depth, std::string& out) {
  std::string indent(static_cast<std::size_t>(depth), '\t');
  switch (v.type()) {
    case Value::value_t::object:
      if (v.empty()) {
        out += indent + "<dict/>\n";
        break;
      }
      out += indent + "<dict>\n";
      for (auto it = v.begin(); it != v.end(); ++it) {
        out += indent + "\t<key>" + escapedMarkup(it.key()) + "</key>\n";
        writeValue(it.value(), depth + 1, out);
      }
      out += indent + "</dict>\n";
      break;
    case Value::value_t::array:
      if (v.empty()) {
        out += indent + "<array/>\n";
        break;
      }
      out += indent + "<array>\n";
      for (const auto& e : v) writeValue(e, depth + 1, out);
      out += indent + "</array>\n";
      break;
    case Value::value_t::boolean:
      out += indent + (v.get<bool>() ? "<true/>\n" : "<false/>\n");
      break;
    // Signed and unsigned integers share the integer element, so the two kinds cannot be told
    // apart on reading.
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      out += indent + "<integer>" + describe(v) + "</integer>\n";
      break;
    case Value::value_t::number_float:
      out += indent + "<real>" + describe(v) + "</real>\n";
      break;
    case Value::value_t::string:
      out += indent + "<string>" + escapedMarkup(v.get<std::string>()) + "</string>\n";
      break;
    default:
      // Null has no property-list form; it is written as an empty text.
      out += indent + "<string></string>\n";
  }
}

// A small reader for the property-list subset: elements, text and entities.
class PlistReader {
 public:
  // Only a reference to the text is kept, so the string must outlive the reader; fromXml keeps its
  // argument alive for the reader's whole life.
  explicit PlistReader(const std::string& s) : s_(s) {}

  // The document must be one plist element holding exactly one value. Nothing after the closing
  // plist tag is looked at.
  bool parseDocument(Value& out) {
    skipMisc();
    if (!expectOpen("plist")) return false;
    skipMisc();
    if (!parseValue(out)) return false;
    skipMisc();
    return expectClose("plist");
  }

 private:
  void skipSpace() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Blanks, the XML declaration, a doctype and comments.
  void skipMisc() {
    while (true) {
      skipSpace();
      // "<?" and "<!--" are tested before the general "<!", so a comment is skipped to its "-->"
      // rather than to its first '>'. An unterminated construct moves the cursor to the end, so
      // the next read fails.
      if (s_.compare(i_, 2, "<?") == 0) {
        auto e = s_.find("?>", i_);
        i_ = e == std::string::npos ? s_.size() : e + 2;
      } else if (s_.compare(i_, 4, "<!--") == 0) {
        auto e = s_.find("-->", i_);
        i_ = e == std::string::npos ? s_.size() : e + 3;
      } else if (s_.compare(i_, 2, "<!") == 0) {
        auto e = s_.find('>', i_);
        i_ = e == std::string::npos ? s_.size() : e + 1;
      } else {
        return;
      }
    }
  }
  // Reads "<name attrs>" or "<name/>"; returns the name and whether it closed itself.
  bool readTag(std::string& name, bool& selfClosed) {
    skipMisc();
    // Stops at a closing tag, so that container loops can tell their end apart from a child.
    // Attributes are not parsed: '<plist version="1.0">' yields the name "plist", and "<true/>"
    // yields "true" with selfClosed set.
    if (i_ >= s_.size() || s_[i_] != '<' || s_.compare(i_, 2, "</") == 0) return false;
    auto e = s_.find('>', i_);
    if (e == std::string::npos) return false;
    std::string inner = s_.substr(i_ + 1, e - i_ - 1);
    i_ = e + 1;
    selfClosed = !inner.empty() && inner.back() == '/';
    if (selfClosed) inner.pop_back();
    auto sp = inner.find_first_of(" \t\r\n");
    name = inner.substr(0, sp);
    return !name.empty();
  }
  bool expectOpen(const std::string& want) {
    std::string name;
    bool self = false;
    return readTag(name, self) && name == want && !self;
  }
  bool expectClose(const std::string& want) {
    skipMisc();
    std::string tag = "</" + want;
    // Only the prefix "</want" is compared; the cursor then moves past the next '>'.
    if (s_.compare(i_, tag.size(), tag) != 0) return false;
    auto e = s_.find('>', i_);
    if (e == std::string::npos) return false;
    i_ = e + 1;
    return true;
  }
  bool atClose() {
    skipMisc();
    return s_.compare(i_, 2, "</") == 0;
  }
  // The text runs to the first "</name" after the cursor. The cursor moves only once unescaping
  // has succeeded.
  bool readText(const std::string& name, std::string& text) {
    auto e = s_.find("</" + name, i_);
    if (e == std::string::npos) return false;
    if (!unescape(s_.substr(i_, e - i_), text)) return false;
    i_ = e;
    return expectClose(name);
  }
  // Handles the five named entities and numeric ones. An unknown entity, or an '&' without a ';',
  // fails the parse. For example, "&#x41;" and "&#65;" both parse 65 and append that code point.
  static bool unescape(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t k = 0; k < in.size(); ++k) {
      if (in[k] != '&') {
        out += in[k];
        continue;
      }
      auto semi = in.find(';', k);
      if (semi == std::string::npos) return false;
      std::string ent = in.substr(k + 1, semi - k - 1);
      if (ent == "amp")
        out += '&';
      else if (ent == "lt")
        out += '<';
      else if (ent == "gt")
        out += '>';
      else if (ent == "quot")
        out += '"';
      else if (ent == "apos")
        out += '\'';
      else if (!ent.empty() && ent[0] == '#') {
        unsigned long cp = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')
                               ? std::strtoul(ent.c_str() + 2, nullptr, 16)
                               : std::strtoul(ent.c_str() + 1, nullptr, 10);
        sys::appendUtf8(static_cast<char32_t>(cp), out);
      } else {
        return false;
      }
      k = semi;
    }
    return true;
  }
  bool parseValue(Value& out) {
    std::string name;
    bool self = false;
    if (!readTag(name, self)) return false;
    // Both <true/> and <true></true> are accepted.
    if (name == "true" || name == "false") {
      out = (name == "true");
      return self || expectClose(name);
    }
    if (name == "dict") {
      out = Value::object();
      if (self) return true;
      while (!atClose()) {
        std::string keyTag;
        bool keySelf = false;
        std::string key;
        // Each dict entry is a key element followed by one value. A self-closed <key/> gives an
        // empty key, and a repeated key keeps the later value.
        if (!readTag(keyTag, keySelf) || keyTag != "key") return false;
        if (!keySelf && !readText("key", key)) return false;
        Value v;
        if (!parseValue(v)) return false;
        out[key] = std::move(v);
      }
      return expectClose("dict");
    }
    if (name == "array") {
      out = Value::array();
      if (self) return true;
      while (!atClose()) {
        Value v;
        if (!parseValue(v)) return false;
        out.push_back(std::move(v));
      }
      return expectClose("array");
    }
    std::string text;
    if (!self && !readText(name, text)) return false;
    // Date and data elements are kept as their raw text. A self-closed element gives an empty
    // text.
    if (name == "string" || name == "date" || name == "data") {
      out = text;
      return true;
    }
    if (name == "integer") {
      long long v = 0;
      // The whole text must be consumed: "12" parses, while " 12", "12a" and out-of-range numbers
      // fail.
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
      out = v;
      return true;
    }
    if (name == "real") {
      char* end = nullptr;
      double d = std::strtod(text.c_str(), &end);
      // The empty check is needed because strtod on "" leaves end at the terminating '\0', which
      // would otherwise accept 0.
      if (text.empty() || *end != '\0') return false;
      out = d;
      return true;
    }
    // Any other element name fails the parse.
    return false;
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

}  // namespace

std::string Plist::toXml(const Value& dictionary) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n";
  // A value that is not an object is written as an empty dict, so the output is always a
  // dictionary plist.
  writeValue(dictionary.is_object() ? dictionary : Value::object(), 0, out);
  out += "</plist>\n";
  return out;
}

bool Plist::fromXml(const std::string& xml, Value& out) {
  PlistReader reader(xml);
  Value v;
  if (!reader.parseDocument(v)) return false;
  out = std::move(v);
  return true;
}

Value Plist::readDictionary(const std::filesystem::path& path) {
  std::string bytes;
  Value v;
  // A missing or unreadable file, a parse failure and a top-level value that is not a dict all
  // give the same empty object.
  if (!readFile(path, bytes) || !fromXml(bytes, v) || !v.is_object()) return Value::object();
  return v;
}

bool Plist::writeDictionary(const std::filesystem::path& path, const Value& dictionary) {
  return writeFileAtomically(path, toXml(dictionary));
}

}  // namespace sys
