#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yov {

// The bytes of one part, read front to back.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual const std::string& name() const = 0;
    // Fills up to size bytes of buffer; 0 at the end. Throws Error when the data cannot be read.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // The bytes read so far, and the size the source claims (0 when it claims none): a measure
    // of progress, never a bound.
    virtual std::uint64_t bytes_read() const = 0;
    virtual std::uint64_t claimed_size() const = 0;
};

// An element or attribute name split into its namespace (empty for none) and local name.
struct XmlName {
    std::string_view ns;
    std::string_view local;
};

XmlName split_xml_name(const char* qualified);

// The value of the attribute without namespace named local, or none (nullptr).
const char* find_attribute(const char** attributes, std::string_view local);

// Receives the events of one part. A handler may throw; the parse then stops and the exception
// reaches the caller of parse_xml.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void on_start(const XmlName& name, const char** attributes) = 0;
    virtual void on_end(const XmlName& name) = 0;
    // Character data, in pieces of any size (one text may come in several calls).
    virtual void on_text(std::string_view text) = 0;
};

// Streams a part through a namespace-aware parser. Fails with Error when the XML is malformed
// (with the parser's message and line), holds a DOCTYPE, or nests deeper than max_depth.
void parse_xml(ByteSource& stream, XmlHandler& handler, std::size_t max_depth);

}  // namespace yov
