#pragma once
// Colours: red, green, blue and alpha from 0 to 1. Compared exactly, so a
// test that builds the same colour the same way sees it equal.
#include <ostream>
#include <string>

namespace ui {

struct Color {
  double r = 0, g = 0, b = 0, a = 0;  // components
  bool operator==(const Color&) const = default;

  static Color rgb(double red, double green, double blue, double alpha = 1) {
    return {red, green, blue, alpha};
  }
  // 0..255 components, as "#666666" designs give them.
  static Color rgb255(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  static Color hex(unsigned rgb, double alpha = 1) {
    return rgb255((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
  }
  // A grey of the given white level.
  static Color white(double level, double alpha = 1) { return {level, level, level, alpha}; }

  static Color clear() { return {0, 0, 0, 0}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color whiteColor() { return {1, 1, 1, 1}; }
  static Color darkGray() { return white(1.0 / 3); }
  static Color gray() { return white(0.5); }
  static Color lightGray() { return white(2.0 / 3); }
  static Color red() { return {1, 0, 0, 1}; }
  static Color green() { return {0, 1, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color yellow() { return {1, 1, 0, 1}; }
  static Color orange() { return {1, 0.5, 0, 1}; }
  static Color cyan() { return {0, 1, 1, 1}; }
  static Color magenta() { return {1, 0, 1, 1}; }
  static Color purple() { return {0.5, 0, 0.5, 1}; }
  static Color brown() { return {0.6, 0.4, 0.2, 1}; }

  Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  bool isClear() const { return a == 0; }
};

std::string toString(const Color& c);  // "rgba(0.99,0.17,0.03,1)"
std::ostream& operator<<(std::ostream& os, const Color& c);

}  // namespace ui
