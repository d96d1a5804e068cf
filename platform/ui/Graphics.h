// Fonts, colours and the built-in pictures of the user interface.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/Classes.h"

namespace ui {

using TColor = int32_t;
// System colours, as the layouts name them.
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clBtnText = static_cast<TColor>(0xFF000012);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int EASTEUROPE_CHARSET = 238;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as the layouts describe it; Height < 0 is the character height in
// pixels at 96 pixels per inch, as the layouts were designed.
class TFont {
public:
    std::string Name = "MS Sans Serif";
    int Height = -11;
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    unsigned Style = 0;

    // The size in points that the height stands for.
    int Size() const;
};

// Registers a layout's font and colour values with a class's published properties.
template <class T>
void DefineFontProperties(classes::TClassBuilder<T>& b);

// Values of the layouts' colour and charset identifiers.
TColor ColorValue(const classes::TPropValue& v);
int CharsetValue(const classes::TPropValue& v);

template <class T>
void DefineFontProperties(classes::TClassBuilder<T>& b) {
    b.String("Font.Name", &T::SetFontName)
        .Integer("Font.Height", &T::SetFontHeight)
        .Custom("Font.Charset", [](T& o, const classes::TPropValue& v) { o.SetFontCharset(CharsetValue(v)); })
        .Custom("Font.Color", [](T& o, const classes::TPropValue& v) { o.SetFontColor(ColorValue(v)); })
        .Set("Font.Style", {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}},
             &T::SetFontStyle)
        .Custom("Color", [](T& o, const classes::TPropValue& v) { o.SetColor(ColorValue(v)); })
        .Boolean("ParentFont", &T::SetParentFont);
}

}  // namespace ui
