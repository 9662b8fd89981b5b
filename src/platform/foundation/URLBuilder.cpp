/*
 * Grows one address in place: path() adds raw text, while segment() and query() add escaped values
 * with the separator they need.
 */
#include "platform/foundation/URLBuilder.h"

#include "platform/foundation/PercentEscape.h"

namespace sys {

URLBuilder& URLBuilder::path(std::string_view literal) {
  url_.append(literal);
  return *this;
}

URLBuilder& URLBuilder::segment(std::string_view value) {
  if (url_.empty() || url_.back() != '/') url_.push_back('/');
  url_ += escapedPathSegment(value);
  return *this;
}

URLBuilder& URLBuilder::query(std::string_view name, std::string_view value) {
  // Any '?' already present counts: from "f.html", query(a,1) then query(b,2) gives
  // "f.html?a=1&b=2"; a base ending in '?' gets no '&'.
  const bool hasQuery = url_.find('?') != std::string::npos;
  if (!hasQuery) {
    url_.push_back('?');
  } else if (url_.back() != '?' && url_.back() != '&') {
    url_.push_back('&');
  }
  url_ += escapedQueryValue(name);
  url_.push_back('=');
  url_ += escapedQueryValue(value);
  return *this;
}

}  // namespace sys
