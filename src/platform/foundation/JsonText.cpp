#include "platform/foundation/JsonText.h"

#include <cmath>

namespace sys {
namespace {

class Writer {
 public:
  explicit Writer(bool indented) : indented_(indented) {}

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
      case Value::value_t::number_unsigned:
        out_ += v.dump();
        return true;
      case Value::value_t::number_float:
        if (!std::isfinite(v.get<double>())) return false;
        out_ += v.dump();
        return true;
      case Value::value_t::binary:
      case Value::value_t::discarded:
        return false;
    }
    return false;
  }

  std::string take() { return std::move(out_); }

 private:
  void newline(int level) {
    if (!indented_) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(level) * 2, ' ');
  }

  bool object(const Value& v, int level) {
    out_ += '{';
    if (v.empty()) {
      if (indented_) {
        out_ += '\n';
        newline(level);
      }
      out_ += '}';
      return true;
    }
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out_ += ',';
      first = false;
      newline(level + 1);
      if (!string(it.key())) return false;
      out_ += indented_ ? " : " : ":";
      if (!value(it.value(), level + 1)) return false;
    }
    newline(level);
    out_ += '}';
    return true;
  }

  bool array(const Value& v, int level) {
    out_ += '[';
    if (v.empty()) {
      if (indented_) {
        out_ += '\n';
        newline(level);
      }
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

  // Escapes quote, backslash, slash and control characters; checks UTF-8.
  bool string(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
      const unsigned char c = p[i];
      if (c < 0x80) {
        switch (c) {
          case '"':
            out_ += "\\\"";
            break;
          case '\\':
            out_ += "\\\\";
            break;
          case '/':
            out_ += "\\/";
            break;
          case '\n':
            out_ += "\\n";
            break;
          case '\r':
            out_ += "\\r";
            break;
          case '\t':
            out_ += "\\t";
            break;
          case '\b':
            out_ += "\\b";
            break;
          case '\f':
            out_ += "\\f";
            break;
          default:
            if (c < 0x20) {
              out_ += "\\u00";
              out_ += kHex[c >> 4];
              out_ += kHex[c & 0x0f];
            } else {
              out_ += static_cast<char>(c);
            }
        }
        ++i;
        continue;
      }
      const std::size_t length = sequenceLength(p + i, n - i);
      if (length == 0) return false;
      out_.append(text, i, length);
      i += length;
    }
    out_ += '"';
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

  bool indented_;
  std::string out_;
};

}  // namespace

std::optional<std::string> JsonText::write(const Value& value) {
  Writer writer(true);
  if (!writer.value(value, 0)) return std::nullopt;
  return writer.take();
}

std::optional<std::string> JsonText::writeCompact(const Value& value) {
  Writer writer(false);
  if (!writer.value(value, 0)) return std::nullopt;
  return writer.take();
}

std::optional<Value> JsonText::read(std::string_view text) {
  Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  if (!value.is_array() && !value.is_object()) return std::nullopt;
  return value;
}

}  // namespace sys
