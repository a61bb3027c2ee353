#pragma once
// UTF-16 text (what the W calls and the host's wide-string exports hand us)
// as the UTF-8 the engine logs and opens ports with. Pure code, the same on
// both systems; any thread.
#include <string>
#include <string_view>

namespace vr::platform {

// Pairs of surrogates become one code point; an unpaired surrogate becomes
// U+FFFD, so the result is always valid UTF-8.
std::string utf16ToUtf8(std::u16string_view text);

// The same for a zero-terminated string; null gives "".
std::string utf16ToUtf8(const char16_t* text);

}  // namespace vr::platform
