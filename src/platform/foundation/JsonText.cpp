#include "platform/foundation/JsonText.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace sys {
namespace {

// The three layouts differ only in what goes between tokens: the indented form
// breaks the line and indents, the one-line form indents without breaking
// (exactly the indented text with its line breaks dropped) and the compact form
// puts nothing there.
enum class Layout { indented, oneLine, compact };

class Writer {
 public:
  explicit Writer(Layout layout) : layout_(layout) {}

  bool value(const Value& v, int level) {
    switch (v.type()) {
      case Value::value_t::object:
        return object(v, level);
      case Value::value_t::array:
        return array(v, level);
      case Value::value_t::string:
        return string(v.get_ref<const std::string&>());
      case Value::value_t::boolean:
        out_ += v.get<bool>() ? "true" : "false";
        return true;
      case Value::value_t::null:
        out_ += "null";
        return true;
      case Value::value_t::number_integer:
        return number(v.get<std::int64_t>());
      case Value::value_t::number_unsigned:
        return number(v.get<std::uint64_t>());
      case Value::value_t::number_float:
        return real(v.get<double>());
      case Value::value_t::binary:
      case Value::value_t::discarded:
        return false;
    }
    return false;
  }

  // The array [first, second] as value() would write it, without building it.
  bool pair(const Value& first, const Value& second) {
    out_ += '[';
    newline(1);
    if (!value(first, 1)) return false;
    out_ += ',';
    newline(1);
    if (!value(second, 1)) return false;
    newline(0);
    out_ += ']';
    return true;
  }

  std::string take() { return std::move(out_); }
  void reserve(std::size_t size) { out_.reserve(size); }

 private:
  template <typename Integer>
  bool number(Integer n) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out_.append(buffer, result.ptr);
    return true;
  }

  // The shortest text that reads back as the same double; a whole number
  // keeps a ".0" so that it reads back as a real.
  bool real(double d) {
    if (!std::isfinite(d)) return false;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out_ += text;
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    return true;
  }

  void newline(int level) {
    if (layout_ == Layout::compact) return;
    if (layout_ == Layout::indented) out_ += '\n';
    out_.append(static_cast<std::size_t>(level) * 2, ' ');
  }

  // An empty container holds an empty line.
  void emptyLine(int level) {
    if (layout_ == Layout::indented) out_ += '\n';
    newline(level);
  }

  bool object(const Value& v, int level) {
    out_ += '{';
    if (v.empty()) {
      emptyLine(level);
      out_ += '}';
      return true;
    }
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out_ += ',';
      first = false;
      newline(level + 1);
      if (!string(it.key())) return false;
      out_ += layout_ == Layout::compact ? ":" : " : ";
      if (!value(it.value(), level + 1)) return false;
    }
    newline(level);
    out_ += '}';
    return true;
  }

  bool array(const Value& v, int level) {
    out_ += '[';
    if (v.empty()) {
      emptyLine(level);
      out_ += ']';
      return true;
    }
    bool first = true;
    for (const auto& element : v) {
      if (!first) out_ += ',';
      first = false;
      newline(level + 1);
      if (!value(element, level + 1)) return false;
    }
    newline(level);
    out_ += ']';
    return true;
  }

  bool string(std::string_view text) { return appendString(out_, text); }

 public:
  // Escapes quote, backslash, slash and control characters; checks UTF-8.
  static bool appendString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
      // A run of characters that need no escape goes in at once.
      std::size_t run = i;
      while (run < n) {
        const unsigned char r = p[run];
        if (r >= 0x80) {
          const std::size_t length = sequenceLength(p + run, n - run);
          if (length == 0) return false;
          run += length;
          continue;
        }
        if (r < 0x20 || r == '"' || r == '\\' || r == '/') break;
        ++run;
      }
      if (run > i) {
        out.append(text, i, run - i);
        i = run;
        continue;
      }
      // An ASCII character that needs an escape.
      const unsigned char c = p[i];
      {
        switch (c) {
          case '"':
            out += "\\\"";
            break;
          case '\\':
            out += "\\\\";
            break;
          case '/':
            out += "\\/";
            break;
          case '\n':
            out += "\\n";
            break;
          case '\r':
            out += "\\r";
            break;
          case '\t':
            out += "\\t";
            break;
          case '\b':
            out += "\\b";
            break;
          case '\f':
            out += "\\f";
            break;
          default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
        ++i;
      }
    }
    out += '"';
    return true;
  }

  // Length of the well-formed UTF-8 sequence at `p` (not ASCII), or 0.
  static std::size_t sequenceLength(const unsigned char* p, std::size_t available) {
    const unsigned char c = p[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      if (c == 0xe0) low = 0xa0;
      if (c == 0xed) high = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    } else {
      return 0;
    }
    if (available < length) return 0;
    if (p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
      if (p[k] < 0x80 || p[k] > 0xbf) return 0;
    }
    return length;
  }

 private:
  Layout layout_;
  std::string out_;
};

