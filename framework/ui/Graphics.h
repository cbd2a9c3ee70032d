#pragma once
// Colours and fonts of the window toolkit, in the form the windows are described with.
#include <cstdint>
#include <string>

namespace fw {

// Colour value: blue, green, red bytes from high to low; values with the high bit set name a
// system colour (clWindow, clBtnFace ...), which the toolkit takes from the desktop's palette.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clDefault = static_cast<TColor>(0x20000000);

// True for clWindow, clBtnFace and the other palette colours.
inline constexpr bool IsSystemColor(TColor C) { return (static_cast<std::uint32_t>(C) & 0x80000000u) != 0; }
// The red, green and blue parts of a plain colour.
inline constexpr int GetRValue(TColor C) { return C & 0xFF; }
inline constexpr int GetGValue(TColor C) { return (C >> 8) & 0xFF; }
inline constexpr int GetBValue(TColor C) { return (C >> 16) & 0xFF; }
inline constexpr TColor RGB(int R, int G, int B) { return (B << 16) | (G << 8) | R; }

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = 11;  // character height in pixels
  TColor Color = clWindowText;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

}  // namespace fw
