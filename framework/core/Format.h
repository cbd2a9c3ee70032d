#pragma once
// The process-wide format settings (German defaults) and number conversions that read them.
#include <string>
#include <string_view>

namespace fw {

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string ShortTimeFormat = "hh:nn";
};

extern TFormatSettings FormatSettings;

// Shortest general form with up to 15 significant digits and the decimal separator: 1,5 / 100 /
// 1E20 / 1,5E-7 / -0,25.
std::string FloatToStr(double V);
// A currency value: rounded to 4 decimals, trailing zeros dropped: 1234,5 / 0,0001 / 12.
std::string CurrToStr(double V);
// Decimal number with the decimal separator and an optional exponent, blanks around allowed.
// Raises EConvertError naming the text.
double StrToFloat(std::string_view S);
bool TryStrToFloat(std::string_view S, double& V);

}  // namespace fw