// A reader of strict JSON (RFC 8259) that builds values directly. Text must be
// UTF-8; a "\u" escape of a lone surrogate, a raw control character in a
// text, a number out of a double's range and nesting deeper than kMaxDepth are
// refused. Non-negative integers read as unsigned, negative ones as signed,
// integers beyond 64 bits as reals; a key given twice keeps its first place
// and its last value.
class JsonReader {
 public:
  JsonReader(const char* begin, const char* end) : p_(begin), end_(end) {
    members_.reserve(16);
    elements_.reserve(16);
  }

  std::optional<Value> document() {
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xef &&
        static_cast<unsigned char>(p_[1]) == 0xbb && static_cast<unsigned char>(p_[2]) == 0xbf) {
      p_ += 3;  // byte-order mark
    }
    skipBlanks();
    if (p_ == end_ || (*p_ != '[' && *p_ != '{')) return std::nullopt;
    Value value;
    if (!parse(value, 0)) return std::nullopt;
    skipBlanks();
    if (p_ != end_) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kMaxDepth = kMaxNesting;

  void skipBlanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // Puts `value` into `out`, which holds null: one swap, where an assignment
  // would move it twice and destroy two nulls out of line.
  static void put(Value& out, Value value) { out.swap(value); }

  // Reads a value into `out`, which holds null.
  bool parse(Value& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"':
        put(out, Value(Value::value_t::string));
        return string(out.get_ref<std::string&>());
      case 't':
        put(out, true);
        return literal("true");
      case 'f':
        put(out, false);
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(out);
    }
  }

  // A key's bit among 64, from its length and three of its bytes (the first,
  // the last and one in the last quarter, where names like "projectName" and
  // "projectType" differ): cheap, and the keys of one object rarely share one.
  static std::uint64_t keyBit(const std::string& key) {
    const std::size_t n = key.size();
    std::uint64_t h = n;
    if (n != 0) {
      h = h * 131 + static_cast<unsigned char>(key[0]);
      h = h * 131 + static_cast<unsigned char>(key[n - 1]);
      h = h * 131 + static_cast<unsigned char>(key[n * 3 / 4]);
    }
    return std::uint64_t{1} << ((h * 0x9e3779b97f4a7c15u) >> 58);
  }

  // Members and elements of the open containers wait on two stacks; a
  // container that closes moves its own (the top of the stack) into storage
  // of exactly their number. Values are parsed into locals and then pushed, as
  // a nested container may grow the stack meanwhile.
  bool object(Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;  // '{'
    put(out, Value(Value::value_t::object));
    skipBlanks();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    const std::size_t start = members_.size();
    // One bit for each key read so far: only a key whose bit is already set
    // can be a repeat and needs the search through the object's members.
    std::uint64_t keyBits = 0;
    for (;;) {
      skipBlanks();
      if (p_ == end_ || *p_ != '"') return false;
      // The member is read into its place on the stack. A nested container
      // grows the stack meanwhile (and leaves it as it found it), so the place
      // is held by its index.
      const std::size_t slot = members_.size();
      members_.emplace_back();
      if (!string(members_[slot].first)) return false;
      skipBlanks();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipBlanks();
      std::size_t existing = slot;
      {
        const std::string& key = members_[slot].first;
        const std::uint64_t bit = keyBit(key);
        if ((keyBits & bit) != 0) {
          for (std::size_t i = start; i < slot; ++i) {
            if (members_[i].first == key) {
              existing = i;
              break;
            }
          }
        }
        keyBits |= bit;
      }
      if (existing != slot) {
        // A repeat: its value replaces the first one's, in the first one's place.
        Value value;
        if (!parse(value, depth)) return false;
        members_[existing].second = std::move(value);
        members_.pop_back();
      } else if (p_ != end_ && (*p_ == '{' || *p_ == '[')) {
        Value value;
        if (!parse(value, depth)) return false;
        members_[slot].second.swap(value);
      } else if (!parse(members_[slot].second, depth)) {
        // A text, number or literal touches neither stack.
        return false;
      }
      skipBlanks();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        auto& target = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
        target.reserve(members_.size() - start);
        for (auto it = members_.begin() + static_cast<std::ptrdiff_t>(start); it != members_.end();
             ++it) {
          target.emplace_back(std::move(it->first), std::move(it->second));
        }
        members_.resize(start);
        return true;
      }
      return false;
    }
  }

  bool array(Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;  // '['
    put(out, Value(Value::value_t::array));
    skipBlanks();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    const std::size_t start = elements_.size();
    for (;;) {
      skipBlanks();
      Value element;
      if (!parse(element, depth)) return false;
      elements_.push_back(std::move(element));
      skipBlanks();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        auto& target = out.get_ref<Value::array_t&>();
        const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(start);
        target.reserve(static_cast<std::size_t>(elements_.end() - first));
        std::move(first, elements_.end(), std::back_inserter(target));
        elements_.resize(start);
        return true;
      }
      return false;
    }
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(unsigned& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int v = hex(p_[i]);
      if (v < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(v);
    }
    p_ += 4;
    return true;
  }

  static void appendUtf8(std::string& out, unsigned c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }

  // ASCII characters that stand for themselves inside a text.
  static constexpr std::array<bool, 256> kPlainAscii = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
    return table;
  }();

  bool string(std::string& out) {
    ++p_;  // opening quote
    for (;;) {
      // A run of characters that stand for themselves (UTF-8 checked) goes in
      // at once; the scan works on a local pointer the compiler keeps in a register.
      const char* run = p_;
      const char* p = p_;
      for (;;) {
        while (p != end_ && kPlainAscii[static_cast<unsigned char>(*p)]) ++p;
        if (p == end_ || static_cast<unsigned char>(*p) < 0x80) break;
        const std::size_t length = Writer::sequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                          static_cast<std::size_t>(end_ - p));
        if (length == 0) return false;
        p += length;
      }
      p_ = p;
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      // A backslash escape.
      ++p_;
      if (p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          unsigned unit = 0;
          if (!hex4(unit)) return false;
          if (unit >= 0xdc00 && unit <= 0xdfff) return false;  // a lone trail
          if (unit >= 0xd800 && unit <= 0xdbff) {
            unsigned trail = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(trail) || trail < 0xdc00 || trail > 0xdfff) return false;
            unit = 0x10000 + ((unit - 0xd800) << 10) + (trail - 0xdc00);
          }
          appendUtf8(out, unit);
          break;
        }
        default:
          return false;
      }
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool number(Value& out) {
    const char* start = p_;
    bool negative = false;
    if (p_ != end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !isDigit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (integral) {
      if (negative) {
        std::int64_t v = 0;
        if (std::from_chars(start, p_, v).ec == std::errc()) {
          put(out, v);
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (std::from_chars(start, p_, v).ec == std::errc()) {
          put(out, v);
          return true;
        }
      }
    }
    double d = 0;
    const auto result = std::from_chars(start, p_, d);
    if (result.ec == std::errc::result_out_of_range) {
      // Too small reads as zero (or the nearest tiny value); too large is refused.
      d = std::strtod(std::string(start, p_).c_str(), nullptr);
    } else if (result.ec != std::errc() || result.ptr != p_) {
      return false;
    }
    if (!std::isfinite(d)) return false;
    put(out, d);
    return true;
  }

  const char* p_;
  const char* end_;
  std::vector<std::pair<std::string, Value>> members_;
  std::vector<Value> elements_;
};

}  // namespace

