#pragma once
// The one place where texts, colours and fonts cross between the system and Qt. Only
// framework/ui and code that drives its widgets (tests) include this header.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string>
#include <string_view>

#include "framework/ui/Graphics.h"

class QWidget;

namespace fw {

// Windows-1252 bytes to UTF-16, every byte to its own code point.
QString ToQString(std::string_view S);
// UTF-16 back to Windows-1252; characters the code page cannot hold become '?'.
std::string FromQString(const QString& S);

// A plain colour as is; system colours from the application palette.
QColor ToQColor(TColor C);
QFont ToQFont(const TFont& F);

// Sets Role to C for the active and inactive windows only: a disabled control keeps the style's
// disabled colours and so looks disabled.
void SetEnabledColor(QPalette& P, QPalette::ColorRole Role, const QColor& C);

// The look of a text field: Font (when given) for the text, Color behind it (clDefault: clWindow).
void ApplyFieldLook(QWidget* W, const TFont* Font, TColor Color);

}  // namespace fw
