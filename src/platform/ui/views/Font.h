#pragma once
// Fonts: the system font, its bold form, or a named family, at a size in
// points. Text is measured by ui::TextMeasurer from the size and weight.
#include <ostream>
#include <string>

namespace ui {

struct Font {
  std::string family = "System";
  double size = 17;
  bool bold = false;
  bool operator==(const Font&) const = default;

  static Font system(double size) { return {"System", size, false}; }
  static Font boldSystem(double size) { return {"System", size, true}; }
  static Font italicSystem(double size) { return {"System-Italic", size, false}; }
  // A family by name; a name containing "Bold" counts as bold for measuring.
  static Font named(const std::string& name, double size);

  Font withSize(double s) const { return {family, s, bold}; }
  double lineHeight() const;  // as ui::TextMeasurer measures it
};

std::string toString(const Font& f);  // "System 17", "System-Bold 16", "Helvetica 12"
std::ostream& operator<<(std::ostream& os, const Font& f);

}  // namespace ui
