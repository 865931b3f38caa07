#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "held_construct.h"
#include "sheet_content.h"

namespace yov {

// A reader of worksheet XML that knows only what worksheet parts hold, for speed: UTF-8,
// elements and attributes (either quote), the five predefined entities and character
// references, namespace declarations, comments and processing instructions. Whatever else a
// part holds (a DOCTYPE, CDATA, another encoding, an undefined entity, malformed markup, a
// token over 1 MiB, nesting deeper than the limit) makes it give up rather than guess, as
// does any failure of the content it feeds: the part is then read again from its start by
// expat, which gives the exact result or reason.
class SheetTokenizer {
  public:
    SheetTokenizer(SheetContent& content, std::size_t max_depth);
    // A tokenizer that takes up the part where at stands, feeding content: with at's open
    // elements and namespaces. Requires at to hold nothing back (at_markup() was true).
    SheetTokenizer(const SheetTokenizer& at, SheetContent& content);

    // The next piece of the part, of any size: a construct over many pieces is searched on
    // where the last one ended, so that reading costs the same whatever the pieces' sizes.
    // False once the tokenizer has given up; it then takes nothing more. Throws NotAWorksheet
    // (from the content) at such a root.
    bool feed(std::string_view data);
    // The end of the part; false when the tokenizer gives up (the part is incomplete).
    bool finish();

    // Whether the tokenizer stands between two constructs, given that the next bytes of the
    // part begin with '<': text held back is taken as ended there, anything else held is not.
    // False once it has given up.
    bool at_markup();
    bool gave_up() const { return failed_; }
    // The elements open, and the fewest that were open since the tokenizer was made.
    std::size_t depth() const { return open_.size(); }
    std::size_t lowest_depth() const { return lowest_depth_; }
    // Elements without prefix are in a SpreadsheetML namespace (or none).
    bool default_is_spreadsheet() const { return default_spreadsheet_; }

  private:
    struct Binding {
        std::string prefix;  // empty for the default namespace
        std::string uri;
        std::size_t depth;
    };
    struct Open {
        std::uint32_t name_begin;
        std::uint32_t name_size;
        std::uint32_t local_offset;
        bool spreadsheet;
    };
    struct Attribute {
        std::string_view name;
        std::string_view raw;
        bool plain;  // holds no reference and no white space but spaces
    };

    // Reads what it can of the bytes; gives how many it took. The rest is held back for more.
    // checked: how many bytes at the front are known to be XML characters; gives how many are.
    std::size_t parse(const char* begin, std::size_t size, std::size_t& checked, bool final);
    // Each parses one construct at p; they give the position after it, nullptr when the buffer
    // ends before it does (more is needed), and throw GiveUp on anything doubtful.
    const char* parse_markup(const char* p, const char* end, bool final);
    const char* parse_start_tag(const char* p, const char* end);
    const char* parse_end_tag(const char* p, const char* end);
    const char* parse_text(const char* p, const char* end, bool final);
    const char* parse_comment(const char* p, const char* end);
    const char* parse_instruction(const char* p, const char* end);
    void declaration(std::string_view body);
    void start_element(std::string_view name, bool empty);
    bool plain_names(std::string_view name) const;
    void start_plain_element(std::string_view name, bool empty);
    void end_element();
    bool resolve(std::string_view prefix, std::string_view& uri) const;
    void bindings_changed();

    SheetContent& content_;
    std::size_t max_depth_;
    std::string buffer_;       // the start of a construct that the next piece completes
    std::size_t checked_ = 0;  // the bytes at the front of buffer_ known to be XML characters
    bool holding_ = false;     // the bytes parsed next begin with a construct found unfinished
    HeldConstruct held_;
    bool failed_ = false;
    bool started_ = false;  // past the byte order mark
    bool at_document_start_ = true;
    bool root_seen_ = false;
    std::vector<Open> open_;
    std::size_t lowest_depth_ = 0;
    std::string names_;
    std::vector<Binding> bindings_;
    bool default_spreadsheet_ = true;  // the default namespace is a SpreadsheetML one, or none
    std::vector<Attribute> attributes_;
    SheetAttributes sheet_attributes_;
    std::string text_scratch_;
    std::string attribute_scratch_;
    std::string value_scratch_[5];
};

}  // namespace yov
