/*
 * Drives expat over a byte stream and passes elements and text to a handler, with names split into
 * namespace and local part. Exceptions must not unwind through expat's C code, so each callback
 * catches them, stores the first in the shared parse state and stops the parser. The read loop
 * then sees the parse call fail, and throws the stored error with its place in the stream, or
 * expat's own message if no callback failed.
 */
#include "xml_stream.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "workbook/error.h"

namespace yov {

namespace {

constexpr char kNamespaceSeparator = '|';
constexpr int kChunkBytes = 1 << 16;

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct ParseState {
    XML_Parser parser;
    XmlHandler* handler;
    std::size_t max_depth;
    std::size_t depth = 0;
    std::exception_ptr failure;

    void fail(std::exception_ptr error) {
        // Expat may still make some callbacks after being stopped, so a later error must not
        // replace the one that caused the stop.
        if (!failure)
            failure = std::move(error);
        // XML_FALSE makes the stop final rather than a pause that could be resumed.
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ParseState*>(data);
    try {
        // Counted before the handler sees the element, the root being level 1; with a limit of 2,
        // a third nested element fails.
        if (++state->depth > state->max_depth) {
            throw Error("The XML is nested more than " + std::to_string(state->max_depth) +
                        " levels deep");
        }
        state->handler->on_start(split_xml_name(name), attributes);
    } catch (...) {
        state->fail(std::current_exception());
    }
}

void XMLCALL on_end(void* data, const XML_Char* name) {
    auto* state = static_cast<ParseState*>(data);
    try {
        --state->depth;
        state->handler->on_end(split_xml_name(name));
    } catch (...) {
        state->fail(std::current_exception());
    }
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto* state = static_cast<ParseState*>(data);
    try {
        // The text is not null-terminated, and expat may deliver one run of text over several
        // calls.
        state->handler->on_text(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        state->fail(std::current_exception());
    }
}

// A DTD could declare entities that expand without bound; no part of a workbook has one.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* state = static_cast<ParseState*>(data);
    state->fail(std::make_exception_ptr(Error("A DOCTYPE declaration is not allowed")));
}

}  // namespace

// Splits at the first separator: "urn:a|row" gives "urn:a" and "row", while a plain "row" has an
// empty namespace. Both parts are views into qualified and last no longer than it does.
XmlName split_xml_name(const char* qualified) {
    const std::size_t length = std::strlen(qualified);
    const void* separator = std::memchr(qualified, kNamespaceSeparator, length);
    if (separator == nullptr)
        return {{}, {qualified, length}};
    const auto ns_length =
        static_cast<std::size_t>(static_cast<const char*>(separator) - qualified);
    return {{qualified, ns_length}, {qualified + ns_length + 1, length - ns_length - 1}};
}

// The array alternates names and values and ends with a null pointer. Names are compared whole, so
// an attribute in a namespace, which expat reports with its URI in front, does not match its bare
// local name.
const char* find_attribute(const char** attributes, std::string_view local) {
    for (; *attributes != nullptr; attributes += 2) {
        if (local == attributes[0])
            return attributes[1];
    }
    return nullptr;
}

void parse_xml(ByteSource& stream, XmlHandler& handler, std::size_t max_depth) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
        XML_ParserCreateNS(nullptr, kNamespaceSeparator));
    if (!parser)
        throw std::bad_alloc();
    ParseState state{parser.get(), &handler, max_depth, 0, nullptr};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);

    for (;;) {
        // Reading straight into expat's own buffer saves a copy; a new one must be requested
        // before each read.
        void* buffer = XML_GetBuffer(parser.get(), kChunkBytes);
        if (buffer == nullptr)
            throw std::bad_alloc();
        const std::size_t got = stream.read(static_cast<char*>(buffer), kChunkBytes);
        // The empty read is still handed to expat as the final piece, since only then does it
        // report a document that ends too early.
        const bool last = got == 0;
        if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) {
            const auto line = XML_GetCurrentLineNumber(parser.get());
            if (state.failure) {
                try {
                    // Only an Error gains the stream name and line; an exception of another type
                    // passes through this catch unchanged.
                    std::rethrow_exception(state.failure);
                } catch (const Error& error) {
                    throw Error(std::string(error.what()) + " (in " + stream.name() + " at line " +
                                std::to_string(line) + ")");
                }
            }
            throw Error("Malformed XML in " + stream.name() + " at line " + std::to_string(line) +
                        ": " + XML_ErrorString(XML_GetErrorCode(parser.get())));
        }
        if (last)
            return;
    }
}

}  // namespace yov
