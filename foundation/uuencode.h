#pragma once
// The uuencoding in which web-form answers travel by mail: lines of up to 45 bytes, each led by its length
// character and ended by CR LF, then a "`" line and an "end" line. There is no "begin" line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string UuEncode(std::span<const std::uint8_t> bytes);

// Decodes from the first line's length character up to the first empty line ("`" or a space). Never reads
// past the text: a group that the text's end cuts short is dropped.
std::vector<std::uint8_t> UuDecode(std::string_view text);
