/*
 * Translates the framework's Windows-1252 text, colours and fonts into their Qt counterparts, and
 * text back again. Text entering Qt maps byte by byte, while text coming back can lose characters.
 * ApplyFieldLook combines the font and colour conversions to style a widget.
 */
#include "framework/ui/QtBridge.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "framework/core/Text.h"

namespace fw {

QString ToQString(std::string_view S) {
  QString R;
  R.reserve(static_cast<qsizetype>(S.size()));
  // The unsigned type keeps bytes from 0x80 up from turning negative; 0x80 becomes U+20AC, the
  // euro sign.
  for (unsigned char C : S) R.append(QChar(static_cast<char16_t>(Cp1252ToCodePoint(C))));
  return R;
}

std::string FromQString(const QString& S) {
  std::string R;
  R.reserve(static_cast<size_t>(S.size()));
  for (qsizetype I = 0; I < S.size(); ++I) {
    QChar Ch = S.at(I);
    // A surrogate pair is one character, so it yields one question mark, not two.
    if (Ch.isHighSurrogate() && I + 1 < S.size() && S.at(I + 1).isLowSurrogate()) {
      // Outside the basic plane: nothing in Windows-1252.
      ++I;
      R.push_back('?');
      continue;
    }
    int B = CodePointToCp1252(static_cast<char32_t>(Ch.unicode()));
    R.push_back(B < 0 ? '?' : static_cast<char>(B));
  }
  return R;
}

QColor ToQColor(TColor C) {
  if (!IsSystemColor(C)) return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
  QPalette P = QApplication::palette();
  // The low byte selects the palette role: clBtnFace, 0x8000000F, gives 0x0F and so Button.
  switch (static_cast<std::uint32_t>(C) & 0xFF) {
    case 0x05:  // window background (edit fields)
      return P.color(QPalette::Active, QPalette::Base);
    case 0x08:  // window text
      return P.color(QPalette::Active, QPalette::Text);
    case 0x0F:  // face of buttons and dialogs
      return P.color(QPalette::Active, QPalette::Button);
    case 0x12:  // text on buttons
      return P.color(QPalette::Active, QPalette::ButtonText);
    case 0x0D:  // highlight
      return P.color(QPalette::Active, QPalette::Highlight);
    default:
      return P.color(QPalette::Active, QPalette::Window);
  }
}

QFont ToQFont(const TFont& F) {
  QFont Q(ToQString(F.Name));
  // Qt rejects pixel sizes of zero or less, so such heights keep the default size.
  if (F.Height > 0) Q.setPixelSize(F.Height);
  Q.setBold(F.Bold);
  Q.setItalic(F.Italic);
  Q.setUnderline(F.Underline);
  return Q;
}

// The Disabled group stays untouched, so a disabled control keeps its own colours.
void SetEnabledColor(QPalette& P, QPalette::ColorRole Role, const QColor& C) {
  P.setColor(QPalette::Active, Role, C);
  P.setColor(QPalette::Inactive, Role, C);
}

void ApplyFieldLook(QWidget* W, const TFont* Font, TColor Color) {
  if (!W) return;
  QPalette P = W->palette();
  if (Font) {
    W->setFont(ToQFont(*Font));
    SetEnabledColor(P, QPalette::Text, ToQColor(Font->Color));
  }
  // clDefault lacks the high bit, so ToQColor would turn 0x20000000 into black; it is replaced by
  // clWindow first.
  SetEnabledColor(P, QPalette::Base, ToQColor(Color == clDefault ? clWindow : Color));
  W->setPalette(P);
}

}  // namespace fw