std::optional<std::string> JsonText::write(const Value& value) {
  Writer writer(Layout::indented);
  writer.reserve(512);
  if (!writer.value(value, 0)) return std::nullopt;
  return writer.take();
}

std::optional<std::string> JsonText::writeOneLine(const Value& value) {
  Writer writer(Layout::oneLine);
  writer.reserve(512);
  if (!writer.value(value, 0)) return std::nullopt;
  return writer.take();
}

std::optional<std::string> JsonText::writeOneLine(const Value& first, const Value& second) {
  Writer writer(Layout::oneLine);
  writer.reserve(512);
  if (!writer.pair(first, second)) return std::nullopt;
  return writer.take();
}

std::optional<std::string> JsonText::writeCompact(const Value& value) {
  Writer writer(Layout::compact);
  if (!writer.value(value, 0)) return std::nullopt;
  return writer.take();
}

JsonObjectText::JsonObjectText(Texts texts) : repair_(texts == Texts::repaired) {
  out_.reserve(256);
  out_ += '{';
}

void JsonObjectText::key(std::string_view name) {
  if (!first_) out_ += ',';
  first_ = false;
  ok_ = Writer::appendString(out_, name) && ok_;
  out_ += ':';
}

JsonObjectText& JsonObjectText::text(std::string_view name, std::string_view value) {
  key(name);
  const std::size_t start = out_.size();
  if (Writer::appendString(out_, value)) return *this;
  out_.resize(start);  // what was written of the text goes
  if (repair_) {
    Writer::appendString(out_, repairedUtf8(value));
  } else {
    ok_ = false;
  }
  return *this;
}

JsonObjectText& JsonObjectText::integer(std::string_view name, std::int64_t value) {
  key(name);
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  return *this;
}

JsonObjectText& JsonObjectText::boolean(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
  return *this;
}

JsonObjectText& JsonObjectText::json(std::string_view name, std::optional<std::string> json) {
  key(name);
  if (json) {
    out_ += *json;
  } else {
    ok_ = false;
  }
  return *this;
}

std::optional<std::string> JsonObjectText::take() {
  if (!ok_) return std::nullopt;
  out_ += '}';
  return std::move(out_);
}

std::optional<std::string> JsonObjectText::array(
    const std::vector<std::optional<std::string>>& items) {
  std::string out = "[";
  for (const auto& item : items) {
    if (!item) return std::nullopt;
    if (out.size() > 1) out += ',';
    out += *item;
  }
  out += ']';
  return out;
}

std::optional<Value> JsonText::read(std::string_view text) {
  return JsonReader(text.data(), text.data() + text.size()).document();
}

}  // namespace sys
