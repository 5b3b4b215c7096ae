#include "NumberText.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <string>

bool parseNumberText(const juce::String& text, double& result)
{
    // No number the plug-in reads (state values, tuning files) is longer.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.getNumBytesAsUTF8() > 40)
        return false;
    const std::string s = trimmed.toStdString();
    const char* first = s.data();
    const char* const last = s.data() + s.size();
    // A plus sign, as strtod allows it, but only in front of the number itself.
    if (*first == '+' && last - first > 1 && (juce::CharacterFunctions::isDigit(first[1]) || first[1] == '.'))
        ++first;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto [end, error] = std::from_chars(first, last, result, std::chars_format::general);
    return error == std::errc() && end == last;
#else
    // Without floating-point from_chars: a stream in the classic locale, so that a host's locale
    // never changes the decimal point.
    if (*first != '-' && *first != '.' && !juce::CharacterFunctions::isDigit(*first))
        return false;
    std::istringstream in(std::string(first, last));
    in.imbue(std::locale::classic());
    in >> result;
    return !in.fail() && in.peek() == std::char_traits<char>::eof();
#endif
}
