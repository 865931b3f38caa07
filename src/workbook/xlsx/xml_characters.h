#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yov {

// Thrown where text is no XML that the sheet tokenizer reads for sure.
struct UnsureXml {};

// Checks that the bytes are characters XML admits, in well-formed UTF-8 (no overlong forms,
// surrogates, U+FFFE or U+FFFF, as expat). Gives the bytes checked: all but an incomplete
// sequence at the end that more data may complete (unless final). Throws UnsureXml.
std::size_t check_xml_characters(const char* data, std::size_t size, bool final);

// Whether raw text (attribute: an attribute value) holds references or characters that XML
// replaces when it is read, or "]]>", which text may not hold.
bool needs_decoding(std::string_view raw, bool attribute);

// The text that raw stands for: references replaced by their characters, line ends normalised
// as XML does (in an attribute value every white space character becomes a space). Throws
// UnsureXml on a reference that is none of the predefined entities or character references, a
// reference to no XML character, and "]]>" in text.
void decode_xml_text(std::string_view raw, bool attribute, std::string& out);

}  // namespace yov
